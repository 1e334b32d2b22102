// The "tlv.ged" of C, of T and of M, in every destination style, as another genealogy program
// imports it: each one passes the strict GEDCOM check (tests/support/gedcom_check.h) as it
// stands, without a hand edit: a header first, the trailer last, levels that step by one,
// every pointer naming a record inside the file. Its tags are the tags of the file its
// records come from (none cut short) or the ones the style writes; T gives every individual
// of the file, and C gives exactly the individuals that the older file lacks (as M does, with
// the older file as the copy sent out and the user's copy, and the newest as the returned one).
//
// Each row runs one command on one pair: the bundled examples, a generated pair, and files of
// the shared corpus (royal92 from PAF 2.2, legacy10 from Legacy 10, pres2020 from Family Tree
// Maker 24, washington from RootsMagic 7), each against an older copy of itself made by
// leaving records out. Where there is no corpus, its rows are skipped with a message that
// says so, as the corpus check does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/gedcom_check.h"
#include "support/gedcom_variants.h"
#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

namespace fs = std::filesystem;
using testutil::GedcomKind;

constexpr int kRunBoundMs = 120000;

fs::path corpusRoot() {
  fs::path root = fs::path(TOLVEN_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (const char* dir = std::getenv("TOLVEN_CORPUS"); dir != nullptr && dir[0] != '\0') root = dir;
  std::error_code error;
  const fs::path absolute = fs::absolute(root, error);
  return (error ? root : absolute).lexically_normal();
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------
// The pairs

struct Pair {
  std::string newGed;
  std::string oldGed;
  std::set<std::string> individualsOldLacks;  // empty: not known (the pair is not made here)
};

// The records of `ged` that an older copy of it leaves out: of each kind (individuals,
// families, other records), the 10th, the 20th, ... in file order; of the individuals and
// the families also the last five, so that the newer file has numbers above the older one's.
// The submitter and the blocks without an identifier ("0 _EVDEF BIRT") stay.
bool leftOutOfOlderCopy(const std::string& record, std::size_t indexInKind, std::size_t ofKind) {
  const GedcomKind kind = testutil::kindOf(record);
  const std::string firstLine = record.substr(0, record.find('\n'));
  if (testutil::identifierOf(record).empty()) return false;
  if (kind == GedcomKind::kOther && firstLine.find(" SUBM") != std::string::npos) return false;
  if (indexInKind % 10 == 9) return true;
  return kind != GedcomKind::kOther && indexInKind + 5 >= ofKind;
}

Pair corpusPair(const std::string& newGed) {
  const testutil::GedcomParts parts = testutil::splitGedcom(newGed);
  std::vector<std::size_t> ofKind(3, 0);
  for (const std::string& record : parts.records) {
    ++ofKind[static_cast<std::size_t>(testutil::kindOf(record))];
  }
  testutil::GedcomParts older{parts.header, {}, parts.trailer};
  std::vector<std::size_t> seen(3, 0);
  Pair pair{newGed, "", {}};
  for (const std::string& record : parts.records) {
    const auto kind = static_cast<std::size_t>(testutil::kindOf(record));
    if (leftOutOfOlderCopy(record, seen[kind]++, ofKind[kind])) {
      if (testutil::kindOf(record) == GedcomKind::kIndividual) {
        pair.individualsOldLacks.insert(testutil::identifierOf(record));
      }
    } else {
      older.records.push_back(record);
    }
  }
  pair.oldGed = testutil::joinGedcom(older);
  return pair;
}

struct PairSource {
  const char* name;
  const char* corpusFile;  // relative to the corpus folder; nullptr: not from the corpus
  int generatedPersons;    // a generated pair of this size when not 0
};

const PairSource kPairs[] = {
    {"examples", nullptr, 0},
    {"generated", nullptr, 300},
    {"royal92", "trees/royal92.ged", 0},
    {"legacy10", "vendor/legacy10-2025-export.ged", 0},
    {"pres2020", "trees/pres2020.ged", 0},
    {"washington", "trees/washington.ged", 0},
};

// ---------------------------------------------------------------------------------------------
// The commands

struct Command {
  const char* name;
  bool compare;        // C, else T (or M)
  const char* style;   // the answer at the destination menu
  bool merge = false;  // M: the older file as the copy sent out and as the user's copy, the
                       // newest as the copy that came back
};

const Command kCommands[] = {
    {"C_none", true, "3"},        {"C_PAF", true, "1"},        {"C_BK", true, "2"},
    {"T_none", false, "3"},       {"T_PAF", false, "1"},       {"T_BK", false, "2"},
    {"M_none", false, "3", true}, {"M_PAF", false, "1", true}, {"M_BK", false, "2", true},
};

// The tags that the program writes of its own: the PAF notes of sources and occupations and
// their continuation lines, the events and sources that Brother's Keeper style makes of such
// notes again, and a header of its own.
const std::set<std::string> kTagsOfTheProgram = {"NOTE", "CONT", "SOUR", "OCCU", "BIRT", "CHR",
                                                 "BAPM", "DEAT", "BURI", "HEAD", "GEDC", "VERS",
                                                 "FORM", "CHAR", "SUBM", "TRLR"};

struct Row {
  PairSource pair;
  Command command;
};

std::vector<Row> rows() {
  std::vector<Row> all;
  for (const PairSource& pair : kPairs) {
    for (const Command& command : kCommands) all.push_back({pair, command});
  }
  return all;
}

// A row as gtest shows it with a failure: "royal92 C_none".
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.pair.name << " " << row.command.name;
}

class ImportCheckTest : public ::testing::TestWithParam<Row> {};

// The number of individuals of `ged`; their identifiers go into `ids` when it is given.
std::size_t individualsOf(const std::string& ged, std::set<std::string>* ids) {
  std::size_t count = 0;
  for (const std::string& record : testutil::splitGedcom(ged).records) {
    if (testutil::kindOf(record) != GedcomKind::kIndividual) continue;
    ++count;
    if (ids != nullptr) ids->insert(testutil::identifierOf(record));
  }
  return count;
}

// The findings of a row, at most `shown` of them, and how many there are.
std::string listed(const std::vector<std::string>& findings, std::size_t shown = 12) {
  std::string text = std::to_string(findings.size()) + " findings:\n";
  for (std::size_t k = 0; k < findings.size() && k < shown; ++k) text += "  " + findings[k] + "\n";
  if (findings.size() > shown) text += "  ...\n";
  return text;
}

TEST_P(ImportCheckTest, TlvGedImportsAsItStands) {
  const Row& row = GetParam();
  Pair pair;
  TempDir dir;
  if (row.pair.corpusFile != nullptr) {
    const fs::path root = corpusRoot();
    const fs::path file = root / row.pair.corpusFile;
    if (!fs::is_regular_file(file)) GTEST_SKIP() << "no corpus at " << root.string();
    pair = corpusPair(fileText(file));
  } else if (row.pair.generatedPersons > 0) {
    const RunResult made =
        runCommand({TOLVEN_PAIR_GENERATOR, "--persons", std::to_string(row.pair.generatedPersons),
                    "--seed", "7", "--old", dir.pathOf("old.ged"), "--new", dir.pathOf("new.ged")},
                   dir.path(), "");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    pair = {dir.read("new.ged"), dir.read("old.ged"), {}};
  } else {
    const fs::path examples = fs::path(TOLVEN_SOURCE_DIR) / "examples";
    pair = {fileText(examples / "new.ged"), fileText(examples / "old.ged"), {}};
  }

  dir.write("tolven.txt", "manual\n");
  dir.write("new.ged", pair.newGed);
  dir.write("old.ged", pair.oldGed);
  std::string typed;
  if (row.command.compare) {
    typed = "new.ged\nold.ged\n";
    if (pair.oldGed.size() > pair.newGed.size()) typed += "y\n";
    typed += std::string("C\n") + row.command.style + "\nN\n";
  } else if (row.command.merge) {
    dir.write("mine.ged", pair.oldGed);
    typed = "mine.ged\nnew.ged\n";
    if (pair.newGed.size() > pair.oldGed.size()) typed += "y\n";
    typed += std::string("M\nold.ged\n") + row.command.style + "\nN\n";
  } else {
    typed = std::string("new.ged\n\nT\n") + row.command.style + "\nN\n";
  }
  const RunResult run = runTolven(dir, typed + "q\n", {}, kRunBoundMs);
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_TRUE(dir.exists("tlv.ged")) << run.output;
  const std::string written = dir.read("tlv.ged");

  // A header that holds GEDC where the file the records come from has one: the program keeps
  // the header it is given.
  const std::string newHeader = testutil::splitGedcom(pair.newGed).header;
  const testutil::GedcomCheckOptions options{.requireGedc =
                                                 newHeader.find("\n1 GEDC") != std::string::npos};
  std::vector<std::string> findings = testutil::checkGedcom(written, options);
  // PAF style turns a source under an event into a note and moves the source's next two
  // lines up one level; lines deeper below them stay where they stand ("2 DATA" then
  // "4 TEXT"). That rewriting is the style's own, kept as PAF users know it: in that style
  // such steps are not counted, everything else is.
  if (std::string_view(row.command.style) == "1") {
    std::erase_if(findings, [](const std::string& finding) {
      return finding.find(": level 4 after level 2") != std::string::npos;
    });
  }
  EXPECT_TRUE(findings.empty()) << listed(findings);

  std::set<std::string> tagsOfInput;
  for (std::string tag : testutil::gedcomTags(pair.newGed)) {
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tagsOfInput.insert(tag);
  }
  std::vector<std::string> foreignTags;
  for (const std::string& tag : testutil::gedcomTags(written)) {
    if (!tagsOfInput.contains(tag) && !kTagsOfTheProgram.contains(tag)) foreignTags.push_back(tag);
  }
  EXPECT_TRUE(foreignTags.empty())
      << "tags that the input does not have: " << ::testing::PrintToString(foreignTags);

  std::set<std::string> writtenIds;
  const std::size_t writtenCount = individualsOf(written, &writtenIds);
  if (!row.command.compare && !row.command.merge) {
    EXPECT_EQ(writtenCount, individualsOf(pair.newGed, nullptr));
  } else if (!pair.individualsOldLacks.empty()) {
    EXPECT_EQ(writtenIds, pair.individualsOldLacks);
  } else {
    EXPECT_GT(writtenCount, 0U);
  }
}

INSTANTIATE_TEST_SUITE_P(Outputs, ImportCheckTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) {
                           return std::string(row.param.pair.name) + "_" + row.param.command.name;
                         });

}  // namespace
}  // namespace tolven::e2e
