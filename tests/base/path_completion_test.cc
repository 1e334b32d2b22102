// Completion of typed paths: the matches in any case, only directories and GEDCOM files, as
// far as several matches agree, and "~" for the home directory.
#include "base/path_completion.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tolven {
namespace {

using testutil::TempDir;

TEST(PathCompletionTest, CompletesFromTheEntriesOfTheTypedDirectory) {
  TempDir dir;
  dir.write("Family.ged", "");
  dir.write("family-old.GED", "");
  dir.write("family.gedcom", "");
  dir.write("notes.txt", "");
  dir.write("Export.ged", "");
  dir.write(".hidden.ged", "");
  dir.write("sub/inner.ged", "");
  dir.write("Sub2/other.ged", "");
  dir.write("bad\x1bname.ged", "");
  const std::string d = dir.path() + "/";
  struct Case {
    std::string typed;
    std::string text;
    std::vector<std::string> choices;
  };
  const Case cases[] = {
      // One match: completed whole, in the case of its name.
      {d + "ex", d + "Export.ged", {}},
      {d + "EXPORT.GED", d + "Export.ged", {}},
      // Several: as far as they agree (in any case), the typed part kept as typed.
      {d + "fa", d + "family", {"family-old.GED", "Family.ged", "family.gedcom"}},
      {d + "family.", d + "family.ged", {"Family.ged", "family.gedcom"}},
      // A text file is not offered, a directory is, with its "/".
      {d + "no", d + "no", {}},
      {d + "su", d + "sub", {"sub/", "Sub2/"}},
      {d + "sub/", d + "sub/inner.ged", {}},
      // The directories typed are found in any case, and kept as typed.
      {d + "SUB/in", d + "SUB/inner.ged", {}},
      {d + "SUB\\in", d + "SUB\\inner.ged", {}},
      // Hidden entries only when asked for; nothing under a directory that is not there.
      {d + ".h", d + ".hidden.ged", {}},
      {d + "nosuch/f", d + "nosuch/f", {}},
      {d + "b", d + "b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Completion completion = completePath(c.typed);
    EXPECT_EQ(completion.text, c.text);
    EXPECT_EQ(completion.choices, c.choices);
  }
}

TEST(PathCompletionTest, TildeStandsForTheHomeDirectory) {
  TempDir home;
  home.write("Stammbaum.ged", "");
  const char* saved = std::getenv("HOME");
  const std::optional<std::string> savedHome =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("HOME", home.path().c_str(), 1);
  EXPECT_EQ(completePath("~/st").text, "~/Stammbaum.ged");
  EXPECT_EQ(completePath("~\\st").text, "~\\Stammbaum.ged");
  EXPECT_EQ(completePath("~").text, "~/");
  ::unsetenv("HOME");
  EXPECT_EQ(completePath("~/st").text, "~/st");
  if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
}

}  // namespace
}  // namespace tolven
