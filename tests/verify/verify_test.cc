// The V command in process, where ESC can be pressed at a chosen record: what the screen and
// "tlv.err" hold after each of the places at which the command can be stopped.
#include "verify/verify.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/console.h"
#include "engine/fields.h"
#include "engine/slot.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace tolven {
namespace {

constexpr const char* kClock = "Tue Oct 17 09:30:12 2023\n";

struct Stopped {
  int result = -1;
  std::string screen;
  std::string errors;
};

// Runs V on `ged` in a scratch directory, with ESC waiting from the `escAtPoll`-th key test
// on (0: never).
Stopped verifyWithEsc(const std::string& ged, long escAtPoll) {
  testutil::TempDir dir;
  char* previous = ::getcwd(nullptr, 0);
  EXPECT_EQ(::chdir(dir.path().c_str()), 0);
  ScriptedConsole console;
  GedFileSlot slot;
  EXPECT_TRUE(slot.open(dir.write("family.ged", ged)));
  slot.displayName = "FAMILY.GED";
  rewindSlot(console, slot);
  console.typeLine("y");
  if (escAtPoll > 0) console.pressKeyAtPoll(escAtPoll, kEscKey);
  Stopped stopped;
  stopped.result = verifyCommand(console, slot, true, kClock);
  stopped.screen = console.output();
  stopped.errors = dir.read("tlv.err");
  EXPECT_EQ(::chdir(previous), 0);
  std::free(previous);
  return stopped;
}

// Anna, whose birth date is `annaBirth`, and Carl with a birth year that cannot be used; one
// family that names Anna, who has no sex line, as husband. The key tests: 1 to 11 while the
// lines up to the family are read, 12 before the family is loaded for its marriage year, 13
// and 14 before Anna and Carl are checked, 15 and 16 before their branch entries are made, 17
// and 18 before the family and the end are loaded in the first pass.
std::string family(const std::string& annaBirth) {
  return "0 HEAD\n"
         "0 @I1@ INDI\n1 NAME Anna /Berg/\n1 BIRT\n2 DATE " +
         annaBirth +
         "\n1 DEAT\n2 DATE 1890\n1 FAMS @F1@\n"
         "0 @I2@ INDI\n1 NAME Carl /Berg/\n1 BIRT\n2 DATE ABT 185\n"
         "0 @F1@ FAM\n1 HUSB @I1@\n"
         "0 TRLR\n";
}

const std::string kQuestion = "\nDo the last 4 digits of the date signify the year? (Y/N/?) ";
const std::string kLoading = "\nLoading Marriage dates from FAMILY.GED\n";
const std::string kChecking = "\nChecking Birth, Death & Marriage dates against each other\n";
const std::string kBranches =
    "\nChecking the tree for free floating branches\r\n"
    "Patience please - this takes several passes to complete.\r\n\r\n";
const std::string kStopped = "Run interupted\n";
const std::string kPartial = "\nPartial Error listing in file TLV.ERR\n";
const std::string kHead = std::string(kClock) + "   Error check of FAMILY.GED\n\n";
const std::string kAnnaDied = "I1    Anna /Berg/                    Born 1900 Died 1890\n";
const std::string kAnnaUnusable =
    "I1    Anna /Berg/                    Incorrect Birth Year    - ABT 185\n";
const std::string kCarl =
    "I2    Carl /Berg/                    Incorrect Birth Year    - ABT 185\n";
const std::string kRole = "I1 is a female in family F1 as Husband\n\n";

TEST(VerifyEscTest, WhatStaysAfterEsc) {
  struct Case {
    const char* name;
    std::string annaBirth;
    long escAtPoll;
    std::string screen;
    std::string errors;
  };
  const Case cases[] = {
      {"while reading up to the families", "1900", 5, kQuestion + kLoading + kStopped, kHead},
      {"while loading the marriage years", "1900", 12, kQuestion + kLoading + kStopped, kHead},
      {"during the checks after a counted finding", "1900", 14,
       kQuestion + kLoading + kChecking + kAnnaDied + kStopped + kPartial, kHead + kAnnaDied},
      {"during the checks after findings that are not counted", "ABT 185", 14,
       kQuestion + kLoading + kChecking + kAnnaUnusable + kStopped, kHead + kAnnaUnusable},
      {"before the passes after a counted finding", "1900", 16,
       kQuestion + kLoading + kChecking + kAnnaDied + kCarl + kBranches + kStopped + kPartial,
       kHead + kAnnaDied + kCarl},
      {"before the passes after findings that are not counted", "ABT 185", 16,
       kQuestion + kLoading + kChecking + kAnnaUnusable + kCarl + kBranches + kStopped,
       kHead + kAnnaUnusable + kCarl},
      {"during a pass: no listing", "1900", 18,
       kQuestion + kLoading + kChecking + kAnnaDied + kCarl + kBranches + kRole + kStopped,
       kHead + kAnnaDied + kCarl + kRole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Stopped stopped = verifyWithEsc(family(c.annaBirth), c.escAtPoll);
    EXPECT_EQ(stopped.result, 1);
    EXPECT_EQ(stopped.screen, c.screen);
    EXPECT_EQ(stopped.errors, c.errors);
  }

  const Stopped finished = verifyWithEsc(family("1900"), 0);
  EXPECT_EQ(finished.result, 0);
  EXPECT_EQ(finished.screen, kQuestion + kLoading + kChecking + kAnnaDied + kCarl + kBranches +
                                 kRole +
                                 "Pass 1 - adjustments 0\n"
                                 "When adjustments reach zero the check will be complete.\n"
                                 "\nFamily branches in this file:\nF1    \n"
                                 "\nScreen information is saved in file TLV.ERR\n");
  EXPECT_EQ(finished.errors,
            kHead + kAnnaDied + kCarl + kRole + "\nFamily branches in this file:\nF1    \n");
}

}  // namespace
}  // namespace tolven
