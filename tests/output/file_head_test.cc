// What the head of a "tlv.ged" is made of: the test of a file's bytes for UTF-8 text, which
// chooses the character set of a header made for a file without one.
#include "output/file_head.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tolven {
namespace {

TEST(FileHeadTest, Utf8TextIsWellFormedSequencesOnly) {
  struct Case {
    std::string_view bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", true},
      {"0 HEAD", true},
      {"1 NAME Zo\xC3\xAB /M\xC3\xBCller/", true},
      {"\xE2\x82\xAC \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF \xED\x9F\xBF", true},
      {"1 NAME Ren\xE9 /Ek/", false},   // cp1252
      {"\xC3", false},                  // cut off
      {"\xE2\x82", false},              // cut off
      {"\xC0\xAF", false},              // overlong
      {"\xE0\x80\xAF", false},          // overlong
      {"\xF0\x80\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},          // a surrogate
      {"\xF4\x90\x80\x80", false},      // above U+10FFFF
      {"\xC3\x28", false},              // no continuation byte
      {"\x80", false},                  // a lone continuation byte
      {"\xF8\x88\x80\x80\x80", false},  // five bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isUtf8Text(c.bytes), c.utf8) << ::testing::PrintToString(std::string(c.bytes));
  }
}

}  // namespace
}  // namespace tolven
