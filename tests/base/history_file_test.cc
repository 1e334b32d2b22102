// The command history file: where it is kept, its last 500 lines, and files that cannot be
// read or written left alone without a word.
#include "base/history_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tolven {
namespace {

using testutil::TempDir;

// Sets environment variables for one test and puts the old values back afterwards.
class Environment {
 public:
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void set(const std::string& name, const char* value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name.c_str(), value, 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HistoryFileTest, IsKeptInTheStateDirectoryUnlessSwitchedOff) {
  struct Case {
    const char* what;
    const char* state;
    const char* home;
    const char* setting;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"XDG_STATE_HOME", "/s", "/h", nullptr, "/s/tolven/history"},
      {"HOME", nullptr, "/h", nullptr, "/h/.local/state/tolven/history"},
      {"an empty XDG_STATE_HOME", "", "/h", nullptr, "/h/.local/state/tolven/history"},
      {"a relative XDG_STATE_HOME", "state", "/h", nullptr, "/h/.local/state/tolven/history"},
      {"neither", nullptr, nullptr, nullptr, std::nullopt},
      {"off", "/s", "/h", "off", std::nullopt},
      {"OFF", "/s", "/h", "OFF", std::nullopt},
      {"on", "/s", "/h", "on", "/s/tolven/history"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env;
    env.set("XDG_STATE_HOME", c.state);
    env.set("HOME", c.home);
    env.set("TOLVEN_HISTORY", c.setting);
    EXPECT_EQ(historyFilePath(), c.path);
  }
}

TEST(HistoryFileTest, KeepsTheLastLinesAndCreatesItsDirectoriesForTheUserAlone) {
  TempDir dir;
  const std::string path = dir.pathOf("state/tolven/history");
  EXPECT_TRUE(readHistoryFile(path).empty());
  appendToHistoryFile(path, "I123");
  appendToHistoryFile(path, "I124");
  EXPECT_EQ(dir.read("state/tolven/history"), "I123\nI124\n");
  EXPECT_EQ(readHistoryFile(path), (std::vector<std::string>{"I123", "I124"}));
  struct stat st {};
  ASSERT_EQ(::stat(dir.pathOf("state/tolven").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // 600 lines written by hand, CR LF line ends and control characters among them.
  std::string text;
  for (int k = 1; k <= 600; ++k) text += "S" + std::to_string(k) + (k % 2 ? "\r\n" : "\n");
  text += "\x1b[2Jbad\n\n";
  dir.write("state/tolven/history", text);
  const std::vector<std::string> lines = readHistoryFile(path);
  ASSERT_EQ(lines.size(), kHistoryLines);
  EXPECT_EQ(lines.front(), "S101");
  EXPECT_EQ(lines.back(), "S600");
  appendToHistoryFile(path, "F40");
  const std::vector<std::string> after = readHistoryFile(path);
  ASSERT_EQ(after.size(), kHistoryLines);
  EXPECT_EQ(after.front(), "S102");
  EXPECT_EQ(after.back(), "F40");
  EXPECT_EQ(dir.read("state/tolven/history").find('\r'), std::string::npos);
}

TEST(HistoryFileTest, AFileThatCannotBeUsedIsLeftAlone) {
  TempDir dir;
  // The directory cannot be made: a file stands in its place.
  dir.write("state", "a file\n");
  appendToHistoryFile(dir.pathOf("state/tolven/history"), "I1");
  EXPECT_EQ(dir.read("state"), "a file\n");
  EXPECT_TRUE(readHistoryFile(dir.pathOf("state/tolven/history")).empty());
  // A directory or a FIFO where the file should be: neither read nor replaced.
  dir.makeDir("dir/history");
  appendToHistoryFile(dir.pathOf("dir/history"), "I1");
  struct stat st {};
  ASSERT_EQ(::stat(dir.pathOf("dir/history").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(::mkfifo(dir.pathOf("fifo").c_str(), 0600), 0);
  EXPECT_TRUE(readHistoryFile(dir.pathOf("fifo")).empty());
  appendToHistoryFile(dir.pathOf("fifo"), "I1");
  ASSERT_EQ(::stat(dir.pathOf("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // Nothing else was left behind in the directories.
  EXPECT_FALSE(dir.exists("dir/.history-"));
}

}  // namespace
}  // namespace tolven
