// The comparison's two walks: in step, record by record, for files in number order, and by
// the index of file 2 for files in any order. On many generated pairs in order the walk in
// step is the oracle of the walk by the index: both must give the same screen, the same lines
// in "tlv.mm" and the same records in "tlv.ged", whatever the order of the entries. And when
// the walk in step finds a file out of order and begins anew by the index, it says nothing
// twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compare/compare_files.h"
#include "support/output_entries.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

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

// The records of a GEDCOM text (each from its level-0 line to the next), sorted.
std::vector<std::string> sortedRecords(const std::string& text) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    if (text.compare(at, 2, "0 ") == 0 || records.empty()) records.emplace_back();
    records.back() += text.substr(at, end - at);
    at = end;
  }
  std::sort(records.begin(), records.end());
  return records;
}

class CompareWalkTest : public testutil::SlotsFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(::getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(::chdir(home_), 0); }

  struct Outcome {
    std::string screen;
    std::string report;
    std::string records;
  };

  // Runs the comparison on the pair with the answers `typed` (after the C: the style, the
  // REFN answer and, with `textAfterC`, the two numbers).
  Outcome run(const std::string& newer, const std::string& older,
              const std::vector<std::string>& typed, char textAfterC, CompareWalk walk) {
    console = ScriptedConsole();
    for (const std::string& answer : typed) console.typeLine(answer);
    openRewound(newer, 0);
    openRewound(older, 1);
    slot(0).path = "NEW.GED";
    slot(1).path = "OLD.GED";
    CompareSettings settings;
    DestinationStyle chosen = kNoStyle;
    compareTwoFiles(console, slot(0), slot(1), settings, chosen, "Mon Jan 01 00:00:00 2024\n",
                    noteLinesRead, textAfterC, walk);
    return {console.output(), dir.read("tlv.mm"), dir.read("tlv.ged")};
  }

 private:
  char home_[4096] = {};
};

// One file of a pair in number order. Every number up to `top` stands for a record of the
// database; each file has it or not, and in one of two versions: the pair has records that
// are the same, changed, new, deleted, and in the gaps of file 2.
std::string pairFile(std::uint64_t seed, bool older, int top) {
  std::string text = "0 HEAD\n1 CHAR ASCII\n";
  auto has = [&](int kind, int n) {
    Random r{seed * 1000003u + static_cast<std::uint64_t>(kind * 10007 + n)};
    const int roll = r.below(10);
    // Both have I1 (every file holds an individual); file 2 lacks the last numbers (they
    // are new in file 1) and a few others.
    if (kind == 0 && n == 1) return true;
    if (older) return n <= top - 2 && roll != 0;
    return roll != 1;
  };
  auto version = [&](int kind, int n) {
    Random r{seed * 7919u + static_cast<std::uint64_t>(kind * 31 + n)};
    return older ? 0 : r.below(3) == 0;
  };
  for (int n = 1; n <= top; ++n) {
    if (!has(0, n)) continue;
    const std::string v = std::to_string(version(0, n));
    text += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME P" + std::to_string(n % 4) + " /N" + v +
            "/\n1 SEX " + (n % 2 == 0 ? "M" : "F") + "\n";
    if (n % 3 == 0) text += "1 BIRT\n2 DATE " + std::to_string(1800 + n) + v + "\n";
    if (n % 5 == 0) text += "1 NOTE a note\n2 CONT more " + v + "\n";
    if (n % 4 == 0) text += "1 REFN " + std::to_string(n) + v + "\n";
    text += "1 FAMS @F" + std::to_string(1 + n % top) + "@\n";
  }
  for (int n = 1; n <= top; ++n) {
    if (!has(1, n)) continue;
    text += "0 @F" + std::to_string(n) + "@ FAM\n1 HUSB @I" + std::to_string(n) + "@\n";
    if (version(1, n)) text += "1 CHIL @I" + std::to_string(top - n + 1) + "@\n";
  }
  for (int n = 1; n <= 3; ++n) {
    if (has(2, n))
      text +=
          "0 @S" + std::to_string(n) + "@ SOUR\n1 TITL T" + std::to_string(version(2, n)) + "\n";
  }
  return text + "0 TRLR\n";
}

TEST_F(CompareWalkTest, WalkByIndexAgreesWithTheWalkInStep) {
  Random r{271828};
  for (int pair = 0; pair < 300; ++pair) {
    const int top = 2 + r.below(12);
    const std::string newer = pairFile(static_cast<std::uint64_t>(pair), false, top);
    const std::string older = pairFile(static_cast<std::uint64_t>(pair), true, top);
    noteLinesRead = r.below(3) != 0;
    const bool typedNumbers = r.below(4) == 0;
    std::vector<std::string> typed = {std::to_string(1 + r.below(3)), r.below(2) ? "Y" : "N"};
    if (typedNumbers) {
      typed.push_back("I" + std::to_string(1 + r.below(top + 1)));
      typed.push_back(std::to_string(1 + r.below(top + 1)));
    }
    const char textAfterC = typedNumbers ? '1' : '\0';
    SCOPED_TRACE("pair " + std::to_string(pair) + "\nNEW:\n" + newer + "OLD:\n" + older);
    const Outcome inStep = run(newer, older, typed, textAfterC, CompareWalk::kAsTheFilesAllow);
    const Outcome byIndex = run(newer, older, typed, textAfterC, CompareWalk::kByIndex);
    ASSERT_EQ(byIndex.screen, inStep.screen);
    ASSERT_EQ(testutil::linesSorted(byIndex.report, 0), testutil::linesSorted(inStep.report, 0));
    ASSERT_EQ(sortedRecords(byIndex.records), sortedRecords(inStep.records));
  }
}

