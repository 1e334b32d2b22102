#include "engine/utf16_input.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace tolven {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// The bytes of the file read at once, and the most of them converted at a time: a checkpoint
// is made between two conversions, so that the checkpoints stand at most the text of
// kRawStep bytes further apart than kCheckpointBytes.
constexpr std::size_t kRawBytes = 128 * 1024;
constexpr std::size_t kRawStep = 32 * 1024;

bool isHighSurrogate(unsigned unit) {
  return unit >= 0xD800 && unit < 0xDC00;
}
bool isLowSurrogate(unsigned unit) {
  return unit >= 0xDC00 && unit < 0xE000;
}

unsigned unitAt(const unsigned char* at, bool bigEndian) {
  return bigEndian ? (unsigned{at[0]} << 8) | at[1] : at[0] | (unsigned{at[1]} << 8);
}

// The low bytes of the four code units of `word` (read from the file on a little-endian
// processor, each below 0x100), in their order, in the low half of the result.
std::uint64_t lowBytes(std::uint64_t word, bool bigEndian) {
  if (bigEndian) word >>= 8;
  word &= 0x00FF00FF00FF00FFull;
  word = (word | word >> 8) & 0x0000FFFF0000FFFFull;
  return (word | word >> 16) & 0xFFFFFFFFull;
}

std::size_t utf8Size(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

void putUtf8(char* out, char32_t c, std::size_t size) {
  switch (size) {
    case 1:
      out[0] = static_cast<char>(c);
      break;
    case 2:
      out[0] = static_cast<char>(0xC0 | (c >> 6));
      out[1] = static_cast<char>(0x80 | (c & 0x3F));
      break;
    case 3:
      out[0] = static_cast<char>(0xE0 | (c >> 12));
      out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (c & 0x3F));
      break;
    default:
      out[0] = static_cast<char>(0xF0 | (c >> 18));
      out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (c & 0x3F));
      break;
  }
}

}  // namespace

std::optional<Utf16Order> utf16OrderOf(const unsigned char* head, std::size_t size) {
  if (size >= 2 && head[0] == 0xFF && head[1] == 0xFE) return Utf16Order::kLittleEndian;
  if (size >= 2 && head[0] == 0xFE && head[1] == 0xFF) return Utf16Order::kBigEndian;
  static constexpr unsigned char kLittle[] = {'0', 0, ' ', 0, 'H', 0, 'E', 0, 'A', 0, 'D', 0};
  static constexpr unsigned char kBig[] = {0, '0', 0, ' ', 0, 'H', 0, 'E', 0, 'A', 0, 'D'};
  if (size >= sizeof kLittle && std::memcmp(head, kLittle, sizeof kLittle) == 0) {
    return Utf16Order::kLittleEndian;
  }
  if (size >= sizeof kBig && std::memcmp(head, kBig, sizeof kBig) == 0) {
    return Utf16Order::kBigEndian;
  }
  return std::nullopt;
}

Utf16Step decodeUtf16(Utf16Order order, const unsigned char* in, std::size_t size, char* out,
                      std::size_t room, bool atEnd) {
  const bool bigEndian = order == Utf16Order::kBigEndian;
  // Four code units below 0x80, read as one number, have none of these bits: the high byte
  // of each is 0 and its low byte below 0x80.
  const bool highByteFirst = bigEndian == (std::endian::native == std::endian::little);
  const std::uint64_t notAscii = highByteFirst ? 0x80FF80FF80FF80FFull : 0xFF80FF80FF80FF80ull;
  const std::size_t low = bigEndian ? 1 : 0;
  const std::size_t whole = size & ~std::size_t{1};
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < whole) {
    // Runs of ASCII, eight code units at a time.
    if (i + 16 <= whole && o + 8 <= room) {
      std::uint64_t first;
      std::uint64_t second;
      std::memcpy(&first, in + i, 8);
      std::memcpy(&second, in + i + 8, 8);
      if (((first | second) & notAscii) == 0) {
        if constexpr (std::endian::native == std::endian::little) {
          const std::uint64_t bytes = lowBytes(first, bigEndian) | lowBytes(second, bigEndian)
                                                                       << 32;
          std::memcpy(out + o, &bytes, 8);
        } else {
          for (std::size_t k = 0; k < 8; ++k) out[o + k] = static_cast<char>(in[i + 2 * k + low]);
        }
        i += 16;
        o += 8;
        continue;
      }
    }
    const unsigned unit = unitAt(in + i, bigEndian);
    if (unit < 0x80) {
      if (o == room) break;
      out[o++] = static_cast<char>(unit);
      i += 2;
      continue;
    }
    char32_t c = unit;
    std::size_t units = 1;
    if (isHighSurrogate(unit)) {
      if (i + 4 <= whole) {
        const unsigned next = unitAt(in + i + 2, bigEndian);
        if (isLowSurrogate(next)) {
          c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (next - 0xDC00);
          units = 2;
        } else {
          c = kReplacement;
        }
      } else if (!atEnd) {
        break;
      } else {
        c = kReplacement;
      }
    } else if (isLowSurrogate(unit)) {
      c = kReplacement;
    }
    const std::size_t n = utf8Size(c);
    if (room - o < n) break;
    putUtf8(out + o, c, n);
    o += n;
    i += 2 * units;
  }
  return {i, o};
}

