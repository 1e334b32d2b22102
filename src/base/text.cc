/*
 * Parses decimal text by skipping blanks and one sign, then accumulating digits until another
 * character.
 */
#include "base/text.h"

#include <limits>

namespace tolven {

std::uint64_t readDigits(std::string_view text) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so nothing wraps; once at kMax, n stays there through further
    // digits.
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
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
  // At the end of the text this passes an empty view, giving 0; "+-5" also gives 0.
  const std::uint64_t n = readDigits(text.substr(k));
  return negative ? 0 : n;
}

}  // namespace tolven