// Records whose lines are the same in both files, for which the comparison still has something
// to say: a link to a new family that file 1 holds, REFN lines passed over when asked, a number
// typed at or below the record's own. The walk by the index, which passes over most records
// with the same lines unloaded, must give them what the walk in step gives them.
TEST_F(CompareWalkTest, RecordsWithTheSameLinesGetTheFullComparison) {
  const std::string same =
      "0 @I1@ INDI\n1 NAME Ann /Ek/\n1 REFN 7\n1 FAMS @F1@\n1 FAMS @F2@\n"
      "0 @I2@ INDI\n1 NAME Bo /Ek/\n1 FAMS @F9@\n0 @I3@ INDI\n1 NAME Cy /Ek/\n1 REFN 3\n";
  const std::string older =
      "0 HEAD\n" + same + "0 @F1@ FAM\n1 HUSB @I2@\n0 @S1@ SOUR\n1 TITL T\n0 TRLR\n";
  // F2 is new in file 1; F9 neither file holds.
  const std::string newer = "0 HEAD\n" + same +
                            "0 @F1@ FAM\n1 HUSB @I2@\n0 @F2@ FAM\n1 WIFE @I1@\n"
                            "0 @S1@ SOUR\n1 TITL T\n0 TRLR\n";
  struct Case {
    std::vector<std::string> typed;
    char textAfterC;
    const char* reported;  // a line of "tlv.mm" that the comparison must write
  };
  const Case cases[] = {
      {{"1", "N"}, '\0', "*  FAMS  F2  <<"},
      {{"1", "Y"}, '\0', "*  FAMS  F2  <<"},
      {{"2", "Y"}, '1', ""},
  };
  for (const Case& c : cases) {
    for (const std::string& numbers : c.textAfterC == '\0'
                                          ? std::vector<std::string>{""}
                                          : std::vector<std::string>{"I2 F2", "I1 F1", "I4 F1"}) {
      std::vector<std::string> typed = c.typed;
      if (!numbers.empty()) {
        typed.push_back(numbers.substr(0, numbers.find(' ')));
        typed.push_back(numbers.substr(numbers.find(' ') + 1));
      }
      SCOPED_TRACE(typed[1] + " " + numbers);
      const Outcome inStep = run(newer, older, typed, c.textAfterC, CompareWalk::kAsTheFilesAllow);
      const Outcome byIndex = run(newer, older, typed, c.textAfterC, CompareWalk::kByIndex);
      EXPECT_EQ(byIndex.screen, inStep.screen);
      EXPECT_EQ(testutil::linesSorted(byIndex.report, 0), testutil::linesSorted(inStep.report, 0));
      EXPECT_EQ(sortedRecords(byIndex.records), sortedRecords(inStep.records));
      EXPECT_NE(inStep.report.find(c.reported), std::string::npos) << inStep.report;
    }
  }
}

// What the loader says about a record (an empty line, a record larger than it keeps) is said
// once, though the walk reads the record again when it begins anew by the index.
TEST_F(CompareWalkTest, BeginningAnewSaysNothingTwice) {
  const std::string older =
      "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Ek/\n0 @I2@ INDI\n1 NAME Bo /Ek/\n0 @F1@ FAM\n"
      "1 HUSB @I2@\n0 TRLR\n";
  std::string longNote;
  for (int k = 0; k < 40; ++k) longNote += "1 NOTE line " + std::to_string(k) + "\n";
  // In order up to F1, then I2 out of its place: the walk begins anew after it met both.
  const std::string newer = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Ek/\n" + longNote +
                            "\n0 @F1@ FAM\n1 HUSB @I2@\n0 @I2@ INDI\n1 NAME Bo /Ek/\n0 TRLR\n";
  slot(0).recordByteLimit = 200;
  const Outcome outcome = run(newer, older, {"1", "N"}, '\0', CompareWalk::kAsTheFilesAllow);
  EXPECT_EQ(outcome.screen,
            "\nCompare two GEDCOM files\n"
            "\nDestination Database Types\n   1. PAF\n   2. Brother's Keeper\n"
            "\nDESTINATION type  (1/2/?): Do you want to ignore the REFN lines? (Y/N/?) \n"
            "   Finding new individual & family numbers\n"
            "   New individuals start at I3\n"
            "   New families    start at F2\n"
            "   Starting the comparison\n"
            "File FAMILY.GED - record I1 is larger than 0 MB: the rest of it is passed over\n"
            "Unexpected Null line at line 44 in File FAMILY.GED\n"
            "   Comparison complete\n"
            "\nMis-compares are listed in file     TLV.MM\r\n"
            "New people & families are in file   TLV.GED\r\n");
  // I1 as far as it is kept (its first 200 bytes) differs from file 2's I1; nothing else does.
  std::string kept;
  for (int k = 1; k <= 12; ++k) kept += "   NOTE line " + std::to_string(k) + "\n";
  EXPECT_EQ(outcome.report,
            "Mon Jan 01 00:00:00 2024\n   New Individuals = I3   New Families = F2\n\n"
            "\n*  I1    Ann /Ek/                       NOTE line 0      (first 3 - last 3)\n" +
                kept);
  EXPECT_EQ(outcome.records, "0 HEAD\n0 TRLR\n");
}

}  // namespace
}  // namespace tolven
