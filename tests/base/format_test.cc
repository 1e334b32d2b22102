// The program's printf-style formats laid out as the C library's printf lays them out.
#include "base/format.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tolven {
namespace {

using namespace std::string_literals;

// The C library's printf, the measure of the formats: the format is the one given to the
// formatter as its template argument.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string cPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char text[512];
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return std::string(text, static_cast<std::size_t>(n));
}
#pragma GCC diagnostic pop

// strFormat<F> of `args` against printf of the same format and arguments; a text argument is
// given to printf as its C text.
template <FormatText F, typename... Args>
void expectAsPrintf(const Args&... args) {
  [[maybe_unused]] auto cArgument = [](const auto& a) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::string>) {
      return a.c_str();
    } else {
      return a;
    }
  };
  EXPECT_EQ(strFormat<F>(args...), cPrintf(F.text, cArgument(args)...)) << F.text;
}

TEST(FormatTest, LaysOutAsPrintf) {
  const std::string name = "John /Smith/";
  const std::string withNul = "Ann\0e /Lee/"s;
  expectAsPrintf<"%s - not found\n">("@F12@");
  expectAsPrintf<"no conversion at all">();
  expectAsPrintf<"100%% of %d">(7);
  expectAsPrintf<"%c  %-5s %-30s %s  ">('*', "I12", name, "SEX M");
  expectAsPrintf<"%-5s|%5s|%-1s|">("toolongtext", "ab", "");
  expectAsPrintf<"[%s] [%-9s]">(withNul, withNul);  // a text ends at its NUL byte
  expectAsPrintf<"%.3s|%-6.2s|%8.0s|">("abcdef", "abcdef", "abcdef");
  expectAsPrintf<"%*s|%-*s|%*s|">(6, "ab", 6, "ab", -6, "ab");  // a negative width means "-"
  expectAsPrintf<"%.*s|%*.*s|">(2, "abc", 5, 1, "xyz");
  expectAsPrintf<"%.*s">(3, "a\0bcdef");
  expectAsPrintf<"%d %i %u">(-12, 0, 4000000000u);
  expectAsPrintf<"%5d|%-5d|%05d|%-05d|%2d">(-42, -42, -42, -42, 123456);
  expectAsPrintf<"%ld %lld %zu %hd %hhd">(-7L, -8LL, std::size_t{9}, static_cast<short>(-3),
                                          static_cast<signed char>(-2));
  expectAsPrintf<"%d %d">(INT32_MIN, INT32_MAX);
  expectAsPrintf<"%" PRIu64 " %5" PRIu64 " %-5" PRIu64 "|">(UINT64_MAX, std::uint64_t{7},
                                                            std::uint64_t{7});
  expectAsPrintf<"%" PRId64 " %08" PRId64>(INT64_MIN, std::int64_t{-5});
  expectAsPrintf<"%c%c|%3c|%-3c|">('a', 'b', 'c', 'd');
  expectAsPrintf<"Was %-2d years old at Marriage">(0);
  expectAsPrintf<"%5" PRIu64 " %-16s %-22s %s\n">(std::uint64_t{123456}, "Lindqvist", "Johan",
                                                  "2 FEB 1846");
}

TEST(FormatTest, TakesTextsOfEveryKind) {
  const std::string text = "abc";
  const std::string_view view = "abcdef";
  const char array[] = "xyz";
  const char* pointer = "pq";
  EXPECT_EQ((strFormat<"%s|%s|%s|%s|%-4s|">(text, view.substr(0, 4), array, pointer, view)),
            "abc|abcd|xyz|pq|abcdef|");
  EXPECT_EQ(strFormat<"[%5s]">(std::string_view("a\0b", 3)), "[    a]");
}

}  // namespace
}  // namespace tolven
