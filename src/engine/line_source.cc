#include "engine/line_source.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TOLVEN_AVX2 1
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace tolven {

namespace {

// The first read after a seek to a place the buffer does not hold takes a small block: a
// search that jumps from record to record reads little more than the record it wants.
constexpr std::size_t kShortRead = 64 * 1024;

// The generations of all readers come from one count, so that a finder never takes the
// result of one reader's bytes for another's.
std::uint64_t newGeneration() {
  static std::uint64_t count = 0;
  return ++count;
}

// The set bits of x, without the library call that std::popcount makes on a processor
// without its instruction.
int bitCount(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

#if defined(TOLVEN_AVX2)
// The same searches 32 bytes at a time, on processors that have the instructions for it.
const bool kAvx2Available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                            __builtin_cpu_supports("popcnt");
bool kAvx2 = kAvx2Available;

__attribute__((target("avx2,bmi,popcnt"))) std::size_t listLineEndsAvx2(const char* buffer,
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
    const int found = __builtin_popcountll(ends);
    std::uint32_t* place = out + count;
    const auto base = static_cast<std::uint32_t>(at);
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

// True when the m bytes at p are those of t.
inline bool sameBytes(const char* p, const char* t, std::size_t m) {
  for (std::size_t j = 0; j < m; ++j) {
    if (p[j] != t[j]) return false;
  }
  return true;
}

__attribute__((target("avx2,bmi,popcnt"))) std::size_t listTextAvx2(
    const char* p, std::size_t places, std::size_t& at, const std::string& text, std::size_t first,
    std::size_t middle, std::size_t last, std::size_t* out, std::size_t room) {
  const char* t = text.data();
  const std::size_t m = text.size();
  const __m256i a = _mm256_set1_epi8(t[first]);
  const __m256i b = _mm256_set1_epi8(t[last]);
  const __m256i c = _mm256_set1_epi8(t[middle]);
  std::size_t count = 0;
  std::size_t k = at;
  for (; k + 32 <= places; k += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + first));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + last));
    const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k + middle));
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
  at = k;
  return count;
}
#endif

// Lists where `text` (of m >= 1 bytes) begins among the first `places` places of p, from place
// `at` on: at most `room` of them, into `out`. Returns their count and leaves `at` where the
// listing stopped (every place before it where the text begins is listed). Three of its
// characters are looked for 16 or 32 places at a time; only where all three stand is the whole
// text compared.
std::size_t listText(const char* p, std::size_t places, std::size_t& at, const std::string& text,
                     std::size_t first, std::size_t middle, std::size_t last, std::size_t* out,
                     std::size_t room) {
  const char* t = text.data();
  const std::size_t m = text.size();
  std::size_t count = 0;
#if defined(TOLVEN_AVX2)
  if (kAvx2) {
    count = listTextAvx2(p, places, at, text, first, middle, last, out, room);
    if (count == room) return count;
  }
#endif
  std::size_t k = at;
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(t[first]);
  const __m128i b = _mm_set1_epi8(t[last]);
  const __m128i c = _mm_set1_epi8(t[middle]);
  for (; k + 16 <= places; k += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + first));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + last));
    const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + middle));
    unsigned all = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b)), _mm_cmpeq_epi8(z, c))));
    while (all != 0) {
      const std::size_t hit = k + static_cast<std::size_t>(__builtin_ctz(all));
      all &= all - 1;
      if (!sameBytes(p + hit, t, m)) continue;
      out[count++] = hit;
      if (count == room) {
        at = hit + 1;
        return count;
      }
    }
  }
#endif
  for (; k < places; ++k) {
    if (p[k + first] != t[first] || !sameBytes(p + k, t, m)) continue;
    out[count++] = k;
    if (count == room) {
      at = k + 1;
      return count;
    }
  }
  at = k;
  return count;
}

}  // namespace

bool LineSource::useWideInstructions(bool on) {
#if defined(TOLVEN_AVX2)
  kAvx2 = on && kAvx2Available;
  return kAvx2;
#else
  return on && false;
#endif
}

LineSource::~LineSource() {
  close();
}

bool LineSource::open(const std::string& path, std::size_t bufferSize) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  bufferSize_ = std::max<std::size_t>(bufferSize, 16);
  buffer_.assign(bufferSize_ + kPadding, '\0');
  rewind();
  return true;
}

