// The tags that the record writer's rules look for anywhere in a line ("1 FAM", "2 SOUR", ...),
// all found in one look at the line: a bit for each.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolven {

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

/// The tags of `line`: a tag counts wherever it stands, at the line's start or inside it
/// ("2 NOTE see 1 FAM" holds kFam), as "1 " followed by FAM, BIRT, DEAT, BURI, BAP, CHR, OCCU,
/// HUSB, WIFE or CHIL, or as "2 SOUR"; plus kHasQ. Reads the line eight characters at a time.
unsigned lineTags(std::string_view line);

/// The same as lineTags, one character at a time: the plain form (and the one for the last
/// characters of a line).
unsigned lineTagsByChar(std::string_view line);

/// True when `text`, lines joined by "\n", holds a tag anywhere but at the start of a line, or
/// a "Q": false says that lineStartTags gives each of its lines' tags. Reads the text 32
/// characters at a time where the processor can.
bool tagsBeyondLineStarts(std::string_view text);

/// The same, eight characters at a time on every processor.
bool tagsBeyondLineStartsByWord(std::string_view text);

namespace detail {

// The four characters of `tag` (three and a zero for a tag of three) as a little-endian word.
template <std::size_t N>
constexpr std::uint32_t tagWord(const char (&tag)[N]) {
  std::uint32_t word = 0;
  for (std::size_t k = 0; k + 1 < N; ++k) {
    word |= std::uint32_t{static_cast<unsigned char>(tag[k])} << (8 * k);
  }
  return word;
}

// The tag that begins at the start of `line` (of at least six characters), compared all at
// once, without a branch for each letter.
inline unsigned startTagWithin(std::string_view line) {
  std::uint32_t word;
  std::memcpy(&word, line.data() + 2, sizeof word);
  if constexpr (std::endian::native != std::endian::little) word = __builtin_bswap32(word);
  const std::uint32_t three = word & 0xFFFFFFu;
  const unsigned levelOne =
      (three == tagWord("FAM") ? kFam : 0u) | (word == tagWord("BIRT") ? kBirt : 0u) |
      (word == tagWord("BURI") ? kBuri : 0u) | (three == tagWord("BAP") ? kBap : 0u) |
      (word == tagWord("DEAT") ? kDeat : 0u) | (three == tagWord("CHR") ? kChr : 0u) |
      (word == tagWord("CHIL") ? kChil : 0u) | (word == tagWord("OCCU") ? kOccu : 0u) |
      (word == tagWord("HUSB") ? kHusb : 0u) | (word == tagWord("WIFE") ? kWife : 0u);
  const unsigned levelTwo = word == tagWord("SOUR") ? kSour : 0u;
  const unsigned tags = line[0] == '1' ? levelOne : line[0] == '2' ? levelTwo : 0u;
  return line[1] == ' ' ? tags : 0u;
}

}  // namespace detail

/// The tags at the start of `line` alone: the same as lineTags for a line that has no tag
/// beyond its start and no "Q".
inline unsigned lineStartTags(std::string_view line) {
  if (line.size() < 6) [[unlikely]]
    return lineTagsByChar(line);
  return detail::startTagWithin(line);
}

}  // namespace tolven
