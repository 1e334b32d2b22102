// The commands as a user types them: one row per way of running a command, with every answer
// that its questions take. The corpus check runs each row on every file of the shared corpus,
// and the fuzz target runs a row chosen by its input; a new command joins both by adding its
// rows here.
#pragma once

#include <string>
#include <vector>

namespace tolven::testutil {

/// What the run opens as file 2.
enum class SecondFile {
  kSame,   ///< file 1 again: Enter at the second path prompt
  kCopy,   ///< a copy of file 1 under another name
  kOther,  ///< a different file
  /// a copy of file 1 under another name, and a third copy beside them, "c.ged": the copy
  /// sent out that the merge asks for
  kCopyAndBase,
};

struct CommandScript {
  const char* name;
  SecondFile second;
  /// The lines typed from the first command prompt on: the command and its answers. When
  /// they run out the program ends, as it does at the end of any typed input.
  std::vector<std::string> lines;
};

/// Every row, in a fixed order (the fuzz target picks rows by their index).
inline const std::vector<CommandScript>& commandScripts() {
  static const std::vector<CommandScript> rows = {
      // A string that every individual holds, then the next records and the next matches;
      // the "+" and "y" answers also go on through the pages of a long record.
      {"S", SecondFile::kSame, {"SNAME", "+", "+", "y", "+", "y", "+", "n"}},
      {"2S", SecondFile::kOther, {"2S@", "y", "+", "y", "sINDI", "+", "y", "n"}},
      {"C-copy", SecondFile::kCopy, {"C", "1", "N"}},
      {"C-other", SecondFile::kOther, {"C", "2", "Y"}},
      {"C-typed", SecondFile::kOther, {"C1", "1", "N", "I5", "F3"}},
      {"N-copy", SecondFile::kCopy, {"N"}},
      {"N-other", SecondFile::kOther, {"N"}},
      {"!-S-C", SecondFile::kOther, {"!", "SNOTE", "+", "n", "C", "1", "Y"}},
      {"L1", SecondFile::kSame, {"L", "1"}},
      {"L2", SecondFile::kSame, {"L", "2"}},
      {"L3", SecondFile::kSame, {"L", "3"}},
      {"L4", SecondFile::kSame, {"L", "4"}},
      {"!-L2-L3", SecondFile::kSame, {"!", "L", "2", "3", "L", "4"}},
      {"V-Y", SecondFile::kSame, {"V", "Y"}},
      {"V-N", SecondFile::kSame, {"V", "N"}},
      {"I", SecondFile::kSame, {"I1", "I2*", "I10", "2I3"}},
      {"F", SecondFile::kSame, {"F1", "F2*", "F10", "2F3"}},
      // T in each style (3 rewrites nothing), keeping, making, overwriting and erasing the
      // reference numbers.
      {"T1", SecondFile::kSame, {"T", "1", "N"}},
      {"T2-new", SecondFile::kSame, {"T", "2", "Y", "KPL", "Y"}},
      {"T3-erase", SecondFile::kSame, {"T", "3", "Y", " "}},
      {"T1-keep", SecondFile::kSame, {"T", "1", "Y", "ab-zz0z", "N"}},
      {"R",
       SecondFile::kSame,
       {"R", "Ann Lee", "1 Main St", "Boston, MA 02101", "555-1234", "annlee"}},
      // M with the two copies and the base all alike, in PAF style and in none.
      {"M-copies", SecondFile::kCopyAndBase, {"M", "c.ged", "1", "N", "M", "c.ged", "3", "Y"}},
  };
  return rows;
}

}  // namespace tolven::testutil
