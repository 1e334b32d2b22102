/*
 * Checks that number reading skips leading blanks and a plus sign, gives 0 for a negative number
 * and stops at UINT64_MAX.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace tolven {
namespace {

TEST(TextTest, ReadNumberLikeAtol) {
  EXPECT_EQ(readNumber("  12@ INDI"), 12u);
  EXPECT_EQ(readNumber("+7"), 7u);
  EXPECT_EQ(readNumber("-7"), 0u);
  EXPECT_EQ(readNumber("x"), 0u);
  EXPECT_EQ(readNumber("152733931767"), 152733931767u);
  EXPECT_EQ(readNumber("99999999999999999999999"), UINT64_MAX);
  EXPECT_EQ(readDigits(" 5"), 0u);
}

}  // namespace
}  // namespace tolven
