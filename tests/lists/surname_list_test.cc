#include "lists/surname_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/slots_fixture.h"

namespace tolven {
namespace {

TEST(SurnameKeyTest, FromTheFirstSlashLowerCasedButTheFirstLetter) {
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {
      {"John /SMITH/", "/Smith/"},
      {"Mary /smith/", "/Smith/"},
      {"Ann /McDonald/", "/Mcdonald/"},
      {"John /Smith/ Jr.", "/Smith/ jr."},
      {"John /Smith/   ", "/Smith/"},
      {"John /Smith", "/Smith"},
      {"John / smith/", "/ smith/"},
      {"/Hohenzollern-Sigmaringen/", "/Hohenzollern-sigmaringen/"},
      {"John Smith", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(surnameKey(c.name), c.key);
  }
}

TEST(SurnameKeyTest, OnlyPrintableAsciiWithoutPunctuationMarks) {
  EXPECT_TRUE(isSubmittableKey("/O'brien-smith (jr.) \"bob\"_x 2/"));
  for (char c : std::string_view("?,;:!@#$%^&*+=|{}[]~<>\\`\t\x7f\x80")) {
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_FALSE(isSubmittableKey("/Sm" + std::string(1, c) + "ith/"));
  }
  EXPECT_FALSE(isSubmittableKey("/M\xc3\xbcller/"));
}

TEST(SurnameTableTest, PersonsJoinTheFirstEntryThatContainsTheirKey) {
  SurnameTable table;
  table.add("/Lee/ jr.", 1850, 1920, ">MA");
  table.add("/Lee/ sr.", 1820, 1890, ">NY");
  // The first entry takes the shorter key...
  table.add("/Lee/", 1860, 1930, "");
  // ...and no longer holds the longer one, which now makes an entry of its own.
  table.add("/Lee/ jr.", 1870, 1940, ">OH");
  table.add("/Lee/ sr.", 1800, 1850, ">MA");
  table.add("/Smith/", 1850, 1920, ">VA");
  table.add("/Smith/ jr.", 1850, 1920, ">VA");
  ASSERT_EQ(table.entries().size(), 5u);
  auto expect = [&](std::size_t k, std::uint64_t count, const char* key, int first, int last,
                    const char* states) {
    SCOPED_TRACE(k);
    const SurnameEntry& e = table.entries()[k];
    EXPECT_EQ(e.count, count);
    EXPECT_EQ(e.key, key);
    EXPECT_EQ(e.firstYear, first);
    EXPECT_EQ(e.lastYear, last);
    EXPECT_EQ(e.stateCodes, states);
  };
  expect(0, 2, "/Lee/", 1850, 1930, ">MA");
  expect(1, 2, "/Lee/ sr.", 1800, 1890, ">NY>MA");
  expect(2, 1, "/Lee/ jr.", 1870, 1940, ">OH");
  expect(3, 1, "/Smith/", 1850, 1920, ">VA");
  expect(4, 1, "/Smith/ jr.", 1850, 1920, ">VA");
}

TEST(SurnameTableTest, StatesMakeTheEntryAndMergeWhileFewerThanSeven) {
  SurnameTable table;
  table.add("/Ahl/", 1850, 1920, "");
  EXPECT_TRUE(table.entries().empty());
  table.add("/Ahl/", 1850, 1920, ">AL>AK>AZ>AR>CA>CO>CT>DE");
  table.add("/Ahl/", 1850, 1920, ">NY");
  table.add("/Bok/", 1850, 1920, ">AL>AK>AZ>AR>CA");
  table.add("/Bok/", 1850, 1920, ">AK>CO>CT>DE>NY");
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].stateCodes, ">AL>AK>AZ>AR>CA>CO>CT>DE");
  EXPECT_EQ(table.entries()[1].stateCodes, ">AL>AK>AZ>AR>CA>CO>CT");
}

TEST(SurnameTableTest, SubmittedEntriesHaveTenPersonsMostFirst) {
  SurnameTable table;
  for (const char* key : {"/Ahl/", "/Cy/", "/Bok/", "/Dahl/"}) table.add(key, 1850, 1920, ">MA");
  auto addTimes = [&](const char* key, int times) {
    for (int k = 1; k < times; ++k) table.add(key, 1850, 1920, "");
  };
  addTimes("/Ahl/", 9);
  addTimes("/Bok/", 10);
  addTimes("/Cy/", 100);
  addTimes("/Dahl/", 10);
  const std::vector<SurnameEntry> entries = entriesToSubmit(table);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, "/Cy/");
  EXPECT_EQ(entries[1].key, "/Bok/");
  EXPECT_EQ(entries[2].key, "/Dahl/");
}

TEST(SubmissionLineTest, Layout) {
  struct Case {
    SurnameEntry entry;
    const char* line;
  };
  const Case cases[] = {
      {{10, "/Smith/", 1802, 2024, ">VA>OH"},
       "Smith             1802 2024 >VA>OH                 smithj\n"},
      {{10, "/Smith/", 1802, 2025, ">VA>OH"},
       "Smith             1802  now >VA>OH                 smithj\n"},
      {{10, "/Smith/", 1802, 2091, ">VA>OH"},
       "Smith             1802  now >VA>OH                 smithj\n"},
      {{10, "/Smith/ jr.", 1802, 1900, ">VA"},
       "Smith  jr.        1802 1900 >VA                    smithj\n"},
      {{10, "/Smith", 1802, 1900, ">VA"},
       "Smith             1802 1900 >VA                    smithj\n"},
      {{10, "/Bok/", 1850, 1920, ">AL>AK>AZ>AR>CA>CO>CT>DE"},
       "Bok               1850 1920 >AL>AK>AZ>AR>CA>CO>CT>DE smithj\n"},
      {{10, "/Hohenzollern-sigmaringen/", 1850, 1920, ">MA"},
       "Hohenzollern-sigmaringen  1850 1920 >MA            smithj\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(submissionLine(c.entry, 2025, "smithj"), c.line);
  }
}

// The command run in the process, in a scratch directory of its own.
class SurnameListCommandTest : public testutil::SlotsFixture {
 protected:
  SurnameListCommandTest() : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path());
  }
  ~SurnameListCommandTest() override { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST_F(SurnameListCommandTest, EscWritesWhatWasGathered) {
  std::string ged = "0 HEAD\n";
  for (int k = 1; k <= 12; ++k) {
    ged += "0 @I" + std::to_string(k) + "@ INDI\n1 NAME A /Ahl/\n1 BIRT\n2 DATE " +
           std::to_string(1850 + k) + "\n2 PLAC Salem, MA\n";
  }
  ged += "0 @F1@ FAM\n0 TRLR\n";
  for (const char* answer : {"Karin", "", "", "", "kl"}) console.typeLine(answer);
  console.pressKeyAtPoll(11, kEscKey);
  surnameListCommand(console, openRewound(ged), true, "Wed Jan 01 10:00:00 2025\n");
  EXPECT_EQ(console.output(),
            "Create a file for submission to the Roots Surname List\n\n"
            "Name:                     Street address:           City, State, ZIP:         "
            "Phone & Internet address: Identifying nametag or ?  Run interupted\n"
            "\n\nOutput is in file TLV.RSL\n"
            "Some judicious editing may be required before submission\n"
            "This can include countries and counties of interest.\n");
  EXPECT_EQ(dir.read("tlv.rsl"),
            "Karin\n\n\n\n\n"
            "Ahl               1851 1930 >MA                    kl\n");
}

}  // namespace
}  // namespace tolven