void LineSource::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::optional<FileIdentity> LineSource::identity() const {
  if (fd_ < 0) return std::nullopt;
  return identityOf(fd_);
}

void LineSource::resetAt(std::uint64_t at) {
  bufferStart_ = at;
  pos_ = end_ = 0;
  forgetLineEnds();
  exhausted_ = fd_ < 0;
  endOfFile_ = false;
  readFailed_ = false;
  atStart_ = at == 0;
  pendingEmpty_ = 0;
  hold_ = kNoHold;
  generation_ = newGeneration();
}

void LineSource::rewind() {
  if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
  resetAt(0);
  shortRead_ = false;
}

bool LineSource::buffered(std::uint64_t at) const {
  // The very start is read again, for its byte order mark.
  return at > 0 && at >= bufferStart_ && at <= bufferStart_ + end_;
}

bool LineSource::seek(std::uint64_t at) {
  if (fd_ < 0) return false;
  if (buffered(at)) {
    // The bytes from `at` on are as the file holds them: lines before it that their reader
    // changed in place lie wholly before it.
    pos_ = static_cast<std::size_t>(at - bufferStart_);
    if (endsCount_ != 0 && pos_ >= listedFrom_ && pos_ < indexedTo_) {
      // The place lies in the listed stretch: its line ends are taken from the list.
      endsAt_ = static_cast<std::size_t>(
          std::lower_bound(ends_, ends_ + endsCount_, static_cast<std::uint32_t>(pos_)) - ends_);
    } else {
      forgetLineEnds();
      indexBytes_ = kFirstIndexBytes;
    }
    endOfFile_ = false;
    pendingEmpty_ = 0;
    // A read that failed is tried again.
    if (readFailed_) exhausted_ = false;
    readFailed_ = false;
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return false;
  resetAt(at);
  shortRead_ = true;
  return true;
}

bool LineSource::refill(std::size_t& keep) {
  if (exhausted_) return false;
  // Everything from the first byte still needed on moves to the buffer's front, once the room
  // behind the bytes grows short.
  std::size_t from = capacity() - end_ >= bufferSize_ / 4 ? 0 : std::min(keep, end_);
  if (hold_ != kNoHold && hold_ >= bufferStart_ && hold_ < bufferStart_ + end_) {
    from = std::min(from, static_cast<std::size_t>(hold_ - bufferStart_));
  }
  if (from > 0) {
    std::memmove(buffer_.data(), buffer_.data() + from, end_ - from);
    bufferStart_ += from;
    end_ -= from;
    pos_ -= from;
    if (keep != kNoKeep) keep -= from;
  }
  forgetLineEnds();
  for (;;) {
    // A buffer full of bytes still needed grows; normally the hold is given up long before.
    if (end_ == capacity()) buffer_.resize(capacity() * 2 + kPadding);
    std::size_t room = capacity() - end_;
    if (shortRead_) room = std::min(room, kShortRead);
    shortRead_ = false;
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data() + end_, room);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      exhausted_ = true;
      if (n < 0) readFailed_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    // A UTF-8 byte order mark is no part of the first line (the first read is made for a
    // line that has not begun yet).
    if (atStart_) {
      atStart_ = false;
      if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    }
    if (pos_ < end_) return true;
  }
}

std::uint64_t LineSource::lineEndsAt(std::size_t at) const {
  const char* p = buffer_.data() + at;
  std::uint64_t ends = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (int k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr));
    ends |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hit)))
            << (16 * k);
  }
#else
  for (int k = 0; k < 64; ++k) {
    if (p[k] == '\n' || p[k] == '\r') ends |= std::uint64_t{1} << k;
  }
#endif
  return ends;
}

void LineSource::indexLineEnds(std::size_t from) {
  std::size_t at = std::max(indexedTo_, from);
  const std::size_t stop = std::min(at + indexBytes_, end_);
  // Reading on from a seek lists more at each step, up to the whole stretch.
  indexBytes_ = std::min(indexBytes_ * 2, kIndexBytes);
  listedFrom_ = at;
  std::size_t count = 0;
#if defined(TOLVEN_AVX2)
  if (kAvx2) count = listLineEndsAvx2(buffer_.data(), at, stop, ends_);
#endif
  for (; at < stop; at += 64) {
    std::uint64_t ends = lineEndsAt(at);
    // Four places at a time whatever the count (the ones past it are written over next), so
    // that the few line ends of 64 bytes of text cost no branch each.
    const int found = bitCount(ends);
    std::uint32_t* out = ends_ + count;
    const auto base = static_cast<std::uint32_t>(at);
    for (int k = 0; k < found; k += 4) {
      for (int j = 0; j < 4; ++j) {
        out[k + j] = base + static_cast<std::uint32_t>(std::countr_zero(ends));
        ends &= ends - 1;
      }
    }
    count += static_cast<std::size_t>(found);
  }
  endsAt_ = 0;
  endsCount_ = count;
  indexedTo_ = at;
}

