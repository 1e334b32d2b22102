/*
 * Runs checkAbort and spinnerTick against a scripted platform whose clock and key presses the
 * tests set, then compares the exact text written. Output accumulates on the platform, so each
 * expected string covers everything since the test began.
 */
#include "shell/abort.h"

#include <gtest/gtest.h>

#include "shell/scripted_platform.h"
#include "shell/session.h"

namespace tolven {
namespace {

class AbortTest : public ::testing::Test {
 protected:
  ScriptedPlatform platform;
  // Built from platform, so it must stay declared after it.
  Session session{platform};
};

TEST_F(AbortTest, SpinnerMovesAtMostOnceASecond) {
  platform.setClock(1000);
  EXPECT_EQ(checkAbort(session), 0);
  EXPECT_EQ(platform.output(), "") << "the first call only reads the clock";

  platform.setClock(1001);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(checkAbort(session), 0);
  EXPECT_EQ(platform.output(), "(\\)\r");

  // A pause of several seconds moves it one step; the characters run round.
  const char* steps[] = {"(|)\r", "(/)\r", "(-)\r", "(\\)\r"};
  std::string expected = platform.output();
  std::time_t now = 1001;
  for (const char* step : steps) {
    now += 5;
    platform.setClock(now);
    checkAbort(session);
    // checkAbort has already drawn for this second, so this call adds nothing: both share one
    // limit.
    spinnerTick(session);
    expected += step;
    EXPECT_EQ(platform.output(), expected);
  }
}

TEST_F(AbortTest, EscAbortsOtherKeysAreThrownAway) {
  platform.setClock(1000);
  // All three keys are due at poll 1, but each call takes one, so ESC surfaces at the third.
  platform.pressKeyAtPoll(1, 'x');
  platform.pressKeyAtPoll(1, 256 + 59);  // a key without a character code
  platform.pressKeyAtPoll(1, kEscKey);
  EXPECT_EQ(checkAbort(session), 0);
  EXPECT_EQ(checkAbort(session), 0);
  EXPECT_EQ(platform.output(), "");
  EXPECT_EQ(checkAbort(session), 27);
  EXPECT_EQ(platform.output(), "Run interupted\n");
  // The stop is reported once; the next call starts afresh.
  EXPECT_EQ(checkAbort(session), 0);
}

TEST_F(AbortTest, ListingDrawsNoSpinnerButHonoursEsc) {
  session.commandLetter = 'L';
  platform.setClock(1000, 1);  // a new second at every reading
  for (int k = 0; k < 10; ++k) EXPECT_EQ(checkAbort(session), 0);
  EXPECT_EQ(platform.output(), "");
  // Counts from the polls already made, so ESC arrives at the next one.
  platform.pressKeyAtPoll(platform.polls() + 1, kEscKey);
  EXPECT_EQ(checkAbort(session), 27);
  EXPECT_EQ(platform.output(), "Run interupted\n");
}

TEST_F(AbortTest, NothingIsDrawnWithoutAWatcher) {
  platform.setInteractive(false);
  platform.setClock(1000, 1);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(checkAbort(session), 0);
  EXPECT_EQ(platform.output(), "");
}

}  // namespace
}  // namespace tolven
