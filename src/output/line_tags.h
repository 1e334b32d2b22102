// The tags that the record writer's rules look for anywhere in a line ("1 FAM", "2 SOUR", ...),
// all found in one look at the line: a bit for each.
#pragma once

#include <array>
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

// The tags that a line may begin with, in a table of 16 places: the place of a line's start
// comes from its level and the three characters after the blank, multiplied by a factor that
// gives every tag a place of its own.
struct StartTag {
  std::uint32_t word = 0;  // the tag's characters
  std::uint32_t mask = 0;  // the characters of `word` that count
  unsigned char level = 0;
  unsigned tag = 0;  // 0 for a free place
};

constexpr std::uint32_t kStartTagFactor = 0x14697;

constexpr std::size_t startTagPlace(std::uint32_t word, unsigned char level) {
  const std::uint32_t key = (word & 0xFFFFFFu) | (std::uint32_t{level} << 24);
  return static_cast<std::uint32_t>(key * kStartTagFactor) >> 28;
}

struct StartTagName {
  char level;
  const char* name;  // three or four characters
  unsigned tag;
};

constexpr StartTagName kStartTagNames[] = {
    {'1', "FAM", kFam},   {'1', "BIRT", kBirt}, {'1', "BURI", kBuri}, {'1', "BAP", kBap},
    {'1', "DEAT", kDeat}, {'1', "CHR", kChr},   {'1', "CHIL", kChil}, {'1', "OCCU", kOccu},
    {'1', "HUSB", kHusb}, {'1', "WIFE", kWife}, {'2', "SOUR", kSour},
};

constexpr std::uint32_t nameWord(const char* name, std::size_t& length) {
  std::uint32_t word = 0;
  for (length = 0; name[length] != '\0'; ++length) {
    word |= std::uint32_t{static_cast<unsigned char>(name[length])} << (8 * length);
  }
  return word;
}

// The table; `collisions` counts the tags that found their place taken.
constexpr std::array<StartTag, 16> makeStartTags(int& collisions) {
  std::array<StartTag, 16> table{};
  collisions = 0;
  for (const StartTagName& name : kStartTagNames) {
    std::size_t length = 0;
    const std::uint32_t word = nameWord(name.name, length);
    const auto level = static_cast<unsigned char>(name.level);
    StartTag& place = table[startTagPlace(word, level)];
    if (place.tag != 0) ++collisions;
    place = {word, length == 3 ? 0xFFFFFFu : 0xFFFFFFFFu, level, name.tag};
  }
  return table;
}

constexpr int startTagCollisions() {
  int collisions = 0;
  makeStartTags(collisions);
  return collisions;
}
static_assert(startTagCollisions() == 0, "every tag needs a place of its own");

inline constexpr std::array<StartTag, 16> kStartTags = [] {
  int collisions = 0;
  return makeStartTags(collisions);
}();

// The tag that begins at the start of `line` (of at least six characters): one look in the
// table and one comparison, without a branch.
inline unsigned startTagWithin(std::string_view line) {
  std::uint32_t word;
  std::memcpy(&word, line.data() + 2, sizeof word);
  if constexpr (std::endian::native != std::endian::little) word = __builtin_bswap32(word);
  const auto level = static_cast<unsigned char>(line[0]);
  const StartTag& place = kStartTags[startTagPlace(word, level)];
  const bool found =
      ((word & place.mask) == place.word) & (level == place.level) & (line[1] == ' ');
  return place.tag & (0u - static_cast<unsigned>(found));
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