bool LineSource::nextSlow(std::span<char>& line) {
  if (pendingEmpty_ > 0) {
    --pendingEmpty_;
    line = {};
    inBuffer_ = true;
    lineOffset_ = offset();
    return true;
  }
  std::size_t none = kNoKeep;
  if (pos_ == end_ && !refill(none)) {
    endOfFile_ = true;
    return false;
  }
  std::size_t start = pos_;  // the line's first byte; kNoKeep once it is kept in scratch_
  const std::uint64_t startOffset = offset();
  std::size_t lineEnd = 0;
  for (;;) {
    char* base = buffer_.data();
    const std::size_t stop = findLineEnd(pos_);
    if (stop < end_) {
      lineEnd = stop;
      pos_ = stop + 1;
      break;
    }
    // No line end in the buffer: more of the file is needed. A line that has grown past the
    // longest kept is kept in scratch_, and the rest of it is read only to find its end.
    if (start != kNoKeep && end_ - start >= kMaxLine) {
      scratch_.assign(base + start, kMaxLine);
      start = kNoKeep;
    }
    pos_ = end_;
    if (!refill(start)) {
      endOfFile_ = true;
      // A line cut short by a failed read is not delivered.
      if (readFailed_) return false;
      lineEnd = end_;
      break;
    }
  }

  // The refills below move the line's bytes: `start` moves with them, its length stays.
  const std::size_t length = start == kNoKeep ? 0 : std::min(lineEnd - start, kMaxLine);

  // The line end: LF, or LF CR; CR, CR LF, or a run of CRs.
  const char* base = buffer_.data();
  if (lineEnd < end_ && base[lineEnd] == '\n') {
    if (pos_ == end_) refill(start);
    if (pos_ < end_ && buffer_[pos_] == '\r') ++pos_;
  } else if (lineEnd < end_) {
    // A run of CRs that an LF follows is one line end (CR LF, and CR CR LF from a file
    // converted twice); otherwise every CR of the run ends a line, the later ones empty lines.
    std::size_t moreCrs = 0;
    for (;;) {
      while (pos_ < end_ && buffer_[pos_] == '\r') {
        ++pos_;
        ++moreCrs;
      }
      if (pos_ < end_ || !refill(start)) break;
    }
    if (pos_ < end_ && buffer_[pos_] == '\n') {
      ++pos_;
    } else {
      pendingEmpty_ = moreCrs;
    }
  }
  lineOffset_ = startOffset;
  if (start == kNoKeep) {
    line = std::span<char>(scratch_.data(), scratch_.size());
    inBuffer_ = false;
    return true;
  }
  line = std::span<char>(buffer_.data() + start, length);
  inBuffer_ = true;
  return true;
}

bool LineSource::next(std::string& line) {
  std::span<char> view;
  if (!next(view)) return false;
  line.assign(view.data(), view.size());
  return true;
}

TextFinder::TextFinder(std::string text) : text_(std::move(text)) {
  const std::size_t first = text_.find_first_not_of(' ');
  if (first != std::string::npos) {
    first_ = first;
    last_ = text_.find_last_not_of(' ');
  }
  middle_ = (first_ + last_ + 1) / 2;
}

void LineSource::listOccurrences(TextFinder& finder, std::uint64_t from) const {
  const std::size_t m = finder.text_.size();
  std::size_t at = static_cast<std::size_t>(from - bufferStart_);
  std::size_t found[TextFinder::kMostPlaces];
  const std::size_t count = listText(buffer_.data(), end_ - m + 1, at, finder.text_, finder.first_,
                                     finder.middle_, finder.last_, found, TextFinder::kMostPlaces);
  finder.generation_ = generation_;
  finder.from_ = from;
  finder.to_ = bufferStart_ + at;
  for (std::size_t k = 0; k < count; ++k) finder.places_[k] = bufferStart_ + found[k];
  finder.placeCount_ = count;
  finder.nextPlace_ = 0;
}

}  // namespace tolven