Utf16Input::Utf16Input(int fd, Utf16Order order) : fd_(fd), order_(order), raw_(kRawBytes) {
  checkpoints_.push_back({0, 0});
}

bool Utf16Input::fillRaw() {
  if (rawPos_ > 0) {
    std::memmove(raw_.data(), raw_.data() + rawPos_, rawEnd_ - rawPos_);
    rawOffset_ += rawPos_;
    rawEnd_ -= rawPos_;
    rawPos_ = 0;
  }
  ssize_t n;
  do {
    n = ::read(fd_, raw_.data() + rawEnd_, raw_.size() - rawEnd_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  if (n == 0) rawAtEnd_ = true;
  rawEnd_ += static_cast<std::size_t>(n);
  return true;
}

ssize_t Utf16Input::read(char* out, std::size_t room) {
  std::size_t written = 0;
  while (written < room && pendingAt_ < pendingEnd_) out[written++] = pending_[pendingAt_++];
  while (written < room) {
    // Nothing is pending here: the text offset reached is where a character begins.
    const std::uint64_t here = textOffset_ + written;
    if (here >= checkpoints_.back().text + kCheckpointBytes) {
      checkpoints_.push_back({here, rawOffset_ + rawPos_});
    }
    const std::size_t left = rawEnd_ - rawPos_;
    const std::size_t size = std::min(left, kRawStep);
    const bool atEnd = rawAtEnd_ && size == left;
    const unsigned char* in = raw_.data() + rawPos_;
    Utf16Step step = decodeUtf16(order_, in, size, out + written, room - written, atEnd);
    rawPos_ += step.read;
    written += step.written;
    if (step.read != 0) continue;
    // Nothing converted: the room left is too small for the next character, or the bytes
    // left make none.
    if (room - written < 4) {
      step = decodeUtf16(order_, in, size, pending_, sizeof pending_, atEnd);
      if (step.read != 0) {
        rawPos_ += step.read;
        pendingEnd_ = static_cast<std::uint8_t>(step.written);
        pendingAt_ = 0;
        while (written < room) out[written++] = pending_[pendingAt_++];
        continue;
      }
    }
    if (rawAtEnd_) {
      // A byte that makes no code unit: the file ends inside a character.
      if (rawPos_ < rawEnd_) {
        oddEnd_ = true;
        rawPos_ = rawEnd_;
      }
      break;
    }
    if (!fillRaw()) {
      if (written == 0) return -1;
      break;
    }
  }
  textOffset_ += written;
  return static_cast<ssize_t>(written);
}

bool Utf16Input::seek(std::uint64_t at) {
  const auto after = std::upper_bound(
      checkpoints_.begin(), checkpoints_.end(), at,
      [](std::uint64_t text, const Checkpoint& point) { return text < point.text; });
  const Checkpoint from = *(after - 1);
  if (::lseek(fd_, static_cast<off_t>(from.file), SEEK_SET) < 0) return false;
  rawOffset_ = from.file;
  rawPos_ = rawEnd_ = 0;
  rawAtEnd_ = false;
  pendingAt_ = pendingEnd_ = 0;
  textOffset_ = from.text;
  // The text from the checkpoint up to `at` is converted again, and dropped.
  char skipped[16 * 1024];
  while (textOffset_ < at) {
    const ssize_t n = read(skipped, std::min<std::uint64_t>(sizeof skipped, at - textOffset_));
    if (n < 0) return false;
    if (n == 0) break;
  }
  return true;
}

}  // namespace tolven
