#include "base/abort.h"

#include <gtest/gtest.h>

#include "support/scripted_console.h"

namespace tolven {
namespace {

class AbortTest : public ::testing::Test {
 protected:
  ScriptedConsole console;
};

TEST_F(AbortTest, SpinnerMovesAtMostOnceASecond) {
  console.setClock(1000);
  EXPECT_EQ(checkAbort(console), 0);
  EXPECT_EQ(console.output(), "") << "the first call only reads the clock";

  console.setClock(1001);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(checkAbort(console), 0);
  EXPECT_EQ(console.output(), "(\\)\r");

  // A pause of several seconds moves it one step; the characters run round.
  const char* steps[] = {"(|)\r", "(/)\r", "(-)\r", "(\\)\r"};
  std::string expected = console.output();
  std::time_t now = 1001;
  for (const char* step : steps) {
    now += 5;
    console.setClock(now);
    checkAbort(console);
    spinnerTick(console);
    expected += step;
    EXPECT_EQ(console.output(), expected);
  }
}

TEST_F(AbortTest, EscAbortsOtherKeysAreThrownAway) {
  console.setClock(1000);
  console.pressKeyAtPoll(1, 'x');
  console.pressKeyAtPoll(1, 256 + 59);  // a key without a character code
  console.pressKeyAtPoll(1, kEscKey);
  EXPECT_EQ(checkAbort(console), 0);
  EXPECT_EQ(checkAbort(console), 0);
  EXPECT_EQ(console.output(), "");
  EXPECT_EQ(checkAbort(console), 27);
  EXPECT_EQ(console.output(), "Run interupted\n");
  EXPECT_EQ(checkAbort(console), 0);
}

TEST_F(AbortTest, ListingDrawsNoSpinnerButHonoursEsc) {
  console.spinner.hidden = true;  // as while a listing runs
  console.setClock(1000, 1);      // a new second at every reading
  for (int k = 0; k < 10; ++k) EXPECT_EQ(checkAbort(console), 0);
  EXPECT_EQ(console.output(), "");
  console.pressKeyAtPoll(console.polls() + 1, kEscKey);
  EXPECT_EQ(checkAbort(console), 27);
  EXPECT_EQ(console.output(), "Run interupted\n");
}

// Lines passed over together: one keyboard check for each, one spinner turn for them all; other
// keys are thrown away, and the count of checks before the ESC comes back.
TEST_F(AbortTest, ChecksForLinesPassedOverTogether) {
  console.setClock(1000, 1);
  EXPECT_EQ(checkAbortForLines(console, 5), 5u);
  EXPECT_EQ(checkAbortForLines(console, 5), 5u);
  EXPECT_EQ(console.polls(), 10);
  EXPECT_EQ(console.output(), "(\\)\r");
  EXPECT_EQ(checkAbortForLines(console, 0), 0u);
  EXPECT_EQ(console.polls(), 10);

  console.pressKeyAtPoll(13, 'x');
  console.pressKeyAtPoll(14, kEscKey);
  EXPECT_EQ(checkAbortForLines(console, 10), 3u);
  EXPECT_EQ(console.polls(), 14);
  EXPECT_EQ(console.output(), "(\\)\r(|)\rRun interupted\n");
}

TEST_F(AbortTest, NothingIsDrawnWithoutAWatcher) {
  console.setInteractive(false);
  console.setClock(1000, 1);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(checkAbort(console), 0);
  EXPECT_EQ(console.output(), "");
}

}  // namespace
}  // namespace tolven
