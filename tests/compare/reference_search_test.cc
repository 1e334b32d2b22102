// The N command's two ways of searching file 1, the index and the walk, against each other:
// on many small pairs with duplicate, missing, out-of-order and absent reference numbers they
// must give the same screen and the same "tlv.mm", byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "compare/compare_by_reference.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

class ReferenceSearchTest : public testutil::SlotsFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(::getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(::chdir(home_), 0); }

  struct Outcome {
    std::string screen;
    std::string report;
  };

  // Runs the command on the pair with one way of searching.
  Outcome run(const std::string& newer, const std::string& older, ReferenceSearch how) {
    console = ScriptedConsole();
    openRewound(newer, 0);
    openRewound(older, 1);
    slot(0).path = "NEW.GED";
    slot(1).path = "OLD.GED";
    compareByReference(console, slot(0), slot(1), "Mon Jan 01 00:00:00 2024\n", noteLinesRead, how);
    return {console.output(), dir.read("tlv.mm")};
  }

 private:
  char home_[4096] = {};
};

// A small deterministic generator of numbers.
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    state += 0x9e3779b97f4a7c15u;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

// A file of up to seven individuals whose reference numbers are drawn from a few texts (some
// missing), with record numbers that may go down, a line that differs now and then, and
// sometimes no family, a blank line or a skipped note in front of a REFN line. Families (and
// sources with a reference number of their own) may stand among the individuals, or before
// the first of them, as some programs write them.
std::string randomFile(Random& r, bool older) {
  static const char* const kRefns[] = {"101", "102", "103", "104", ""};
  std::string text = "0 HEAD\n";
  if (r.below(12) == 0) text += "0 @F9@ FAM\n1 WIFE @I2@\n";
  const int people = 1 + r.below(7);
  int number = 1;
  for (int k = 0; k < people; ++k) {
    if (k > 0 && r.below(5) == 0) text += "0 @F" + std::to_string(2 + k) + "@ FAM\n1 CHIL @I1@\n";
    if (k > 0 && r.below(9) == 0) text += "0 @S1@ SOUR\n1 REFN 102\n";
    number = r.below(4) == 0 ? 1 + r.below(9) : number + 1 + r.below(3);
    text += "0 @I" + std::to_string(number) + "@ INDI\n1 NAME P" + std::to_string(k % 3) + "\n";
    if (r.below(5) == 0) text += "1 SEX " + std::string(older ? "F" : "M") + "\n";
    if (r.below(6) == 0) text += "1 NOTE a note\n2 CONT more\n";
    const char* refn = kRefns[r.below(5)];
    if (refn[0] != '\0') text += std::string("1 REFN ") + refn + "\n";
    text += "1 FAMS @F" + std::to_string(1 + r.below(3)) + "@\n";
    if (r.below(25) == 0) text += "\n";
  }
  if (r.below(8) != 0) text += "0 @F1@ FAM\n1 HUSB @I1@\n";
  return text + "0 TRLR\n";
}

TEST_F(ReferenceSearchTest, IndexAndWalkAgreeOnManyPairs) {
  Random r{12345};
  for (int pair = 0; pair < 400; ++pair) {
    const std::string newer = randomFile(r, false);
    const std::string older = randomFile(r, true);
    noteLinesRead = r.below(3) != 0;
    SCOPED_TRACE("pair " + std::to_string(pair) + "\nNEW:\n" + newer + "OLD:\n" + older);
    const Outcome walked = run(newer, older, ReferenceSearch::kWalk);
    const Outcome indexed = run(newer, older, ReferenceSearch::kIndex);
    ASSERT_EQ(indexed.screen, walked.screen);
    ASSERT_EQ(indexed.report, walked.report);
  }
}

}  // namespace
}  // namespace tolven
