/*
 * Checks how persons' surnames are gathered into a table and printed as lines of a submission
 * file. The tests follow the data: a name gives a key, the key goes into a SurnameTable with the
 * person's years and states, entriesToSubmit() picks and orders the entries, and submissionLine()
 * lays each one out. Which entry takes a person depends on who came before, so that rule is
 * checked twice: by a short sequence written out by hand, and against PlainTable, a slow model fed
 * the same generated persons. The last test runs the whole command.
 */
#include "lists/surname_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/slots_fixture.h"

namespace tolven {
namespace {

// Text after the closing slash stays in the key, but trailing spaces go; a name without a slash
// gives an empty key. Only the character right after the slash is made a capital: in "John /
// smith/" that is the space, so the "s" stays small.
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
    // As a number, since some of these characters cannot be printed.
    SCOPED_TRACE(static_cast<int>(c));
    EXPECT_FALSE(isSubmittableKey("/Sm" + std::string(1, c) + "ith/"));
  }
  // The two UTF-8 bytes of one accented letter, both above the ASCII range.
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
  // Entry 1 still has this very key, so the person joins it: its first year falls from 1820 to
  // 1800, its last stays 1890, and >MA goes behind >NY.
  table.add("/Lee/ sr.", 1800, 1850, ">MA");
  table.add("/Smith/", 1850, 1920, ">VA");
  // Containment counts one way only: "/Smith/" does not contain this longer key, so a second entry
  // is made.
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

// The table's rule done the plain way: every entry's key searched in turn.
struct PlainTable {
  struct Entry {
    std::string key;
    std::uint64_t count;
  };
  static constexpr std::size_t kNone = SIZE_MAX;
  std::vector<Entry> entries;
  std::size_t lastAdded = kNone;  ///< the entry that took the last person

  void add(const std::string& key, bool hasState) {
    // When no entry matches, the loop leaves lastAdded at entries.size(), which is the index that
    // push_back() below gives the new entry.
    for (lastAdded = 0; lastAdded < entries.size(); ++lastAdded) {
      Entry& e = entries[lastAdded];
      if (e.key.find(key) == std::string::npos) continue;
      ++e.count;
      // The key was found inside e.key, so an entry's key can only stay the same or get shorter.
      e.key = key;
      return;
    }
    if (hasState) {
      entries.push_back({key, 1});
    } else {
      // A person without a state joins an existing entry but never makes one.
      lastAdded = kNone;
    }
  }
};

// Generated tables over a few bytes: short and long keys, keys that repeat a piece of text
// many times, and pieces of the entries' keys, which move entries to shorter keys.
TEST(SurnameTableTest, AgreesWithASearchOfEveryEntry) {
  // The seed is fixed, so a failing table comes up again on the next run.
  std::mt19937 random(17);
  // Gives 0 to n - 1; n must be at least 1, because n - 1 would wrap around for 0.
  auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int table = 0; table < 300; ++table) {
    SCOPED_TRACE(table);
    const std::string bytes = table % 3 == 0 ? "/ab" : table % 3 == 1 ? "/a b" : "/a";
    const std::size_t longest = table % 10 == 0 ? 100 : 16;
    const int persons = table % 10 == 0 ? 600 : 120;
    SurnameTable tested;
    PlainTable plain;
    for (int person = 0; person < persons; ++person) {
      std::string key = "/";
      const std::size_t kind = below(4);
      // While the table is empty, kind 0 falls through to the last branch and gives a random key.
      if (kind == 0 && !plain.entries.empty()) {
        // A piece of an entry's key from one of its "/" on.
        const std::string& of = plain.entries[below(plain.entries.size())].key;
        // Starts anywhere in the key and walks back to a slash. The walk cannot run off the front,
        // as every key made here begins with "/".
        std::size_t from = below(of.size());
        while (of[from] != '/') --from;
        key = of.substr(from, 1 + below(of.size() - from));
      } else if (kind == 1) {
        // A piece of one to four bytes is repeated: "/a" taken three times gives "//a/a/a", and
        // dropping the first byte leaves "/a/a/a". Up to two more bytes then break the pattern at
        // the end.
        std::string piece = "/";
        for (std::size_t n = below(4); n > 0; --n) piece += bytes[below(bytes.size())];
        for (std::size_t n = 1 + below(longest / piece.size()); n > 0; --n) key += piece;
        key = key.substr(1);
        for (std::size_t n = below(3); n > 0; --n) key += bytes[below(bytes.size())];
      } else {
        for (std::size_t n = below(longest); n > 0; --n) key += bytes[below(bytes.size())];
      }
      const bool hasState = below(3) != 0;
      // Years and state are the same for each person, as the model follows only keys and counts.
      tested.add(key, 1850, 1920, hasState ? ">MA" : "");
      plain.add(key, hasState);
      ASSERT_EQ(tested.entries().size(), plain.entries.size()) << "after " << key;
      const std::size_t k = plain.lastAdded;
      // Nobody was added; the size check above has already shown that no entry was made.
      if (k == PlainTable::kNone) continue;
      ASSERT_EQ(tested.entries()[k].key, plain.entries[k].key) << k << " after " << key;
      ASSERT_EQ(tested.entries()[k].count, plain.entries[k].count) << k << " after " << key;
    }
    // Each step compares just the entry that took the person; this pass finds a change made to
    // some other entry.
    for (std::size_t k = 0; k < plain.entries.size(); ++k) {
      EXPECT_EQ(tested.entries()[k].key, plain.entries[k].key) << k;
      EXPECT_EQ(tested.entries()[k].count, plain.entries[k].count) << k;
    }
  }
}

