// Every file of the shared corpus of real GEDCOM files (from many programs, encodings and line
// ends, with their faults) through every row of the command table: each run ends by itself in
// time, with exit code 0, without a sanitizer report, writes nothing but its own output files,
// and leaves its inputs as they were; on a file that holds individuals every command comes
// back to the command prompt (none ends the program). And every file that holds individuals
// and families, compared with an identical copy of itself, gives a report without entries and
// no new record.
//
// The corpus lies beside the source tree, in ../shared/corpus (TOLVEN_CORPUS names another
// folder). The tests are registered when the test program starts, from the corpus it finds
// then: one test per corpus folder ("CorpusTest.<folder>"), so that ctest runs the folders
// side by side; where there is no corpus, the single test "CorpusTest.no corpus at <path>",
// which is skipped with that message. ctest asks the program for its tests each time it
// starts (tests/e2e/corpus_tests.cmake), so the corpus of the ctest run decides them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/command_scripts.h"
#include "support/gedcom_variants.h"
#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

namespace fs = std::filesystem;
using testutil::CommandScript;
using testutil::commandScripts;
using testutil::SecondFile;

constexpr int kRunBoundMs = 20000;
const char* const kTopFolder = "top";

// The corpus folder, as an absolute path without "." or ".." steps.
fs::path corpusRoot() {
  fs::path root = fs::path(TOLVEN_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (const char* dir = std::getenv("TOLVEN_CORPUS"); dir != nullptr && dir[0] != '\0') root = dir;
  std::error_code error;
  const fs::path absolute = fs::absolute(root, error);
  return (error ? root : absolute).lexically_normal();
}

// Every regular file of the corpus but its description, sorted by path.
std::vector<fs::path> corpusFiles(const fs::path& root) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    if (!entry.is_regular_file(error)) continue;
    if (entry.path().filename() == "MANIFEST.md") continue;
    files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The folder of the corpus that holds `file`, as a test name: the first directory below the
// root, or kTopFolder for a file at the root itself.
std::string folderOf(const fs::path& root, const fs::path& file) {
  const fs::path relative = fs::relative(file, root);
  if (std::distance(relative.begin(), relative.end()) < 2) return kTopFolder;
  std::string name = relative.begin()->string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The folders of the corpus that hold files, as test names, sorted; none when there is no
// corpus.
std::vector<std::string> corpusFolders(const fs::path& root) {
  std::vector<std::string> folders;
  for (const fs::path& file : corpusFiles(root)) folders.push_back(folderOf(root, file));
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

std::string noCorpusAt(const fs::path& root) {
  return "no corpus at " + root.string();
}

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes;
  char block[65536];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

// The first line of a sanitizer's report in `output`, or an empty text when there is none.
std::string sanitizerReport(const std::string& output) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                           "SUMMARY: UndefinedBehaviorSanitizer", "SUMMARY: AddressSanitizer"}) {
    const std::size_t at = output.find(mark);
    if (at == std::string::npos) continue;
    const std::size_t start = output.rfind('\n', at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return output.substr(from, output.find('\n', at) - from);
  }
  return "";
}

std::string tail(const std::string& text, std::size_t n = 1500) {
  return text.size() <= n ? text : "..." + text.substr(text.size() - n);
}

const std::string kCommandPrompt = "\nEnter command: ";

// The kinds of record that `file` holds (by the tags of its records, in any encoding).
struct Kinds {
  bool individuals = false;
  bool families = false;
};

Kinds kindsIn(const std::string& file) {
  Kinds kinds;
  for (const std::string& record : testutil::splitGedcom(testutil::decodedText(file)).records) {
    const testutil::GedcomKind kind = testutil::kindOf(record);
    kinds.individuals |= kind == testutil::GedcomKind::kIndividual;
    kinds.families |= kind == testutil::GedcomKind::kFamily;
  }
  return kinds;
}

// Runs one row on `file1` (and `file2` where the row has a second file) in a scratch
// directory and checks how the run ended.
void runRow(const CommandScript& row, const std::string& file1, const std::string& file2,
            bool bothHoldIndividuals) {
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("a.ged", file1);
  std::vector<std::string> inputs = {"a.ged"};
  std::string typed = "a.ged\n";
  const std::string& second = row.second == SecondFile::kOther ? file2 : file1;
  if (row.second == SecondFile::kSame) {
    typed += "\n";
  } else {
    dir.write("b.ged", second);
    inputs.push_back("b.ged");
    typed += "b.ged\n";
  }
  if (row.second == SecondFile::kCopyAndBase) {
    dir.write("c.ged", file1);
    inputs.push_back("c.ged");
  }
  if (second.size() > file1.size()) typed += "y\n";
  for (const std::string& line : row.lines) typed += line + "\n";

  const WatchedRun watched = runWatched(dir, typed, {}, kRunBoundMs);
  const RunResult& run = watched.run;
  EXPECT_FALSE(run.timedOut) << "no end within " << kRunBoundMs << " ms:\n" << tail(run.output);
  EXPECT_EQ(sanitizerReport(run.output), "") << tail(run.output, 6000);
  EXPECT_EQ(run.exitCode, 0) << tail(run.output);
  // The typed lines ran out at the command prompt, or at a question of the search (whose
  // pages of a long record take answers of their own): every command came back to it.
  if (bothHoldIndividuals && !run.timedOut) {
    const bool waiting = run.output.ends_with(kCommandPrompt) ||
                         run.output.ends_with("Search again? (y/+/s/n/?): ") ||
                         run.output.ends_with("Continue (Y/N/Q) ");
    EXPECT_TRUE(waiting) << "a command ended the program:\n" << tail(run.output);
  }
  EXPECT_TRUE(watched.leftAlone(inputs)) << "an input file was changed";
  for (const std::string& name : watched.created) {
    EXPECT_TRUE(name.starts_with("tlv.")) << "the run wrote " << name;
  }
}

// A "tlv.ged" without the head that every one has: the header and the submitter record it
// names ("1 SUBM @ID@"), when that follows it.
std::string withoutHead(const std::string& ged) {
  if (!ged.starts_with("0 HEAD")) return ged;
  std::size_t end = ged.find("\n0 ");
  if (end == std::string::npos) return ged;
  const std::string head = ged.substr(0, end + 1);
  std::string rest = ged.substr(end + 1);
  const std::size_t named = head.find("\n1 SUBM @");
  if (named != std::string::npos) {
    const std::size_t idEnd = head.find('@', named + 9);
    const std::string first = "0 " + head.substr(named + 8, idEnd - named - 7) + " ";
    if (rest.starts_with(first)) {
      end = rest.find("\n0 ");
      rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
    }
  }
  return rest;
}

// C on the file and an identical copy of it, with the numbers found in the copy: the report
// holds its head alone (a duplicate identifier may be told, and nothing else), "tlv.ged" its
// head and its trailer alone, and the program comes back to the command prompt.
void compareWithCopy(const std::string& file) {
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("a.ged", file);
  dir.write("b.ged", file);
  const RunResult run = runTolven(dir, "a.ged\nb.ged\nC\n1\nN\n", {}, kRunBoundMs);
  EXPECT_FALSE(run.timedOut) << "no end within " << kRunBoundMs << " ms:\n" << tail(run.output);
  EXPECT_EQ(sanitizerReport(run.output), "") << tail(run.output, 6000);
  EXPECT_EQ(run.exitCode, 0) << tail(run.output);
  const std::string screen = textAfter(run.output, kCommandPrompt);
  EXPECT_NE(screen.find("   Starting the comparison\n"), std::string::npos) << tail(screen);
  EXPECT_TRUE(
      screen.ends_with("   Comparison complete\n\n"
                       "Mis-compares are listed in file     TLV.MM\r\n"
                       "New people & families are in file   TLV.GED\r\n" +
                       kCommandPrompt))
      << tail(screen);
  // The clock, the first new numbers, an empty line; then nothing but such notices.
  static const std::regex clock(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
  static const std::regex numbers("   New Individuals = I[^ ]+   New Families = F[^ ]+");
  const std::string report = dir.read("tlv.mm");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t end = std::min(report.find('\n', at), report.size());
    lines.push_back(report.substr(at, end - at));
    at = end + 1;
  }
  bool clean = lines.size() >= 3 && std::regex_match(lines[0], clock) &&
               std::regex_match(lines[1], numbers) && lines[2].empty() && report.ends_with('\n');
  for (std::size_t k = 3; clean && k < lines.size(); ++k) {
    clean = lines[k].empty() || lines[k].find(" occurs twice in ") != std::string::npos;
  }
  EXPECT_TRUE(clean) << "a report with entries:\n" << tail(report);
  EXPECT_EQ(withoutHead(dir.read("tlv.ged")), "0 TRLR\n");
}

// The test of one corpus folder; the test of an empty `folder` says that there is no corpus.
class CorpusTest : public ::testing::Test {
 public:
  CorpusTest(fs::path root, std::string folder)
      : root_(std::move(root)), folder_(std::move(folder)) {}

  void TestBody() override {
    if (folder_.empty()) {
      GTEST_SKIP() << noCorpusAt(root_) << " (no file to check there): the corpus check did"
                   << " not run; TOLVEN_CORPUS names the corpus folder";
    }
    const std::vector<fs::path> files = corpusFiles(root_);
    std::size_t checked = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
      if (folderOf(root_, files[k]) != folder_) continue;
      // File 2 of the rows with another file: the next file of the corpus.
      const std::string file1 = bytesOf(files[k]);
      const std::string file2 = bytesOf(files[(k + 1) % files.size()]);
      const Kinds kinds = kindsIn(file1);
      const bool otherHoldsIndividuals = kindsIn(file2).individuals;
      for (const CommandScript& row : commandScripts()) {
        SCOPED_TRACE(fs::relative(files[k], root_).string() + ", " + row.name);
        runRow(row, file1, file2,
               kinds.individuals && (row.second != SecondFile::kOther || otherHoldsIndividuals));
      }
      if (kinds.individuals && kinds.families) {
        SCOPED_TRACE(fs::relative(files[k], root_).string() +
                     ", C against an identical copy finds nothing");
        compareWithCopy(file1);
      }
      ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "No file of folder " << folder_ << " in the corpus now";
  }

 private:
  fs::path root_;
  std::string folder_;
};

void registerTest(const fs::path& root, const std::string& name, const std::string& folder) {
  ::testing::RegisterTest("CorpusTest", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                          [=]() -> CorpusTest* { return new CorpusTest(root, folder); });
}

[[maybe_unused]] const bool kRegistered = [] {
  const fs::path root = corpusRoot();
  const std::vector<std::string> folders = corpusFolders(root);
  if (folders.empty()) registerTest(root, noCorpusAt(root), "");
  for (const std::string& folder : folders) registerTest(root, folder, folder);
  return true;
}();

}  // namespace
}  // namespace tolven::e2e
