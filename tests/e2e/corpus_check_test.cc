// The corpus check as ctest runs it: the corpus that TOLVEN_CORPUS names when ctest runs
// decides its tests, one per corpus folder, and where there is no corpus it is one skipped
// test that says so. ctest runs on a copy of the build's test file in a scratch folder, so
// that its logs stay out of the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

const char* const kGedcom =
    "0 HEAD\n"
    "0 @I1@ INDI\n"
    "1 NAME Ann /Jones/\n"
    "0 TRLR\n";

struct CtestRun {
  std::vector<std::pair<std::string, std::string>> tests;  // (name, outcome), sorted
  std::string output;  // with gtest's skip mark spelt otherwise (see below)
  int exitCode;
};

// Runs `ctest -V -L corpus` with TOLVEN_CORPUS=`corpus`.
CtestRun runCorpusCheck(const TempDir& dir, const std::string& corpus) {
  const std::string work = dir.makeDir("ctest");
  std::filesystem::copy_file(std::string(TOLVEN_BUILD_DIR) + "/CTestTestfile.cmake",
                             work + "/CTestTestfile.cmake",
                             std::filesystem::copy_options::overwrite_existing);
  const RunResult run = runCommand({TOLVEN_CTEST, "-V", "-L", "corpus"}, work, "",
                                   {"TOLVEN_CORPUS=" + corpus}, 120000);
  // ctest takes a test whose output holds gtest's skip mark for skipped: the output shown
  // with a failure must not hold it.
  std::string output =
      std::regex_replace(run.output, std::regex(R"(\[  SKIPPED \])"), "[ skipped ]");
  CtestRun result{{}, output, run.exitCode};
  const std::regex line(R"(Test +#[0-9]+: (.*?) \.+ *\**([A-Za-z]+))");
  for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it) {
    result.tests.emplace_back((*it)[1], (*it)[2]);
  }
  std::sort(result.tests.begin(), result.tests.end());
  return result;
}

TEST(CorpusCheckTest, RunsTheCorpusNamedWhenCtestRuns) {
  TempDir dir;
  dir.write("corpus/a-b/one.ged", kGedcom);
  dir.write("corpus/two.ged", kGedcom);
  const CtestRun run = runCorpusCheck(dir, dir.pathOf("corpus"));
  const std::vector<std::pair<std::string, std::string>> expected = {{"CorpusTest.a_b", "Passed"},
                                                                     {"CorpusTest.top", "Passed"}};
  EXPECT_EQ(run.tests, expected) << run.output;
  EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(CorpusCheckTest, NoCorpusIsOneSkippedTestThatSaysSo) {
  TempDir dir;
  dir.write("empty-corpus/MANIFEST.md", "No files yet.\n");
  for (const std::string& corpus : {dir.pathOf("no-corpus"), dir.pathOf("empty-corpus")}) {
    SCOPED_TRACE(corpus);
    const CtestRun run = runCorpusCheck(dir, corpus);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CorpusTest.no corpus at " + corpus, "Skipped"}};
    EXPECT_EQ(run.tests, expected) << run.output;
    EXPECT_NE(run.output.find("no corpus at " + corpus + " (no file to check there)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
  }
}

}  // namespace
}  // namespace tolven::e2e
