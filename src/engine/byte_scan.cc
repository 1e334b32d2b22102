#include "engine/byte_scan.h"

#include <bit>
#include <cstring>

#include "base/text.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TOLVEN_WIDE_SCANS 1
#endif

namespace tolven::scan {

namespace {

// True when the m bytes at p are those of t.
inline bool sameBytes(const char* p, const char* t, std::size_t m) {
  for (std::size_t j = 0; j < m; ++j) {
    if (p[j] != t[j]) return false;
  }
  return true;
}

// True when a "1 " or "2 " stands at position p of `text` and does not begin a line: the
// places where lineTags finds a tag that lineStartTags does not.
inline bool innerLevel(std::string_view text, std::size_t p) {
  const char c = text[p];
  return (c == '1' || c == '2') && p + 1 < text.size() && text[p + 1] == ' ' && p > 0 &&
         text[p - 1] != '\n';
}

// The tags of a line eight characters at a time, in 64-bit words: the wide form of lineTags
// (a line is too short for the processor's widest instructions). Character p + k stands in
// byte k of a word, as a little-endian machine loads it.
constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7Fu;

// The top bit of every byte of `word` that equals `c`, and no other bit: a byte's top bit
// stays clear exactly when the byte differs from `c` (no carry crosses into the next byte).
constexpr std::uint64_t bytesEqual(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (kEachByte * c);
  return ~(((x & kLowSeven) + kLowSeven) | x | kLowSeven);
}

std::uint64_t loadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The `n` (at most eight) characters at `p` as a word, zeros after them; no byte after them
// is read.
std::uint64_t loadPart(const char* p, std::size_t n) {
  if (n >= 4) {
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, p, sizeof low);
    std::memcpy(&high, p + n - 4, sizeof high);
    // The two halves overlap when n < 8; the bytes they share are the same.
    return low | (std::uint64_t{high} << (8 * (n - 4)));
  }
  if (n == 0) return 0;
  const auto byte = [p](std::size_t k) {
    return std::uint64_t{static_cast<unsigned char>(p[k])} << (8 * k);
  };
  return byte(0) | byte(n / 2) | byte(n - 1);
}

// The tags (and kHasQ) of the characters of `line` from `p` on, which stand in `here`, the
// characters after each standing in the same byte of `next`.
inline unsigned tagsOfWord(std::string_view line, std::size_t p, std::uint64_t here,
                           std::uint64_t next) {
  unsigned tags = bytesEqual(here, 'Q') != 0 ? kHasQ : 0u;
  // A level and the blank after it.
  std::uint64_t levels = (bytesEqual(here, '1') | bytesEqual(here, '2')) & bytesEqual(next, ' ');
  for (; levels != 0; levels &= levels - 1) {
    tags |= tagAt(line, p + static_cast<std::size_t>(std::countr_zero(levels)) / 8);
  }
  return tags;
}

unsigned lineTagsWide(std::string_view line) {
  const char* bytes = line.data();
  const std::size_t size = line.size();
  unsigned tags = 0;
  std::size_t p = 0;
  for (; p + sizeof(std::uint64_t) < size; p += sizeof(std::uint64_t)) {
    tags |= tagsOfWord(line, p, loadWord(bytes + p), loadWord(bytes + p + 1));
  }
  // The last one to eight characters: the word after them is the same word moved on by one.
  const std::uint64_t last = loadPart(bytes + p, size - p);
  return tags | tagsOfWord(line, p, last, last >> 8);
}

#if defined(TOLVEN_WIDE_SCANS)
// The wide forms: 32 bytes at a time, on processors that have the instructions for it.

const bool kWideAvailable = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("popcnt");
bool gWide = kWideAvailable;

__attribute__((target("avx2,bmi,popcnt"))) std::size_t listLineEndsWide(const char* buffer,
                                                                        std::size_t& at,
                                                                        std::size_t stop,
                                                                        std::uint32_t* out) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  std::size_t count = 0;
  for (; at < stop; at += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + at + 32));
    const auto lowEnds = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(low, cr))));
    const auto highEnds = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(high, lf), _mm256_cmpeq_epi8(high, cr))));
    std::uint64_t ends = lowEnds | static_cast<std::uint64_t>(highEnds) << 32;
    const int found = std::popcount(ends);
    std::uint32_t* place = out + count;
    const auto base = static_cast<std::uint32_t>(at);
    // Four places at a time whatever the count (the ones past it are written over next), so
    // that the few line ends of 64 bytes of text cost no branch each.
    for (int k = 0; k < found; k += 4) {
      for (int j = 0; j < 4; ++j) {
        place[k + j] = base + static_cast<std::uint32_t>(_tzcnt_u64(ends));
        ends = _blsr_u64(ends);
      }
    }
    count += static_cast<std::size_t>(found);
  }
  return count;
}