TEST(SurnameTableTest, StatesMakeTheEntryAndMergeWhileFewerThanSeven) {
  SurnameTable table;
  table.add("/Ahl/", 1850, 1920, "");
  EXPECT_TRUE(table.entries().empty());
  // Eight states given at once by the person who makes the entry are all kept; with seven or more
  // there, >NY is not added.
  table.add("/Ahl/", 1850, 1920, ">AL>AK>AZ>AR>CA>CO>CT>DE");
  table.add("/Ahl/", 1850, 1920, ">NY");
  table.add("/Bok/", 1850, 1920, ">AL>AK>AZ>AR>CA");
  // Starting from five, >AK is already there, >CO and >CT make seven, and >DE and >NY find no
  // room.
  table.add("/Bok/", 1850, 1920, ">AK>CO>CT>DE>NY");
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].stateCodes, ">AL>AK>AZ>AR>CA>CO>CT>DE");
  EXPECT_EQ(table.entries()[1].stateCodes, ">AL>AK>AZ>AR>CA>CO>CT");
}

TEST(SurnameTableTest, SubmittedEntriesHaveTenPersonsMostFirst) {
  SurnameTable table;
  for (const char* key : {"/Ahl/", "/Cy/", "/Bok/", "/Dahl/"}) table.add(key, 1850, 1920, ">MA");
  auto addTimes = [&](const char* key, int times) {
    // Starts at 1 because the loop above has added each key once, so the count ends at exactly
    // `times`.
    for (int k = 1; k < times; ++k) table.add(key, 1850, 1920, "");
  };
  addTimes("/Ahl/", 9);
  addTimes("/Bok/", 10);
  addTimes("/Cy/", 100);
  // Ties with "/Bok/" at ten and stays behind it, as in the table.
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
  // A last year equal to or after the given 2025 prints as "now". The slash after the surname
  // becomes a space, hence the two spaces in "Smith  jr.". A long surname takes its excess from
  // the padding after the states, so the tag keeps its column; eight states are too wide for that
  // and push the tag on.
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
  // Runs before the base class's members are destroyed, so the process has left the scratch
  // directory by then.
  ~SurnameListCommandTest() override { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// The keypress comes before all twelve persons are in, yet the entry is printed, so at least the
// ten it needs were counted. Its first year is the first birth, 1851; 1930 is 70 years after the
// tenth, 1860.
TEST_F(SurnameListCommandTest, EscWritesWhatWasGathered) {
  std::string ged = "0 HEAD\n";
  for (int k = 1; k <= 12; ++k) {
    ged += "0 @I" + std::to_string(k) + "@ INDI\n1 NAME A /Ahl/\n1 BIRT\n2 DATE " +
           std::to_string(1850 + k) + "\n2 PLAC Salem, MA\n";
  }
  ged += "0 @F1@ FAM\n0 TRLR\n";
  // One answer for each of the five prompts; the empty ones still give lines in the file, and the
  // last becomes the tag at the end of the entry.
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
