// The real program on other ways of writing the same pair of files, as the genealogy programs
// of today export them: the records shuffled within their kinds, families among the
// individuals, the individuals under other identifiers, blank lines between the records, UTF-16
// text, a note of thousands of lines. Each variant must give the outputs of the plain pair,
// whose kinds stand each in number order, individuals before families, and which the program
// walks record by record in step (the walk that every other test holds to):
// - records in another order: the same screen and, in each output file, the same head, the
//   same entries and the same records, in any order (V's findings as a set, without the
//   lines of its passes);
// - individuals under other identifiers (@P12@ or @12@ for @I12@, every link renamed alike):
//   the plain outputs with every identifier they show renamed the same way, runs of blanks
//   squeezed (an identifier of another length shifts the padded columns after it). Where the
//   program shows a number after a fixed kind letter ("New Individuals = I17", "I18 is a
//   female in family F8 as Husband") and where it shows a number alone ("12 - Nils - deleted",
//   the listings) the text stays as it is;
// - blank lines between the records: the plain outputs, and on the screen the line
//   "Unexpected Null line at line N in File X" at least once, each time for a blank line of
//   that file;
// - UTF-16 copies: the plain outputs, byte for byte.
// A note of 2,000 or 100,000 lines, changed in file 1 deep inside, gives what a note of 20
// lines changed at its line 15 gives, up to the note's own lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/gedcom_variants.h"
#include "support/output_entries.h"
#include "support/run_binary.h"
#include "support/screens.h"
#include "support/utf16_text.h"

