// Typed answers on piped input: "~" at the path prompts stands for the home directory when the
// path as typed is not there, and the line editor's keys and history play no part.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"

namespace tolven::e2e {
namespace {

const std::string kAtHome = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Home/\n0 TRLR\n";
const std::string kHere = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Here/\n0 TRLR\n";

TEST(TypedPathsTest, TildeStandsForTheHomeDirectoryWhenThePathIsNotThere) {
  struct Case {
    const char* what;
    std::string answers;
    bool withHome;       // HOME names the scratch home directory
    bool literalTilde;   // the working directory holds a directory named "~"
    std::string expect;  // a piece of the output
  };
  const Case cases[] = {
      {"~/name, matched in any case", "~/FAMILY\n\nSAnn\nn\nq\n", true, false, "Ann /Home/"},
      {"~\\name", "~\\family.ged\n\nSAnn\nn\nq\n", true, false, "Ann /Home/"},
      {"a file that is not there, named as typed", "~/nosuch\nq\n", true, false,
       "Error opening file ~/NOSUCH.GED\n" + kAskNewest},
      {"a directory ~ that is there wins", "~/family\n\nSAnn\nn\nq\n", true, true, "Ann /Here/"},
      {"no home directory", "~/family\nq\n", false, false,
       "Error opening file ~/FAMILY.GED\n" + kAskNewest},
      {"~name is no home directory", "~family\nq\n", true, false,
       "Error opening file ~FAMILY.GED\n" + kAskNewest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TempDir home;
    dir.write("tolven.txt", "manual\n");
    home.write("family.ged", kAtHome);
    home.write("familyx.ged", kAtHome);
    if (c.literalTilde) dir.write("~/family.ged", kHere);
    std::vector<std::string> env;
    if (c.withHome) env.push_back("HOME=" + home.path());
    const RunResult result = runTolven(dir, c.answers, env);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find(c.expect), std::string::npos) << result.output;
  }
}

TEST(TypedPathsTest, PipedInputIsReadAsItComesWithoutHistory) {
  TempDir dir;
  TempDir state;
  dir.write("tolven.txt", "manual\n");
  dir.write("family.ged", kAtHome);
  // The bytes of an arrow key and a Tab stay in the line, as they always did.
  const RunResult result = runTolven(dir, "family\n\n\x1b[A\nSAnn\t\nq\n",
                                     {"XDG_STATE_HOME=" + state.path(), "HOME=" + state.path()});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find(kCommandList + kEnterCommand + kDuh), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Ann\t - not found"), std::string::npos) << result.output;
  EXPECT_TRUE(std::filesystem::is_empty(state.path()));
}

}  // namespace
}  // namespace tolven::e2e
