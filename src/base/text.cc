/*
 * Builds strings from printf formats and reads decimal numbers that saturate; readNumber strips
 * blanks and one sign, then leaves the digits to readDigits.
 */
#include "base/text.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace tolven {

std::string vstrFormat(const char* format, va_list args) {
  char small[512];
  va_list copy;
  // The measuring pass uses up its va_list, so it gets a copy and `args` stays fresh for a second
  // pass.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof small) {
    return std::string(small, static_cast<std::size_t>(n));
  }
  // One byte more than the text, for the NUL that vsnprintf writes; the resize drops it again.
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, args);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

std::string strFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vstrFormat(format, args);
  va_end(args);
  return text;
}

std::uint64_t readDigits(std::string_view text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so nothing wraps: after 1844674407370955161 a 5 still fits
    // exactly, a 6 gives kMax, which further digits keep.
    n = n > (kMax - d) / 10 ? kMax : n * 10 + d;
  }
  return n;
}

std::uint64_t readNumber(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n' ||
                             text[k] == '\r' || text[k] == '\f' || text[k] == '\v')) {
    ++k;
  }
  bool negative = false;
  // Takes one sign only, so "+-5" reads as 0.
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
  const std::uint64_t n = readDigits(text.substr(k));
  return negative ? 0 : n;
}

}  // namespace tolven