namespace tolven::e2e {
namespace {

using testutil::ByteOrder;
using testutil::GedcomKind;
using testutil::IndividualNames;

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------
// The pairs

struct Pair {
  std::string newGed;
  std::string oldGed;
};

struct PairRecipe {
  const char* name;
  int persons;  // 0: the examples of the source tree
  int seed;
  bool bigNumbers;
};

// The examples, and two generated pairs: one with numbers from 1 on, one with numbers above
// 70000. Each generated pair deletes, changes, inserts and adds records.
const PairRecipe kPairs[] = {
    {"examples", 0, 0, false},
    {"generated", 300, 7, false},
    {"big_numbers", 300, 8, true},
};

Pair makePair(const PairRecipe& recipe) {
  if (recipe.persons == 0) {
    const std::string examples = std::string(TOLVEN_SOURCE_DIR) + "/examples/";
    return {fileText(examples + "new.ged"), fileText(examples + "old.ged")};
  }
  TempDir dir;
  std::vector<std::string> command = {
      TOLVEN_PAIR_GENERATOR,       "--persons", std::to_string(recipe.persons), "--seed",
      std::to_string(recipe.seed), "--old",     dir.pathOf("old.ged"),          "--new",
      dir.pathOf("new.ged")};
  if (recipe.bigNumbers) command.push_back("--big-numbers");
  const RunResult run = runCommand(command, dir.path(), "");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return {dir.read("new.ged"), dir.read("old.ged")};
}

const Pair& pairOf(const PairRecipe& recipe) {
  static std::map<std::string, Pair> made;
  auto found = made.find(recipe.name);
  if (found == made.end()) found = made.emplace(recipe.name, makePair(recipe)).first;
  return found->second;
}

// The records of one kind of a file, in file order.
std::vector<std::string> recordsOf(const std::string& ged, GedcomKind kind) {
  std::vector<std::string> records;
  for (const std::string& record : testutil::splitGedcom(ged).records) {
    if (testutil::kindOf(record) == kind) records.push_back(record);
  }
  return records;
}

bool hasLine(const std::string& record, const std::string& start) {
  for (const std::string& line : testutil::textLines(record)) {
    if (line.starts_with(start)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The commands

// How the outputs of a command are compared when the records come in another order.
enum class Layout {
  kComparison,  // C: the screen kept; "tlv.mm" up to the order of entries, "tlv.ged" of records
  kReference,   // N: its finding lines on the screen and in "tlv.mm", in any order
  kVerify,      // V: its findings as a set, without the lines of its passes
  kSearch,      // S: the records shown, in any order
  kLines,       // L1, L4: the lines of "tlv.lst" in any order
  kEntries,     // L2, L3: the entries of "tlv.lst" (from an empty line on) in any order
  kTranslate,   // T: the records of "tlv.ged" in any order
  kKept,        // I, F, R: as they are
};

struct Command {
  std::string name;
  // At the command prompt, for a pair: the command and its answers.
  std::function<std::string(const Pair&)> typed;
  std::vector<std::string> files;  // the files it writes
  Layout layout;
  bool upToFirstFamily = false;  // reads the individuals only up to the first family (L, R)
  // Its outputs follow the order of the records by design: T gives new reference numbers in
  // file order, R keeps the first places it finds for a surname.
  bool followsFileOrder = false;
  // The walks over a file that it makes, each of which tells the first blank line it meets;
  // 0 where their number is not the point (C, N, V and the displays walk a file several times).
  int walks = 0;
};

// A surname of file 1, from the name of its middle individual.
std::string surnameToSearch(const Pair& pair) {
  const std::vector<std::string> people = recordsOf(pair.newGed, GedcomKind::kIndividual);
  for (std::size_t k = people.size() / 2; k < people.size(); ++k) {
    static const std::regex name(R"(\n1 NAME [^/\n]*/([^/\n]+)/)");
    std::smatch found;
    if (std::regex_search(people[k], found, name)) return found[1];
  }
  return "NAME";
}

// "I12" for a record "0 @I12@ INDI", and so on.
std::string itemOf(const std::string& record) {
  return testutil::identifierOf(record);
}

// A few individuals and families to show: from the middle of file 1 an individual with both
// a parent family and a spouse family, a family, one of file 2, and one without progress.
std::vector<std::string> displayItems(const Pair& pair) {
  std::vector<std::string> items;
  const auto middleWith = [](const std::vector<std::string>& records, auto wanted) {
    for (std::size_t k = records.size() / 2; k < records.size(); ++k) {
      if (wanted(records[k])) return itemOf(records[k]);
    }
    return itemOf(records.front());
  };
  const auto spouseAndChild = [](const std::string& r) {
    return hasLine(r, "1 FAMS") && hasLine(r, "1 FAMC");
  };
  const auto spouse = [](const std::string& r) { return hasLine(r, "1 FAMS"); };
  const auto any = [](const std::string&) { return true; };
  const std::vector<std::string> people = recordsOf(pair.newGed, GedcomKind::kIndividual);
  const std::vector<std::string> families = recordsOf(pair.newGed, GedcomKind::kFamily);
  items.push_back(middleWith(people, spouseAndChild));
  items.push_back(middleWith(families, any));
  items.push_back("2" + middleWith(recordsOf(pair.oldGed, GedcomKind::kIndividual), spouse));
  items.push_back(itemOf(families.back()) + "*");
  return items;
}

// The search of a surname of file 1, with a "y" for each record that holds it and one more.
std::string searchTyped(const Pair& pair) {
  const std::string surname = surnameToSearch(pair);
  std::string typed = "S" + surname + "\n";
  for (const std::string& record : testutil::splitGedcom(pair.newGed).records) {
    if (record.find(surname) != std::string::npos) typed += "y\n";
  }
  return typed + "y\n";
}

std::string displaysTyped(const Pair& pair) {
  std::string typed;
  for (const std::string& item : displayItems(pair)) typed += item + "\n";
  return typed;
}

// The same lines for every pair.
std::function<std::string(const Pair&)> typing(const std::string& lines) {
  return [lines](const Pair&) { return lines; };
}

// The commands, each with answers to all its questions.
const std::vector<Command>& commands() {
  const std::vector<std::string> compared = {"tlv.mm", "tlv.ged"};
  const std::vector<std::string> listing = {"tlv.lst"};
  const std::vector<std::string> translated = {"tlv.ged"};
  static const std::vector<Command> all = {
      {.name = "C 1 N",
       .typed = typing("C\n1\nN\n"),
       .files = compared,
       .layout = Layout::kComparison},
      {.name = "C 2 Y",
       .typed = typing("C\n2\nY\n"),
       .files = compared,
       .layout = Layout::kComparison},
      {.name = "N", .typed = typing("N\n"), .files = {"tlv.mm"}, .layout = Layout::kReference},
      {.name = "V", .typed = typing("V\nY\n"), .files = {"tlv.err"}, .layout = Layout::kVerify},
      {.name = "2V", .typed = typing("2V\nN\n"), .files = {"tlv.err"}, .layout = Layout::kVerify},
      {.name = "S", .typed = searchTyped, .files = {}, .layout = Layout::kSearch, .walks = 1},
      {.name = "L1",
       .typed = typing("L\n1\n"),
       .files = listing,
       .layout = Layout::kLines,
       .upToFirstFamily = true,
       .walks = 1},
      {.name = "L2",
       .typed = typing("L\n2\n"),
       .files = listing,
       .layout = Layout::kEntries,
       .upToFirstFamily = true,
       .walks = 1},
      {.name = "L3",
       .typed = typing("L\n3\n"),
       .files = listing,
       .layout = Layout::kEntries,
       .upToFirstFamily = true,
       .walks = 1},
      {.name = "L4",
       .typed = typing("L\n4\n"),
       .files = listing,
       .layout = Layout::kLines,
       .upToFirstFamily = true,
       .walks = 1},
      {.name = "2L1",
       .typed = typing("2L\n1\n"),
       .files = listing,
       .layout = Layout::kLines,
       .upToFirstFamily = true,
       .walks = 1},
      {.name = "T 1 N",
       .typed = typing("T\n1\nN\n"),
       .files = translated,
       .layout = Layout::kTranslate,
       .walks = 1},
      {.name = "T 2 N",
       .typed = typing("T\n2\nN\n"),
       .files = translated,
       .layout = Layout::kTranslate,
       .walks = 1},
      {.name = "T 2 KPL",
       .typed = typing("T\n2\nY\nKPL\nY\n"),
       .files = translated,
       .layout = Layout::kTranslate,
       .followsFileOrder = true,
       .walks = 1},
      {.name = "I and F", .typed = displaysTyped, .files = {}, .layout = Layout::kKept},
      {.name = "R",
       .typed = typing("R\nAnn Lee\n1 Main St\nBoston, MA 02101\n555-1234\nannlee\n"),
       .files = {"tlv.rsl"},
       .layout = Layout::kKept,
       .upToFirstFamily = true,
       .followsFileOrder = true,
       .walks = 1},
  };
  return all;
}

struct Outputs {
  std::string screen;              // from the first command prompt on
  std::vector<std::string> files;  // as Command::files names them, the start-up clock masked
};

// A generous bound for one run: the sanitizer build on a record of 100,000 lines.
constexpr int kRunBoundMs = 60000;

// Runs the program on the pair (as "new.ged" and "old.ged", with the manual in reach), answers
// the size question with "y" when it comes, types the command and quits.
Outputs runSession(const std::string& newGed, const std::string& oldGed, const Command& command,
                   const std::string& typed) {
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("new.ged", newGed);
  dir.write("old.ged", oldGed);
  std::string input = "new.ged\nold.ged\n";
  if (oldGed.size() > newGed.size()) input += "y\n";
  const RunResult run = runTolven(dir, input + typed + "q\n", {}, kRunBoundMs);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
  Outputs outputs{textAfter(run.output, kEnterCommand), {}};
  for (const std::string& file : command.files) {
    outputs.files.push_back(dir.exists(file) ? testutil::clockMasked(dir.read(file))
                                             : "<no " + file + ">");
  }
  return outputs;
}

// ---------------------------------------------------------------------------------------------
// The outputs up to the order of their entries

// `text` cut after each `marker` into pieces that each end with it; the pieces are sorted,
// but for the empty lines in front of the first one and the last piece, which holds what
// follows the last marker.
std::string piecesSorted(const std::string& text, const std::string& marker) {
  std::vector<std::string> pieces;
  std::size_t start = std::min(text.find_first_not_of('\n'), text.size());
  std::string sorted = text.substr(0, start);
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, start)) {
    pieces.push_back(text.substr(start, at + marker.size() - start));
    start = at + marker.size();
  }
  std::sort(pieces.begin(), pieces.end());
  for (const std::string& piece : pieces) sorted += piece + "~~~~\n";
  return sorted + text.substr(start);
}

bool isPassLine(const std::string& line) {
  static const std::regex pass("Pass [0-9]+ - adjustments [0-9]+\n");
  return std::regex_match(line, pass);
}

// The screen of V: each of its parts (from a line "Checking ...", "Family branches ..." or
// "Screen information ...") with its first line, then its other lines as a set; the lines of
// the branch passes left out.
std::string verifyScreenUpToOrder(const std::string& screen) {
  std::vector<std::string> parts(1);
  for (const std::string& line : testutil::textLines(screen)) {
    if (isPassLine(line)) continue;
    if (line.starts_with("Checking ") || line.starts_with("Family branches") ||
        line.starts_with("Screen information")) {
      parts.emplace_back();
    }
    parts.back() += line;
  }
  std::string text;
  for (const std::string& part : parts) text += testutil::lineSet(part, 1) + "====\n";
  return text;
}

// Output `which` of `command` (-1 for the screen) laid out up to the order of its entries.
std::string upToOrder(const Command& command, int which, const std::string& text) {
  using namespace testutil;
  const bool screen = which < 0;
  switch (command.layout) {
    case Layout::kComparison:
      if (screen) return text;
      return which == 0 ? comparisonReportUpToOrder(text) : gedcomUpToOrder(text);
    case Layout::kReference:
      return linesSorted(text, screen ? 0 : 4);
    case Layout::kVerify:
      return screen ? verifyScreenUpToOrder(text) : lineSet(text, 3);
    case Layout::kSearch:
      return piecesSorted(text, "Search again? (y/+/s/n/?): ");
    case Layout::kLines:
      return screen ? text : linesSorted(text, 0);
    case Layout::kEntries:
      return screen ? text : entriesSorted(text, 0, [](std::string_view l) { return l == "\n"; });
    case Layout::kTranslate:
      return screen ? text : gedcomUpToOrder(text);
    case Layout::kKept:
      return text;
  }
  return text;
}

// The lines where the program shows a number after a fixed kind letter, not an identifier.
bool showsNumbers(std::string_view line) {
  for (const char* text : {"New Individuals = ", "New individuals start at ",
                           " is a female in family ", " is a male in family "}) {
    if (line.find(text) != std::string_view::npos) return true;
  }
  return false;
}

bool isWordCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// `text` with every identifier I<n> of an individual of the pair renamed as `names` says, and
// runs of blanks squeezed.
std::string renamedOutput(const std::string& text, const std::set<long>& individuals,
                          IndividualNames names) {
  std::string result;
  for (const std::string& line : testutil::textLines(text)) {
    if (showsNumbers(line)) {
      result += line;
      continue;
    }
    std::size_t k = 0;
    while (k < line.size()) {
      std::size_t end = k + 1;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      const bool identifier = line[k] == 'I' && end > k + 1 && end - k < 11 &&
                              (k == 0 || !isWordCharacter(line[k - 1])) &&
                              (end == line.size() || !isWordCharacter(line[end]));
      if (identifier && individuals.contains(std::stol(line.substr(k + 1, end - k - 1)))) {
        result += testutil::renamedIndividual(std::stol(line.substr(k + 1, end - k - 1)), names);
        k = end;
      } else {
        result += line[k++];
      }
    }
  }
  // textLines ends the last line with a line end even where the text has none.
  if (!text.ends_with('\n') && result.ends_with('\n')) result.pop_back();
  return testutil::blanksSqueezed(result);
}

// The screen without its lines "Unexpected Null line at line N in File X"; each must name a
// line of that file that is empty. `count` receives their number.
std::string withoutNullLineNotices(const std::string& screen, const std::string& newGed,
                                   const std::string& oldGed, int& count) {
  static const std::regex notice("Unexpected Null line at line ([0-9]+) in File ([^\n]*)\n");
  count = 0;
  for (std::sregex_iterator it(screen.begin(), screen.end(), notice), end; it != end; ++it) {
    ++count;
    const std::string name = (*it)[2];
    EXPECT_TRUE(name == "NEW.GED" || name == "OLD.GED") << it->str();
    const std::vector<std::string> lines = testutil::textLines(name == "OLD.GED" ? oldGed : newGed);
    const std::size_t number = std::stoul((*it)[1]);
    EXPECT_TRUE(number >= 1 && number <= lines.size() && lines[number - 1] == "\n")
        << it->str() << " names a line that is not empty";
  }
  return std::regex_replace(screen, notice, "");
}

// ---------------------------------------------------------------------------------------------
// The variants

enum class Change {
  kOrder,       // the records of each kind in another order, individuals before families
  kKindsMixed,  // families and other records among the individuals
  kNames,       // the individuals under other identifiers
  kBlankLines,  // an empty line after every record
  kEncoding,    // UTF-16
};

struct Variant {
  const char* name;
  Change change;
  // The variant of file 1 (`file` 1) or of file 2 (2).
  std::function<std::string(const std::string& ged, int file)> make;
  IndividualNames names = IndividualNames::kLetterP;
};

const std::vector<Variant>& variants() {
  using namespace testutil;
  static const std::vector<Variant> all = {
      {"shuffled", Change::kOrder,
       [](const std::string& ged, int file) { return shuffledWithinKinds(ged, 10 + file); }},
      {"new_shuffled", Change::kOrder,
       [](const std::string& ged, int file) {
         return file == 1 ? shuffledWithinKinds(ged, 20) : ged;
       }},
      {"old_shuffled", Change::kOrder,
       [](const std::string& ged, int file) {
         return file == 2 ? shuffledWithinKinds(ged, 30) : ged;
       }},
      {"kinds_mixed", Change::kKindsMixed,
       [](const std::string& ged, int file) { return kindsMixed(ged, 40 + file); }},
      {"any_order", Change::kKindsMixed,
       [](const std::string& ged, int file) {
         return kindsMixed(shuffledWithinKinds(ged, 50 + file), 60 + file);
       }},
      {"renamed_P", Change::kNames,
       [](const std::string& ged, int) {
         return renamedIndividuals(ged, IndividualNames::kLetterP);
       },
       IndividualNames::kLetterP},
      {"renamed_number", Change::kNames,
       [](const std::string& ged, int) {
         return renamedIndividuals(ged, IndividualNames::kNumber);
       },
       IndividualNames::kNumber},
      {"blank_lines", Change::kBlankLines,
       [](const std::string& ged, int) { return blankLinesBetweenRecords(ged); }},
      {"utf16le_mark", Change::kEncoding,
       [](const std::string& ged, int) { return utf16(ged, ByteOrder::kLittleEndian, true); }},
      {"utf16be", Change::kEncoding,
       [](const std::string& ged, int) { return utf16(ged, ByteOrder::kBigEndian, false); }},
      {"utf16_both_orders", Change::kEncoding,
       [](const std::string& ged, int file) {
         return file == 1 ? utf16(ged, ByteOrder::kBigEndian, true)
                          : utf16(ged, ByteOrder::kLittleEndian, false);
       }},
  };
  return all;
}

bool applies(const Variant& variant, const Command& command) {
  const bool reordered = variant.change == Change::kOrder || variant.change == Change::kKindsMixed;
  if (reordered && command.followsFileOrder) return false;
  // The listings and the surname list read the individuals up to the first family.
  if (variant.change == Change::kKindsMixed && command.upToFirstFamily) return false;
  return true;
}

std::string outputName(const Command& command, int which) {
  return which < 0 ? "the screen" : command.files[static_cast<std::size_t>(which)];
}

class MetamorphicTest : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(MetamorphicTest, GivesTheOutputsOfThePlainPair) {
  const PairRecipe& recipe = kPairs[std::get<0>(GetParam())];
  const Variant& variant = variants()[static_cast<std::size_t>(std::get<1>(GetParam()))];
  const Command& command = commands()[static_cast<std::size_t>(std::get<2>(GetParam()))];
  const Pair& plain = pairOf(recipe);
  const Pair changed = {variant.make(plain.newGed, 1), variant.make(plain.oldGed, 2)};
  ASSERT_TRUE(changed.newGed != plain.newGed || changed.oldGed != plain.oldGed);
  std::set<long> individuals = testutil::recordNumbers(plain.newGed, GedcomKind::kIndividual);
  individuals.merge(testutil::recordNumbers(plain.oldGed, GedcomKind::kIndividual));

  const std::string typed = command.typed(plain);
  const Outputs expected = runSession(plain.newGed, plain.oldGed, command, typed);
  Outputs actual = runSession(changed.newGed, changed.oldGed, command, typed);
  if (variant.change == Change::kBlankLines) {
    int notices = 0;
    actual.screen = withoutNullLineNotices(actual.screen, changed.newGed, changed.oldGed, notices);
    if (command.walks == 0) {
      EXPECT_GE(notices, 1) << "no blank line told";
    } else {
      EXPECT_EQ(notices, command.walks) << "blank lines told";
    }
  }
  for (int which = -1; which < static_cast<int>(command.files.size()); ++which) {
    const std::string& want =
        which < 0 ? expected.screen : expected.files[static_cast<std::size_t>(which)];
    const std::string& got =
        which < 0 ? actual.screen : actual.files[static_cast<std::size_t>(which)];
    switch (variant.change) {
      case Change::kOrder:
      case Change::kKindsMixed:
        EXPECT_EQ(upToOrder(command, which, got), upToOrder(command, which, want))
            << outputName(command, which) << ", up to the order of its entries";
        break;
      case Change::kNames:
        EXPECT_EQ(testutil::blanksSqueezed(got), renamedOutput(want, individuals, variant.names))
            << outputName(command, which) << ", identifiers renamed, blanks squeezed";
        break;
      case Change::kBlankLines:
        EXPECT_EQ(got, want) << outputName(command, which);
        break;
      case Change::kEncoding:
        EXPECT_EQ(got,
                  outputName(command, which) == "tlv.ged" ? testutil::withUtf8Charset(want) : want)
            << outputName(command, which);
        break;
    }
  }
}

// "examples_shuffled_C_1_N": the pair, the variant and the command.
std::string testName(const ::testing::TestParamInfo<std::tuple<int, int, int>>& info) {
  std::string name = std::string(kPairs[std::get<0>(info.param)].name) + "_" +
                     variants()[static_cast<std::size_t>(std::get<1>(info.param))].name + "_" +
                     commands()[static_cast<std::size_t>(std::get<2>(info.param))].name;
  for (char& c : name) {
    if (!isWordCharacter(c)) c = '_';
  }
  return name;
}

// Every pair with every variant and every command that is meant to give the same outputs on it.
std::vector<std::tuple<int, int, int>> rows() {
  std::vector<std::tuple<int, int, int>> all;
  for (int p = 0; p < static_cast<int>(std::size(kPairs)); ++p) {
    for (int v = 0; v < static_cast<int>(variants().size()); ++v) {
      for (int c = 0; c < static_cast<int>(commands().size()); ++c) {
        if (applies(variants()[static_cast<std::size_t>(v)],
                    commands()[static_cast<std::size_t>(c)])) {
          all.emplace_back(p, v, c);
        }
      }
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(PairsVariantsAndCommands, MetamorphicTest, ::testing::ValuesIn(rows()),
                         testName);

// The variants are what they claim to be: the same records, in another order, under other
// names, with blank lines, in UTF-16; the plain pairs are in number order, as the walk in step
// needs them.
TEST(MetamorphicVariantsTest, AreTheRecordsOfThePlainPair) {
  using namespace testutil;
  const Pair& pair = pairOf(kPairs[0]);
  const std::string& ged = pair.newGed;
  const GedcomParts parts = splitGedcom(ged);
  ASSERT_GE(parts.records.size(), 20u);
  EXPECT_EQ(joinGedcom(parts), ged);
  const auto sortedRecords = [](const std::string& text) {
    std::vector<std::string> records = splitGedcom(text).records;
    std::sort(records.begin(), records.end());
    return records;
  };
  const auto kinds = [](const std::string& text) {
    std::string letters;
    for (const std::string& record : splitGedcom(text).records) {
      letters += "IFO"[static_cast<int>(kindOf(record))];
    }
    return letters;
  };
  const auto inNumberOrder = [](const std::string& text, GedcomKind kind) {
    std::vector<long> numbers;
    for (const std::string& record : splitGedcom(text).records) {
      if (kindOf(record) == kind) numbers.push_back(std::stol(identifierOf(record).substr(1)));
    }
    return std::is_sorted(numbers.begin(), numbers.end());
  };
  for (const PairRecipe& recipe : kPairs) {
    SCOPED_TRACE(recipe.name);
    for (const std::string* file : {&pairOf(recipe).newGed, &pairOf(recipe).oldGed}) {
      EXPECT_TRUE(inNumberOrder(*file, GedcomKind::kIndividual));
      EXPECT_TRUE(inNumberOrder(*file, GedcomKind::kFamily));
      EXPECT_TRUE(std::regex_match(kinds(*file), std::regex("I+F+O*")));
    }
    // The search finds a few records, and the displays show four items.
    const std::string search = searchTyped(pairOf(recipe));
    EXPECT_GE(std::count(search.begin(), search.end(), '\n'), 4) << search;
    EXPECT_EQ(displayItems(pairOf(recipe)).size(), 4u);
  }

  const std::string shuffled = shuffledWithinKinds(ged, 1);
  EXPECT_EQ(shuffledWithinKinds(ged, 1), shuffled) << "the same seed gives the same order";
  EXPECT_EQ(sortedRecords(shuffled), sortedRecords(ged));
  EXPECT_EQ(kinds(shuffled), kinds(ged));
  EXPECT_FALSE(inNumberOrder(shuffled, GedcomKind::kIndividual));
  EXPECT_FALSE(inNumberOrder(shuffled, GedcomKind::kFamily));
  EXPECT_EQ(splitGedcom(shuffled).header, parts.header);
  EXPECT_EQ(splitGedcom(shuffled).trailer, parts.trailer);

  const std::string mixed = kindsMixed(ged, 1);
  EXPECT_EQ(sortedRecords(mixed), sortedRecords(ged));
  EXPECT_TRUE(inNumberOrder(mixed, GedcomKind::kIndividual));
  EXPECT_TRUE(std::regex_match(kinds(mixed), std::regex("I[IFO]*[FO][IFO]*I[IFO]*")))
      << kinds(mixed);

  EXPECT_EQ(renamedIndividuals("0 @I12@ INDI\n1 FAMS @F3@\n0 @F3@ FAM\n1 HUSB @I12@\n"
                               "1 NOTE mail@Iona.org @I4x@\n",
                               IndividualNames::kLetterP),
            "0 @P12@ INDI\n1 FAMS @F3@\n0 @F3@ FAM\n1 HUSB @P12@\n1 NOTE mail@Iona.org @I4x@\n");
  EXPECT_EQ(renamedIndividuals("0 @I12@ INDI\n1 HUSB @I7@\n", IndividualNames::kNumber),
            "0 @12@ INDI\n1 HUSB @7@\n");

  const std::string blank = blankLinesBetweenRecords("0 HEAD\r\n0 @I1@ INDI\r\n0 TRLR\r\n");
  EXPECT_EQ(blank, "0 HEAD\r\n0 @I1@ INDI\r\n\r\n0 TRLR\r\n");

  EXPECT_EQ(withLongNote("0 HEAD\n0 @I1@ INDI\n1 SEX M\n0 TRLR\n", "I1", 3, 2),
            "0 HEAD\n0 @I1@ INDI\n1 SEX M\n1 NOTE long note line 1\n"
            "2 CONT long note line 2 changed\n2 CONT long note line 3\n0 TRLR\n");

  const std::string text = "0 HEAD\n1 NAME Zo\xc3\xab \xf0\x9f\x8c\xb3\n";
  const std::string le = utf16(text, ByteOrder::kLittleEndian, true);
  EXPECT_EQ(le.substr(0, 6), std::string("\xff\xfe"
                                         "0\0 \0",
                                         6));
  EXPECT_EQ(decodedText(le), text);
  EXPECT_EQ(decodedText(utf16(text, ByteOrder::kBigEndian, false)), text);
  EXPECT_EQ(decodedText(utf16(text, ByteOrder::kBigEndian, true)), text);
  EXPECT_EQ(decodedText(text), text);
}

// ---------------------------------------------------------------------------------------------
// A long note

struct NoteLength {
  int lines;
  int changedLine;
};

const NoteLength kShortNote = {20, 15};

// The pair with a note of `length`: in an individual that both files hold alike, with its
// line `changedLine` changed in file 1, and in an individual that only file 1 holds.
Pair withNotes(const Pair& pair, const std::string& shared, const std::string& added,
               const NoteLength& length) {
  using testutil::withLongNote;
  return {withLongNote(withLongNote(pair.newGed, shared, length.lines, length.changedLine), added,
                       length.lines, 0),
          withLongNote(pair.oldGed, shared, length.lines, 0)};
}

// The individual that both files hold alike, and one that only file 1 holds, above the
// numbers of file 2.
std::pair<std::string, std::string> noteHolders(const Pair& pair) {
  const std::vector<std::string> older = recordsOf(pair.oldGed, GedcomKind::kIndividual);
  const long highest = *testutil::recordNumbers(pair.oldGed, GedcomKind::kIndividual).rbegin();
  std::string shared;
  std::string added;
  for (const std::string& record : recordsOf(pair.newGed, GedcomKind::kIndividual)) {
    const std::string id = itemOf(record);
    if (shared.empty() && std::find(older.begin(), older.end(), record) != older.end()) {
      shared = id;
    }
    if (added.empty() && std::stol(id.substr(1)) > highest) added = id;
  }
  return {shared, added};
}

// The line number of the changed note line in its record of `ged`, from 1.
int changedLineNumber(const std::string& ged) {
  for (const std::string& record : testutil::splitGedcom(ged).records) {
    const std::vector<std::string> lines = testutil::textLines(record);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].ends_with(" changed\n")) return static_cast<int>(k) + 1;
    }
  }
  return 0;
}

// `text` with the note of `length` folded: each run of its lines that an output shows one
// after the other (lines that end in "long note line <k>", after the same text) becomes one
// line that names where the run begins and ends (1, 2, "p+1", "p-1" or "L" for the changed
// line p and the last line L), the changed line shows as "p"; the number of the changed
// line in its record, `changedAt`, shows as "<changed line>" where a line number is reported.
std::string foldedNote(const std::string& text, const NoteLength& length, int changedAt) {
  static const std::string kNoteLine = "long note line ";
  const auto name = [&](int k) {
    if (k == length.lines) return std::string("L");
    if (k == length.changedLine - 1) return std::string("p-1");
    if (k == length.changedLine + 1) return std::string("p+1");
    if (k == length.changedLine) return std::string("p");
    return std::to_string(k);
  };
  std::string result;
  std::string runPrefix;
  int runFirst = 0;
  int runLast = 0;
  const auto endRun = [&] {
    if (runFirst == 0) return;
    result += runPrefix + "long note lines " + name(runFirst) + ".." + name(runLast) + "\n";
    runFirst = 0;
  };
  for (std::string line : testutil::textLines(text)) {
    // The prefix, the number and whether the line is the changed one (a plain scan: the
    // outputs of a note of 100,000 lines are long).
    const std::size_t at = line.find(kNoteLine);
    const std::size_t digits = at == std::string::npos ? at : at + kNoteLine.size();
    std::size_t end = digits;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
    const std::string rest = end == std::string::npos ? "" : line.substr(end);
    if (at != std::string::npos && end > digits && (rest == "\n" || rest == " changed\n")) {
      const std::string prefix = line.substr(0, at);
      const int k = std::stoi(line.substr(digits, end - digits));
      if (rest != "\n") {
        endRun();
        result += prefix + "long note line " + name(k) + " changed\n";
      } else if (runFirst != 0 && prefix == runPrefix && k == runLast + 1) {
        runLast = k;
      } else {
        endRun();
        runPrefix = prefix;
        runFirst = runLast = k;
      }
      continue;
    }
    endRun();
    if (line.find("(first ") != std::string::npos || line.find(" Line ") != std::string::npos) {
      line = std::regex_replace(line, std::regex("\\b" + std::to_string(changedAt) + "\\b"),
                                "<changed line>");
    }
    result += line;
  }
  endRun();
  return testutil::blanksSqueezed(result);
}

class LongNoteTest : public ::testing::TestWithParam<std::tuple<int, NoteLength>> {};

TEST_P(LongNoteTest, IsComparedListedAndCopiedAsAShortOne) {
  const PairRecipe& recipe = kPairs[std::get<0>(GetParam())];
  const NoteLength length = std::get<1>(GetParam());
  const Pair& plain = pairOf(recipe);
  const auto [shared, added] = noteHolders(plain);
  ASSERT_FALSE(shared.empty());
  ASSERT_FALSE(added.empty());
  const Pair shortNote = withNotes(plain, shared, added, kShortNote);
  const Pair longNote = withNotes(plain, shared, added, length);
  const int shortAt = changedLineNumber(shortNote.newGed);
  const int longAt = changedLineNumber(longNote.newGed);
  ASSERT_EQ(longAt - shortAt, length.changedLine - kShortNote.changedLine);

  const std::string displays = shared + "\n" + added + "\n";
  const std::vector<Command> commands = {
      {"C 1 N", typing("C\n1\nN\n"), {"tlv.mm", "tlv.ged"}, Layout::kComparison},
      {"C 2 Y", typing("C\n2\nY\n"), {"tlv.mm", "tlv.ged"}, Layout::kComparison},
      {"N", typing("N\n"), {"tlv.mm"}, Layout::kReference},
      {"V", typing("V\nY\n"), {"tlv.err"}, Layout::kVerify},
      {"L2", typing("L\n2\n"), {"tlv.lst"}, Layout::kEntries},
      {"T 1 N", typing("T\n1\nN\n"), {"tlv.ged"}, Layout::kTranslate},
      {"I", typing(displays), {}, Layout::kKept},
  };
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    const std::string typed = command.typed(plain);
    const Outputs expected = runSession(shortNote.newGed, shortNote.oldGed, command, typed);
    const Outputs actual = runSession(longNote.newGed, longNote.oldGed, command, typed);
    EXPECT_EQ(foldedNote(actual.screen, length, longAt),
              foldedNote(expected.screen, kShortNote, shortAt))
        << "the screen";
    for (std::size_t k = 0; k < command.files.size(); ++k) {
      EXPECT_EQ(foldedNote(actual.files[k], length, longAt),
                foldedNote(expected.files[k], kShortNote, shortAt))
          << command.files[k];
    }
    // The changed record is reported, and the new one written, not only their first lines.
    if (command.layout == Layout::kComparison) {
      EXPECT_NE(expected.files[0].find("long note line 15 changed"), std::string::npos);
      EXPECT_NE(expected.files[1].find("long note line 20\n"), std::string::npos);
    }
  }
}

std::string longNoteName(const ::testing::TestParamInfo<std::tuple<int, NoteLength>>& info) {
  return std::string(kPairs[std::get<0>(info.param)].name) + "_" +
         std::to_string(std::get<1>(info.param).lines) + "_lines";
}

INSTANTIATE_TEST_SUITE_P(NotesOfThousandsOfLines, LongNoteTest,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(NoteLength{2000, 1500},
                                                              NoteLength{100000, 75000})),
                         longNoteName);

}  // namespace
}  // namespace tolven::e2e
