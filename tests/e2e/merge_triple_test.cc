// The merge M of the real program on generated triples: tolven_generate_triple makes, from one
// GEDCOM file (the copy sent out), the user's newest copy and the copy that came back with
// known edits of every kind, and lists them in edits.txt. The report "tlv.mrg" must list
// exactly the edits that a merge reports, each in its class, count them, and "tlv.ged" must
// hold exactly the added records that theirs brings; the same when the three files hold their
// records in another order.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/gedcom_variants.h"
#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

using testutil::GedcomKind;

// The sections of "tlv.mrg", in their order.
const std::vector<std::string> kSections = {"Added by them",
                                            "Added in both copies",
                                            "Changed by them",
                                            "Changed in both copies",
                                            "Deleted by them",
                                            "Changed by them, deleted by me",
                                            "Deleted by them, changed by me"};

// The edits that the generator makes and that a merge leaves out of its report.
const std::vector<std::string> kUnreported = {"Added by me",   "Same addition in both",
                                              "Changed by me", "Same change in both",
                                              "Deleted by me", "Deleted in both"};

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

using Entries = std::set<std::pair<std::string, std::string>>;  // (class, identifier)

// The edits of edits.txt, by class (every class the generator writes).
std::map<std::string, std::vector<std::string>> editsByClass(const std::string& text) {
  std::map<std::string, std::vector<std::string>> edits;
  for (const std::string& line : linesOf(text)) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) edits[line.substr(0, tab)].push_back(line.substr(tab + 1));
  }
  return edits;
}

// A count line of the report and of the screen: the heading padded to 32, the count in 6.
std::string countLine(const std::string& heading, std::size_t count) {
  char line[80];
  std::snprintf(line, sizeof line, "   %-32s%6zu", heading.c_str(), count);
  return line;
}

// What the report lists: its sections' headings in order, the entries of each (by the lines
// that begin with an identifier at column 1) in order, and its lines after "Counts".
struct Report {
  std::vector<std::string> head;  // the lines before the first section
  std::vector<std::string> headings;
  std::map<std::string, std::vector<std::string>> entries;
  std::vector<std::string> counts;
};

Report readReport(const std::string& text) {
  Report report;
  const std::set<std::string> headings(kSections.begin(), kSections.end());
  std::string section;
  bool inCounts = false;
  for (const std::string& line : linesOf(text)) {
    if (inCounts) {
      if (!line.empty()) report.counts.push_back(line);
    } else if (line == "Counts") {
      inCounts = true;
    } else if (headings.count(line) != 0) {
      section = line;
      report.headings.push_back(line);
    } else if (section.empty()) {
      report.head.push_back(line);
    } else if (!line.empty() && std::isalnum(static_cast<unsigned char>(line[0])) != 0) {
      // A block's "----- WAS" line also stands at column 1, but no identifier begins so.
      report.entries[section].push_back(line.substr(0, line.find(' ')));
    }
  }
  return report;
}

// The place of a record in the merge's order: individuals, families, then the others, each by
// number.
std::pair<int, long> orderOf(const std::map<std::string, GedcomKind>& kinds,
                             const std::string& id) {
  const auto kind = kinds.find(id);
  const int rank = kind == kinds.end() ? 3 : static_cast<int>(kind->second);
  const std::size_t digits = id.find_first_of("0123456789");
  return {rank, digits == std::string::npos ? 0 : std::stol(id.substr(digits))};
}

// ---------------------------------------------------------------------------------------------
// The triples

enum class Base { kExamples, kGenerated };

struct TripleCase {
  const char* name;
  Base base;
  int seed;
  int rate;  // one record edited in `rate`
  bool shuffled;
};

// The examples with every record edited and with every second one, and a generated database
// of 300 people; in order and with the records of the three files shuffled.
const TripleCase kTriples[] = {
    {"examples_every_record", Base::kExamples, 1, 1, false},
    {"examples_every_second", Base::kExamples, 2, 2, false},
    {"generated", Base::kGenerated, 3, 4, false},
    {"examples_shuffled", Base::kExamples, 1, 1, true},
    {"generated_shuffled", Base::kGenerated, 3, 4, true},
};

void PrintTo(const TripleCase& triple, std::ostream* out) {
  *out << triple.name;
}

std::string baseText(Base base) {
  if (base == Base::kExamples)
    return fileText(std::string(TOLVEN_SOURCE_DIR) + "/examples/old.ged");
  TempDir dir;
  const RunResult run = runCommand({TOLVEN_PAIR_GENERATOR, "--persons", "300", "--seed", "7",
                                    "--old", dir.pathOf("old.ged"), "--new", dir.pathOf("new.ged")},
                                   dir.path(), "");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return dir.read("old.ged");
}

struct Triple {
  std::string base, mine, theirs, edits;
};

// The generator's triple of `base` for a seed and a rate.
Triple generated(const std::string& base, int seed, int rate) {
  TempDir dir;
  const std::string from = dir.write("sent.ged", base);
  const RunResult run = runCommand({TOLVEN_TRIPLE_GENERATOR, from, dir.pathOf("out"),
                                    std::to_string(seed), std::to_string(rate)},
                                   dir.path(), "");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return {dir.read("out/base.ged"), dir.read("out/mine.ged"), dir.read("out/theirs.ged"),
          dir.read("out/edits.txt")};
}

