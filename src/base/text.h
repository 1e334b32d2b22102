// Small text helpers shared by every subsystem.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tolven {

/// The character upper-cased when it is an ASCII letter; any other character as it is.
inline char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Upper-cases the ASCII letters of `text` in place.
inline void upperCase(std::string& text) {
  for (char& c : text) c = asciiUpper(c);
}

/// The text from position `k` (counted from 0) on; empty when the text is shorter.
inline std::string_view textFrom(std::string_view text, std::size_t k) {
  return text.size() > k ? text.substr(k) : std::string_view();
}

/// True when `pattern` occurs anywhere in `text`.
inline bool contains(std::string_view text, std::string_view pattern) {
  return text.find(pattern) != std::string_view::npos;
}

/// True when `text` begins with the literal `prefix`. Its length known when the program is
/// compiled, the bytes are compared in a word or two (starts_with calls the C library).
template <std::size_t N>
inline bool beginsWith(std::string_view text, const char (&prefix)[N]) {
  return text.size() >= N - 1 && std::memcmp(text.data(), prefix, N - 1) == 0;
}

/// The character at position `k` (from 0), or the terminator 0 past the end.
inline char charAt(std::string_view text, std::size_t k) {
  return k < text.size() ? text[k] : '\0';
}

/// The first character of `text` upper-cased (ASCII), or 0 for an empty text.
inline char firstUpper(std::string_view text) {
  return asciiUpper(charAt(text, 0));
}

/// Reads a decimal number the way the C library's atol does (leading blanks, a sign, then
/// digits up to the first non-digit), kept as a wide unsigned number that saturates instead
/// of wrapping; a negative number reads as 0.
std::uint64_t readNumber(std::string_view text);

/// Reads the leading digits of `text` (no blanks, no sign); 0 when there are none. Saturates.
std::uint64_t readDigits(std::string_view text);

}  // namespace tolven