__attribute__((target("avx2,bmi,popcnt"))) std::size_t listTextWide(
    const char* p, std::size_t places, std::size_t& at, const Needle& needle, std::size_t* out,
    std::size_t room) {
  const char* t = needle.text.data();
  const std::size_t m = needle.text.size();
  const __m256i a = _mm256_set1_epi8(t[needle.first]);
  const __m256i b = _mm256_set1_epi8(t[needle.last]);
  const __m256i c = _mm256_set1_epi8(t[needle.middle]);
  std::size_t count = 0;
  std::size_t k = at;
  for (; k + 32 <= places; k += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + needle.first));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + needle.last));
    const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + needle.middle));
    auto all = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b)),
                         _mm256_cmpeq_epi8(z, c))));
    while (all != 0) {
      const std::size_t hit = k + _tzcnt_u32(all);
      all = _blsr_u32(all);
      if (!sameBytes(p + hit, t, m)) continue;
      out[count++] = hit;
      if (count == room) {
        at = hit + 1;
        return count;
      }
    }
  }
  // The last places, fewer than 32, one at a time.
  at = k;
  return count + listTextPlain(p, places, at, needle, out + count, room - count);
}

// The "Q"s and the "1 " and "2 " that do not begin a line among the 32 characters from `p`
// on (1 <= p, p + 33 <= text.size()), one bit for each character.
struct Block {
  std::uint32_t q;
  std::uint32_t levels;
};

__attribute__((target("avx2"))) inline Block blockAt(const char* bytes, std::size_t p) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + p));
  const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + p + 1));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + p - 1));
  const __m256i level = _mm256_or_si256(_mm256_cmpeq_epi8(here, _mm256_set1_epi8('1')),
                                        _mm256_cmpeq_epi8(here, _mm256_set1_epi8('2')));
  const __m256i beforeBlank = _mm256_cmpeq_epi8(next, _mm256_set1_epi8(' '));
  const __m256i afterLineEnd = _mm256_cmpeq_epi8(before, _mm256_set1_epi8('\n'));
  const __m256i inner = _mm256_andnot_si256(afterLineEnd, _mm256_and_si256(level, beforeBlank));
  const __m256i q = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('Q'));
  return {static_cast<std::uint32_t>(_mm256_movemask_epi8(q)),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(inner))};
}

// tagsBeyondLineStarts for a text of more than 33 characters: the last block overlaps the one
// before, its characters already looked at left out.
__attribute__((target("avx2"))) bool tagsBeyondLineStartsWide(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  // The first character begins a line (only a "Q" there counts); the last one is no block's
  // first but one.
  if (bytes[0] == 'Q' || bytes[size - 1] == 'Q') return true;
  const auto beyond = [&text](Block block, std::size_t p) {
    if (block.q != 0) return true;
    for (std::uint32_t levels = block.levels; levels != 0; levels &= levels - 1) {
      if (tagAt(text, p + static_cast<std::size_t>(std::countr_zero(levels))) != 0) return true;
    }
    return false;
  };
  std::size_t p = 1;
  for (; p + 33 <= size; p += 32) {
    if (beyond(blockAt(bytes, p), p)) return true;
  }
  if (p == size - 1) return false;
  const std::size_t last = size - 33;
  Block block = blockAt(bytes, last);
  const std::uint32_t fresh = ~std::uint32_t{0} << (p - last);
  block.q &= fresh;
  block.levels &= fresh;
  return beyond(block, last);
}
#else
bool gWide = false;
constexpr bool kWideAvailable = false;
#endif

}  // namespace