class MergeTriple : public testing::TestWithParam<TripleCase> {};

TEST_P(MergeTriple, ReportListsExactlyTheEditsInTheirClasses) {
  const TripleCase& c = GetParam();
  const std::string base = baseText(c.base);
  Triple triple = generated(base, c.seed, c.rate);
  ASSERT_EQ(triple.base, base) << "base.ged is a copy of the file given";
  const auto edits = editsByClass(triple.edits);
  for (const std::vector<std::string>* classes : {&kSections, &kUnreported}) {
    for (const std::string& what : *classes) {
      EXPECT_EQ(edits.count(what), 1u) << "the triple has no edit of the class " << what;
    }
  }
  if (c.shuffled) {
    triple.base = testutil::shuffledWithinKinds(triple.base, 11);
    triple.mine = testutil::shuffledWithinKinds(triple.mine, 12);
    triple.theirs = testutil::kindsMixed(testutil::shuffledWithinKinds(triple.theirs, 13), 14);
  }

  TempDir dir;
  dir.write("base.ged", triple.base);
  dir.write("mine.ged", triple.mine);
  dir.write("theirs.ged", triple.theirs);
  // Mine is file 1 and theirs file 2 (often the larger, which the start-up asks about); then
  // M, the copy sent out, no destination style (an empty answer) and the REFN lines compared.
  const std::string larger = triple.theirs.size() > triple.mine.size() ? "Y\n" : "";
  const RunResult run = runTolven(dir, "mine.ged\ntheirs.ged\n" + larger + "M\nbase.ged\n\nN\nQ\n");
  // The command's title line (the command list's row for M begins with blanks).
  const std::string title = "\nMerge a returned copy with the copy you sent";
  ASSERT_NE(run.output.find(title), std::string::npos)
      << "this build has no command M (the merge); the screen begins:\n"
      << run.output.substr(0, 1500);
  ASSERT_TRUE(dir.exists("tlv.mrg")) << run.output;
  const Report report = readReport(dir.read("tlv.mrg"));

  ASSERT_GE(report.head.size(), 4u);
  EXPECT_TRUE(report.head[1].starts_with("   Mine   = ")) << report.head[1];
  EXPECT_TRUE(report.head[2].starts_with("   Theirs = ")) << report.head[2];
  EXPECT_TRUE(report.head[3].starts_with("   Base   = ")) << report.head[3];
  EXPECT_EQ(report.headings, kSections);

  Entries listed, made;
  for (const auto& [what, ids] : report.entries) {
    for (const std::string& id : ids) listed.insert({what, id});
  }
  for (const std::string& what : kSections) {
    const auto found = edits.find(what);
    if (found == edits.end()) continue;
    for (const std::string& id : found->second) made.insert({what, id});
  }
  EXPECT_EQ(listed, made);

  std::vector<std::string> counts;
  for (const std::string& what : kSections) {
    const auto found = edits.find(what);
    counts.push_back(countLine(what, found == edits.end() ? 0 : found->second.size()));
    EXPECT_NE(textAfter(run.output, title).find(counts.back()), std::string::npos)
        << "the screen shows no line \"" << counts.back() << "\"";
  }
  EXPECT_EQ(report.counts, counts);

  // Each section in the order of the merge: individuals, families, others, each by number.
  std::map<std::string, GedcomKind> kinds;
  for (const std::string* file : {&triple.base, &triple.mine, &triple.theirs}) {
    for (const std::string& record : testutil::splitGedcom(*file).records) {
      kinds[testutil::identifierOf(record)] = testutil::kindOf(record);
    }
  }
  for (const auto& [what, ids] : report.entries) {
    for (std::size_t k = 1; k < ids.size(); ++k) {
      EXPECT_LE(orderOf(kinds, ids[k - 1]), orderOf(kinds, ids[k]))
          << what << ": " << ids[k - 1] << " before " << ids[k];
    }
  }

  // The individuals and families of "tlv.ged": what theirs added, alone or under a number
  // that mine used as well.
  std::set<std::string> written, added;
  for (const std::string& record : testutil::splitGedcom(dir.read("tlv.ged")).records) {
    if (testutil::kindOf(record) != GedcomKind::kOther) {
      written.insert(testutil::identifierOf(record));
    }
  }
  for (const char* what : {"Added by them", "Added in both copies"}) {
    const auto found = edits.find(what);
    if (found != edits.end()) added.insert(found->second.begin(), found->second.end());
  }
  EXPECT_EQ(written, added);
}

std::string tripleName(const testing::TestParamInfo<TripleCase>& triple) {
  return triple.param.name;
}

INSTANTIATE_TEST_SUITE_P(Triples, MergeTriple, testing::ValuesIn(kTriples), tripleName);

// One seed gives the same triple every time; another seed other edits.
TEST(TripleGenerator, SeedDecidesEveryByte) {
  const std::string base = baseText(Base::kExamples);
  const Triple first = generated(base, 4, 2);
  const Triple again = generated(base, 4, 2);
  EXPECT_EQ(first.mine, again.mine);
  EXPECT_EQ(first.theirs, again.theirs);
  EXPECT_EQ(first.edits, again.edits);
  EXPECT_NE(generated(base, 6, 2).edits, first.edits);
}

}  // namespace
}  // namespace tolven::e2e
