// Every search of the program's bytes in one place: the line ends of the read buffer, a text
// in the buffer, the digits of a number, the tags of a line.
//
// Each search has a plain form, portable C++ that looks at one byte after another. Where a
// microbenchmark (bench/micro.cc, the BM_Scan cases) shows that the processor's wide
// instructions pay, a wide form stands beside it, chosen at run time when the processor has
// them, and a differential test holds the two to the same results (tests/engine).
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolven::scan {

/// Whether the wide forms are used (the default, where the processor has them). Tests switch
/// them off to try the plain forms. Returns whether they are used now.
bool useWide(bool on);
bool wideUsed();

// Line ends.

/// Lists where an LF or a CR stands among the bytes of `buffer`, 64 bytes at a time from
/// `at` on while `at` is below `stop`, into `out` (buffer indices, ascending), and leaves `at`
/// after the last block looked at. The last block may reach up to 63 bytes past `stop`: the
/// buffer must have them, and a place listed there is no line end of the text before `stop`.
/// `out` takes at most one entry for each byte looked at. Returns the count listed.
std::size_t listLineEnds(const char* buffer, std::size_t& at, std::size_t stop, std::uint32_t* out);
std::size_t listLineEndsPlain(const char* buffer, std::size_t& at, std::size_t stop,
                              std::uint32_t* out);

// A text in the bytes.

/// A text to look for, with the three of its characters that are looked at first: the first
/// and the last that are not blanks, and one between them.
struct Needle {
  explicit Needle(std::string_view text);
  std::string_view text;
  std::size_t first = 0;
  std::size_t middle = 0;
  std::size_t last = 0;
};

/// Lists where `needle` (of at least one byte) begins among the first `places` places of
/// `bytes` (each place followed by the whole text), from place `at` on: at most `room` places,
/// into `out`, ascending. Leaves `at` where the listing stopped: every place before it where
/// the text begins has been listed. Returns the count listed.
std::size_t listText(const char* bytes, std::size_t places, std::size_t& at, const Needle& needle,
                     std::size_t* out, std::size_t room);
std::size_t listTextPlain(const char* bytes, std::size_t places, std::size_t& at,
                          const Needle& needle, std::size_t* out, std::size_t room);

// Digits.

/// The number that the leading digits of `text` make (no blanks, no sign; 0 when there are
/// none), saturating at the largest value instead of wrapping.
std::uint64_t leadingDigits(std::string_view text);

// Tags: the tags that the record writer's rules look for in a line ("1 FAM", "2 SOUR", ...).

enum LineTag : unsigned {
  kFam = 1u << 0,
  kBirt = 1u << 1,
  kDeat = 1u << 2,
  kBuri = 1u << 3,
  kBap = 1u << 4,
  kChr = 1u << 5,
  kOccu = 1u << 6,
  kHusb = 1u << 7,
  kWife = 1u << 8,
  kChil = 1u << 9,
  kSour = 1u << 10,  ///< "2 SOUR"
  kHasQ = 1u << 11,  ///< a "Q" anywhere in the line (the first letter of the tag QUAY)
};

namespace detail {

// Up to four characters as one number, the first in the lowest byte; zeros after them.
constexpr std::uint32_t tagWord(const char* text, std::size_t length) {
  std::uint32_t word = 0;
  for (std::size_t k = 0; k < length && k < 4; ++k) {
    word |= std::uint32_t{static_cast<unsigned char>(text[k])} << (8 * k);
  }
  return word;
}

struct TagName {
  std::uint32_t word;  ///< the tag's characters
  std::uint32_t mask;  ///< the characters of `word` that count: three or four
  unsigned tag;
  constexpr TagName(const char (&name)[4], unsigned t)
      : word(tagWord(name, 3)), mask(0xFFFFFFu), tag(t) {}
  constexpr TagName(const char (&name)[5], unsigned t)
      : word(tagWord(name, 4)), mask(0xFFFFFFFFu), tag(t) {}
  static constexpr TagName none() { return TagName(1, 0); }

 private:
  constexpr TagName(std::uint32_t w, std::uint32_t m) : word(w), mask(m), tag(0) {}
};

// The tags after "1 ", and the one after "2 ". No two of them begin alike, so at most one
// matches a line's characters.
inline constexpr TagName kLevelOneTags[] = {
    {"FAM", kFam}, {"BIRT", kBirt}, {"DEAT", kDeat}, {"BURI", kBuri}, {"BAP", kBap},
    {"CHR", kChr}, {"OCCU", kOccu}, {"HUSB", kHusb}, {"WIFE", kWife}, {"CHIL", kChil},
};
inline constexpr TagName kLevelTwoTag = {"SOUR", kSour};

// The level-1 tags by their first letter, A to Z: at most three begin with one letter. A place
// that holds no tag never matches (no characters count, and its word is not 0).
struct LetterTags {
  TagName names[3] = {TagName::none(), TagName::none(), TagName::none()};
};
inline constexpr auto kTagsByLetter = [] {
  std::array<LetterTags, 26> byLetter{};
  for (const TagName& name : kLevelOneTags) {
    LetterTags& letter = byLetter[(name.word & 0xFFu) - 'A'];
    std::size_t k = 0;
    while (letter.names[k].mask != 0) ++k;
    letter.names[k] = name;
  }
  return byLetter;
}();

}  // namespace detail

/// The tag that begins at position `p` of `line`, where a level "1" or "2" and a blank stand:
/// "1 " followed by FAM, BIRT, DEAT, BURI, BAP, CHR, OCCU, HUSB, WIFE or CHIL, or "2 SOUR";
/// 0 for none. The line's next four characters are compared with the tags of their first
/// letter.
inline unsigned tagAt(std::string_view line, std::size_t p) {
  if (p + 2 >= line.size() || line[p + 1] != ' ') return 0;
  const char* tag = line.data() + p + 2;
  const std::size_t length = line.size() - p - 2;
  std::uint32_t word;
  if (length >= 4 && std::endian::native == std::endian::little) {
    std::memcpy(&word, tag, sizeof word);
  } else {
    word = detail::tagWord(tag, length);
  }
  if (line[p] == '2') {
    return word == detail::kLevelTwoTag.word ? detail::kLevelTwoTag.tag : 0u;
  }
  const auto letter = static_cast<unsigned>(static_cast<unsigned char>(line[p + 2]) - 'A');
  if (line[p] != '1' || letter >= 26) return 0;
  unsigned tags = 0;
  for (const detail::TagName& name : detail::kTagsByLetter[letter].names) {
    tags |= (word & name.mask) == name.word ? name.tag : 0u;
  }
  return tags;
}

/// The tags of `line`: a tag counts wherever it stands, at the line's start or inside it
/// ("2 NOTE see 1 FAM" holds kFam), plus kHasQ.
unsigned lineTags(std::string_view line);
unsigned lineTagsPlain(std::string_view line);

/// The tags at the start of `line` alone: the same as lineTags for a line that has no tag
/// beyond its start and no "Q".
inline unsigned lineStartTags(std::string_view line) {
  if (line.size() < 3 || line[1] != ' ') return 0;
  return line[0] == '1' || line[0] == '2' ? tagAt(line, 0) : 0u;
}

/// True when `text`, lines joined by "\n", holds a tag anywhere but at the start of a line, or
/// a "Q": false says that lineStartTags gives each of its lines' tags.
bool tagsBeyondLineStarts(std::string_view text);
bool tagsBeyondLineStartsPlain(std::string_view text);

}  // namespace tolven::scan
