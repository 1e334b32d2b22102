/*
 * Tests the two directions of a reference number: writing an identifier and a counter as text in
 * base 36, and reading a typed four-place starting number back into a counter. The last test joins
 * them, so that a number typed by the user comes out unchanged.
 */
#include "output/translate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tolven {
namespace {

TEST(ReferenceNumberTest, CounterInBase36WithAtLeastFourPlaces) {
  struct Case {
    const char* identifier;
    std::int64_t counter;
    const char* expected;
  };
  // Digits above 9 are letters, so 8B00 is 8 * 46656 + 11 * 1296 = 387504. Four is a least width,
  // not a limit: 36^4 takes a fifth place.
  const Case cases[] = {
      {"KPL", 0, "KPL-0000"},
      {"KPL", 1, "KPL-0001"},
      {"KPL", 35, "KPL-000Z"},
      {"KPL", 36, "KPL-0010"},
      {"KPL", 8 * 36 * 36 * 36 + 11 * 36 * 36, "KPL-8B00"},
      {"KPL", 36 * 36 * 36 * 36 - 1, "KPL-ZZZZ"},  // the last of four places
      {"KPL", 36 * 36 * 36 * 36, "KPL-10000"},     // then five
      {"kpl", 1, "KPL-0001"},                      // upper-cased
      {"A B", 1, "A0B-0001"},                      // every blank becomes "0"
      {"ABCDE", 2, "ABCDE-0002"},
      {"", 3, "-0003"},
      {"x-1", 10, "X-1-000A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(referenceNumber(c.identifier, c.counter), c.expected)
        << c.identifier << " " << c.counter;
  }
}

TEST(ReferenceNumberTest, StartingNumberIsFourDigitsOrLettersOfEitherCase) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> expected;
  };
  // No value is told apart from 0, which "0000" gives. The last text is exactly four bytes long,
  // so its length cannot be what rejects it; its literal is split because a hex escape would
  // otherwise swallow the digits 12.
  const Case cases[] = {
      {"0000", 0},
      {"0001", 1},
      {"8B00", 8 * 36 * 36 * 36 + 11 * 36 * 36},
      {"8b00", 8 * 36 * 36 * 36 + 11 * 36 * 36},
      {"zzzz", 36 * 36 * 36 * 36 - 1},
      {"ZZZZ", 36 * 36 * 36 * 36 - 1},
      {"", std::nullopt},
      {"8B0", std::nullopt},
      {"8B000", std::nullopt},
      {"8B_0", std::nullopt},
      {"8B 0", std::nullopt},
      {"8B-0", std::nullopt},
      {"+123", std::nullopt},
      {"\xc3\x85"
       "12",
       std::nullopt},  // a letter outside ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readStartingNumber(c.text), c.expected) << "'" << c.text << "'";
  }
}

// A starting number read back and written again gives the number typed.
TEST(ReferenceNumberTest, StartingNumberRoundTrips) {
  for (const char* typed : {"0000", "0009", "000A", "00ZZ", "8B00", "ZZZZ"}) {
    const std::optional<std::int64_t> value = readStartingNumber(typed);
    // Stops the test here, since reading an empty optional below would be undefined.
    ASSERT_TRUE(value) << typed;
    EXPECT_EQ(referenceNumber("K", *value), std::string("K-") + typed);
  }
}

}  // namespace
}  // namespace tolven