bool useWide(bool on) {
  gWide = on && kWideAvailable;
  return gWide;
}

bool wideUsed() {
  return gWide;
}

std::size_t listLineEndsPlain(const char* buffer, std::size_t& at, std::size_t stop,
                              std::uint32_t* out) {
  std::size_t count = 0;
  for (; at < stop; at += 64) {
    for (std::size_t k = at; k < at + 64; ++k) {
      if (buffer[k] == '\n' || buffer[k] == '\r') out[count++] = static_cast<std::uint32_t>(k);
    }
  }
  return count;
}

std::size_t listLineEnds(const char* buffer, std::size_t& at, std::size_t stop,
                         std::uint32_t* out) {
#if defined(TOLVEN_WIDE_SCANS)
  if (gWide) return listLineEndsWide(buffer, at, stop, out);
#endif
  return listLineEndsPlain(buffer, at, stop, out);
}

Needle::Needle(std::string_view t) : text(t) {
  const std::size_t firstLetter = text.find_first_not_of(' ');
  if (firstLetter != std::string_view::npos) {
    first = firstLetter;
    last = text.find_last_not_of(' ');
  }
  middle = (first + last + 1) / 2;
}

std::size_t listTextPlain(const char* p, std::size_t places, std::size_t& at, const Needle& needle,
                          std::size_t* out, std::size_t room) {
  const char* t = needle.text.data();
  const std::size_t m = needle.text.size();
  const char lead = t[needle.first];
  std::size_t count = 0;
  std::size_t k = at;
  while (k < places && count < room) {
    // The next place whose first looked-at character is the text's.
    const void* hit = std::memchr(p + k + needle.first, lead, places - k);
    if (hit == nullptr) {
      k = places;
      break;
    }
    k = static_cast<std::size_t>(static_cast<const char*>(hit) - p) - needle.first;
    if (sameBytes(p + k, t, m)) out[count++] = k;
    ++k;
  }
  at = k;
  return count;
}

std::size_t listText(const char* bytes, std::size_t places, std::size_t& at, const Needle& needle,
                     std::size_t* out, std::size_t room) {
#if defined(TOLVEN_WIDE_SCANS)
  if (gWide) return listTextWide(bytes, places, at, needle, out, room);
#endif
  return listTextPlain(bytes, places, at, needle, out, room);
}

std::uint64_t leadingDigits(std::string_view text) {
  // Up to 19 digits cannot reach the saturation: they are read at once.
  const std::size_t end = std::min<std::size_t>(text.size(), 19);
  std::uint64_t n = 0;
  for (std::size_t k = 0; k < end; ++k) {
    const char c = text[k];
    if (c < '0' || c > '9') return n;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return text.size() > 19 ? readDigits(text) : n;
}

unsigned lineTagsPlain(std::string_view line) {
  unsigned tags = 0;
  const std::size_t n = line.size();
  for (std::size_t p = 0; p < n; ++p) {
    const char c = line[p];
    if (c == 'Q') tags |= kHasQ;
    if ((c == '1' || c == '2') && p + 2 < n && line[p + 1] == ' ') tags |= tagAt(line, p);
  }
  return tags;
}

unsigned lineTags(std::string_view line) {
  if constexpr (std::endian::native == std::endian::little) {
    if (gWide) return lineTagsWide(line);
  }
  return lineTagsPlain(line);
}

bool tagsBeyondLineStartsPlain(std::string_view text) {
  for (std::size_t p = 0; p < text.size(); ++p) {
    if (text[p] == 'Q') return true;
    if (innerLevel(text, p) && tagAt(text, p) != 0) return true;
  }
  return false;
}

bool tagsBeyondLineStarts(std::string_view text) {
#if defined(TOLVEN_WIDE_SCANS)
  if (gWide && text.size() > 33) return tagsBeyondLineStartsWide(text);
#endif
  return tagsBeyondLineStartsPlain(text);
}

}  // namespace tolven::scan
