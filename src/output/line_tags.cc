#include "output/line_tags.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TOLVEN_AVX2 1
#endif

namespace tolven {

namespace {

// True when `text` begins with the literal `prefix` (compared in place, its length known).
template <std::size_t N>
bool beginsWith(std::string_view text, const char (&prefix)[N]) {
  return text.size() >= N - 1 && std::memcmp(text.data(), prefix, N - 1) == 0;
}

// The tag that the "1 " or "2 " at `p` begins, if any; `p` + 2 is within the line.
unsigned tagAt(std::string_view line, std::size_t p) {
  const std::string_view rest = line.substr(p + 2);
  if (line[p] == '2') return beginsWith(rest, "SOUR") ? kSour : 0u;
  switch (rest[0]) {
    case 'F':
      return beginsWith(rest, "FAM") ? kFam : 0u;
    case 'B':
      if (beginsWith(rest, "BIRT")) return kBirt;
      if (beginsWith(rest, "BURI")) return kBuri;
      return beginsWith(rest, "BAP") ? kBap : 0u;
    case 'D':
      return beginsWith(rest, "DEAT") ? kDeat : 0u;
    case 'C':
      if (beginsWith(rest, "CHR")) return kChr;
      return beginsWith(rest, "CHIL") ? kChil : 0u;
    case 'O':
      return beginsWith(rest, "OCCU") ? kOccu : 0u;
    case 'H':
      return beginsWith(rest, "HUSB") ? kHusb : 0u;
    case 'W':
      return beginsWith(rest, "WIFE") ? kWife : 0u;
    default:
      return 0;
  }
}

// Words of eight characters, character p + k in byte k (a little-endian machine).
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

// The places of the set bits of `starts` from `at` on: bit `BitsPerChar` * k stands for the
// character at + k.
template <int BitsPerChar>
struct StartBits {
  std::uint64_t bits;
  std::size_t at;
  bool empty() const { return bits == 0; }
  std::size_t take() {
    const std::size_t p = at + static_cast<std::size_t>(std::countr_zero(bits)) / BitsPerChar;
    bits &= bits - 1;
    return p;
  }
};

// The tags that the "1 " and "2 " of `starts` in `line` begin.
template <int BitsPerChar>
unsigned tagsAt(std::string_view line, StartBits<BitsPerChar> starts) {
  unsigned tags = 0;
  while (!starts.empty()) {
    const std::size_t p = starts.take();
    if (p + 6 <= line.size()) {
      tags |= detail::startTagWithin(line.substr(p));
    } else if (p + 2 < line.size()) {
      tags |= tagAt(line, p);
    }
  }
  return tags;
}

// The top bits of the characters of `here` that are "1" or "2" followed by a blank, the
// character after each being the same byte of `next`.
std::uint64_t levelsBeforeBlanks(std::uint64_t here, std::uint64_t next) {
  return (bytesEqual(here, '1') | bytesEqual(here, '2')) & bytesEqual(next, ' ');
}

// The tags (and kHasQ) of the characters of `line` from `p` on in the words `here` and `next`.
unsigned tagsOfWord(std::string_view line, std::size_t p, std::uint64_t here, std::uint64_t next) {
  const unsigned q = bytesEqual(here, 'Q') != 0 ? kHasQ : 0u;
  return q | tagsAt(line, StartBits<8>{levelsBeforeBlanks(here, next), p});
}

// tagsBeyondLineStartsByWord on a little-endian machine.
bool tagsBeyondByWord(std::string_view text) {
  std::size_t p = 0;
  const char* bytes = text.data();
  const std::size_t size = text.size();
  // The words at p and p + 1 give, byte for byte, each character and the one after it; the
  // word before is made of the character before p and `here`. A line begins at the text's
  // first character and after each "\n".
  const auto beyondStarts = [&](std::uint64_t here, std::uint64_t next) {
    if (bytesEqual(here, 'Q') != 0) return true;
    const char previous = p == 0 ? '\n' : bytes[p - 1];
    const std::uint64_t before = (here << 8) | static_cast<unsigned char>(previous);
    const std::uint64_t starts = levelsBeforeBlanks(here, next) & ~bytesEqual(before, '\n');
    // No tag holds a "\n": one found in the text lies within a line.
    return starts != 0 && tagsAt(text, StartBits<8>{starts, p}) != 0;
  };
  for (; p + sizeof(std::uint64_t) < size; p += sizeof(std::uint64_t)) {
    if (beyondStarts(loadWord(bytes + p), loadWord(bytes + p + 1))) return true;
  }
  const std::uint64_t last = loadPart(bytes + p, size - p);
  return beyondStarts(last, last >> 8);
}

#if defined(TOLVEN_AVX2)
const bool kAvx2 = __builtin_cpu_supports("avx2");

// The "Q"s and the "1 " and "2 " that do not begin a line among the 32 characters from `p` on
// (1 <= p, p + 33 <= text.size()), one bit for each character.
struct Block {
  std::uint32_t q;
  std::uint32_t starts;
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

// tagsBeyondLineStarts 32 characters at a time, for a text of more than 33 characters: the
// last block overlaps the one before, its characters already looked at left out.
__attribute__((target("avx2"))) bool tagsBeyondAvx2(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  // The first character begins a line (only a "Q" there counts); the last one is no block's
  // first but one.
  if (bytes[0] == 'Q' || bytes[size - 1] == 'Q') return true;
  const auto beyond = [&text](Block block, std::size_t p) {
    return block.q != 0 || (block.starts != 0 && tagsAt(text, StartBits<1>{block.starts, p}) != 0);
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
  block.starts &= fresh;
  return beyond(block, last);
}
#endif

}  // namespace

unsigned lineTagsByChar(std::string_view line) {
  unsigned tags = 0;
  for (std::size_t p = 0; p < line.size(); ++p) {
    const char c = line[p];
    if (c == 'Q') tags |= kHasQ;
    if ((c == '1' || c == '2') && p + 2 < line.size() && line[p + 1] == ' ') {
      tags |= tagAt(line, p);
    }
  }
  return tags;
}

unsigned lineTags(std::string_view line) {
  if constexpr (std::endian::native != std::endian::little) return lineTagsByChar(line);
  const char* text = line.data();
  const std::size_t size = line.size();
  unsigned tags = 0;
  std::size_t p = 0;
  for (; p + sizeof(std::uint64_t) < size; p += sizeof(std::uint64_t)) {
    tags |= tagsOfWord(line, p, loadWord(text + p), loadWord(text + p + 1));
  }
  // The last one to eight characters: the word after them is the same word moved on by one.
  const std::uint64_t last = loadPart(text + p, size - p);
  return tags | tagsOfWord(line, p, last, last >> 8);
}

bool tagsBeyondLineStartsByWord(std::string_view text) {
  if constexpr (std::endian::native != std::endian::little) return true;
  return tagsBeyondByWord(text);
}

bool tagsBeyondLineStarts(std::string_view text) {
#if defined(TOLVEN_AVX2)
  if (kAvx2 && text.size() > 33) {
    return tagsBeyondAvx2(text);
  }
#endif
  return tagsBeyondLineStartsByWord(text);
}

}  // namespace tolven
