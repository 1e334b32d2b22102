// A signal that ends the real program while a command writes its output files: the files are
// removed, so that none that was cut short is left looking complete; an earlier file of the
// same name was emptied when the command began, so it is gone as well. The inputs stay as they
// were.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

// A name of letters only for `k` (digits in a name would be findings of V).
std::string lettersOf(int k) {
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('a' + k % 26));
    k /= 26;
  } while (k != 0);
  return text;
}

// A file that takes a good while to copy or check: many individuals, each with a family of
// its own. Written once and linked into each test's directory as big.ged; returns its size.
std::uintmax_t linkLargeFile(const TempDir& dir) {
  static const TempDir shared;
  static const std::string path = [] {
    constexpr int kIndividuals = 400000;
    std::string ged = "0 HEAD\n1 CHAR ANSEL\n";
    ged.reserve(static_cast<std::size_t>(kIndividuals) * 170);
    for (int k = 1; k <= kIndividuals; ++k) {
      const std::string n = std::to_string(k);
      ged.append("0 @I").append(n).append("@ INDI\n1 NAME Person ").append(lettersOf(k));
      ged.append(" /Family/\n1 SEX M\n1 BIRT\n2 DATE 12 JAN 1850\n2 PLAC Salem, MA\n1 FAMS @F");
      ged.append(n).append("@\n");
    }
    for (int k = 1; k <= kIndividuals; ++k) {
      const std::string n = std::to_string(k);
      ged.append("0 @F").append(n).append("@ FAM\n1 HUSB @I").append(n).append("@\n");
      ged.append("1 MARR\n2 DATE 1875\n");
    }
    return shared.write("big.ged", ged.append("0 TRLR\n"));
  }();
  std::filesystem::create_hard_link(path, dir.pathOf("big.ged"));
  return std::filesystem::file_size(path);
}

// The size of `name` in `dir`, 0 when it is missing.
std::uintmax_t sizeOf(const TempDir& dir, const char* name) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(dir.pathOf(name), error);
  return error ? 0 : size;
}

TEST(SignalTest, OutputsCutShortByASignalAreRemoved) {
  const std::string small =
      "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 FAMS @F1@\n0 @F1@ FAM\n1 WIFE @I1@\n0 TRLR\n";
  struct Case {
    const char* name;
    std::string typed;  // the paths, then the command and its answers; the input ends there
    std::vector<const char*> outputs;
    int sig;
    // The output being written is well under way: a first full buffer has reached the file, or
    // the screen shows the named stage.
    const char* growing;
    const char* stage;
  };
  const Case cases[] = {
      {"T, SIGTERM", "big\n\nT\n1\nN\n", {"tlv.ged"}, SIGTERM, "tlv.ged", nullptr},
      {"T, SIGHUP", "big\n\nT\n1\nN\n", {"tlv.ged"}, SIGHUP, "tlv.ged", nullptr},
      // With no terminal, Ctrl-C ends the program.
      {"T, SIGINT", "big\n\nT\n1\nN\n", {"tlv.ged"}, SIGINT, "tlv.ged", nullptr},
      // Nearly every record of the newest file is new: "tlv.ged" grows through the comparison.
      {"C, SIGTERM", "big\nsmall\nC\n1\nN\n", {"tlv.mm", "tlv.ged"}, SIGTERM, "tlv.ged", nullptr},
      // The date checks passed by: "tlv.err" holds its head, and waits for the branches.
      {"V, SIGTERM",
       "big\n\nV\nN\n",
       {"tlv.err"},
       SIGTERM,
       nullptr,
       "Checking the tree for free floating branches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("tolven.txt", "manual\n");
    dir.write("small.ged", small);
    const std::uintmax_t bigSize = linkLargeFile(dir);
    for (const char* output : c.outputs) dir.write(output, "an earlier output\n");
    const SignalWhen when{c.sig, [&](const std::string& screen) {
                            return c.growing != nullptr ? sizeOf(dir, c.growing) >= 65536
                                                        : screen.find(c.stage) != std::string::npos;
                          }};
    const RunResult result = runTolvenSignalled(dir, c.typed, when);
    ASSERT_EQ(result.exitCode, 128 + c.sig) << "the command ended before the signal came";
    for (const char* output : c.outputs) EXPECT_FALSE(dir.exists(output)) << output;
    EXPECT_EQ(dir.read("small.ged"), small);
    EXPECT_EQ(sizeOf(dir, "big.ged"), bigSize);
  }
}

}  // namespace
}  // namespace tolven::e2e
