// The real program against unlucky and hostile files: outputs that are inputs under another
// name, FIFOs and sockets where an output should go, an output that cannot be created beside
// one that can, read errors in the middle of a file, a byte order mark and doubled CRs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

namespace fs = std::filesystem;

// File 2: John and Mary with their family. File 1 adds Eva, a new individual.
const std::string kOld = gedFile({
    record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@"}),
    record({"0 @I2@ INDI", "1 NAME Mary /Jones/", "1 SEX F", "1 FAMS @F1@"}),
    record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"}),
});
// Differs from file 2 in one record: Eva as I3. A comparison therefore has a single new individual
// to write, and the cases can spell out every byte expected in tlv.ged.
const std::string kNew = gedFile({
    record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@"}),
    record({"0 @I2@ INDI", "1 NAME Mary /Jones/", "1 SEX F", "1 FAMS @F1@"}),
    record({"0 @I3@ INDI", "1 NAME Eva /Smith/", "1 SEX F"}),
    record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"}),
});

// Stands in tlv.mm before some runs. Those cases also list tlv.mm among the unchanged files, so a
// program that emptied the report before it found tlv.ged unusable would be caught.
const std::string kFormerReport = "the report of an earlier run\n";

// The whole session: both paths, the commands, and the quit.
std::string onPair(const std::string& commands) {
  // The commands follow the two file names directly and "q" follows the commands directly, so each
  // command has to bring its own line end. onPair("N\n") gives "new.ged\nold.ged\nN\nq\n". Cases
  // that need other file names type the whole session themselves.
  return "new.ged\nold.ged\n" + commands + "q\n";
}

// Put straight before "q\n" or a further command such as "SWIFE\n", so this text has to end with a
// line end of its own.
const std::string kCompare = compareCommand();

// The environment that makes every read of `file` (in the program's directory) fail from the
// byte where `fromText` first stands in `bytes` on.
std::vector<std::string> failingReads(const std::string& file, const std::string& bytes,
                                      const std::string& fromText) {
  // Null when the variable is not set. The test further down is needed because a std::string must
  // not be made from a null pointer. Options that are already set are kept and the new one is
  // added after a colon.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The macro has to expand to a string literal, because it is joined to the text before it by
  // literal concatenation.
  return {"LD_PRELOAD=" TOLVEN_READ_FAILURE_SHIM, "TOLVEN_TEST_FAIL_FILE=" + file,
          "TOLVEN_TEST_FAIL_AT=" + std::to_string(bytes.find(fromText)),
          // The shim comes before the sanitizer's runtime in the list of libraries.
          std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
}

// Descriptors the cases keep open while the program runs (the reader of a FIFO).
std::vector<int> gHeldOpen;

// Leaves a socket under `name` in the case's directory. The function returns void because the
// ASSERT macros need that. A failed ASSERT leaves only this function, so the caller carries on
// after it.
void makeSocket(const TempDir& dir, const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string path = dir.pathOf(name);
  // Strictly less, to leave room for the terminating zero that the copy below takes along with the
  // path. A long temporary directory fails here instead of overrunning sun_path.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // It is bind that creates the entry in the file system. The entry outlives the descriptor, so
  // the socket can be closed at once and the program still meets it under that name.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// One session and what must hold after it. The cases fill the members by position, so the order
// here matters and new members belong at the end with a default. An explicit {} for a member
// replaces its default: given for `unchanged`, it would mean that no file is checked, not the
// usual two.
struct Case {
  const char* name;
  // Called after both input files are written, so it may also overwrite them, as the byte order
  // mark cases do. With nullptr nothing is arranged.
  std::function<void(const TempDir&)> arrange;  // more files beside new.ged and old.ged
  std::string typed;                            // everything typed
  // Each text is looked for behind the end of the one before it, with anything allowed in between.
  // Texts that must follow each other directly have to be joined into one entry.
  std::vector<std::string> shown;               // what the screen shows, in this order
  std::vector<std::string> notShown = {};
  std::vector<std::string> unchanged = {"new.ged", "old.ged"};  // bytes as they were
  std::vector<std::string> absent = {};                         // files that are not there after
  std::map<std::string, std::string> files = {};                // files with these bytes after
  std::vector<std::string> env = {};
  int exitCode = 0;
  // Empty means that the report is not compared, so an empty report cannot be expected this way.
  std::string report = {};  // when given: "tlv.mm" after its clock line
};

// The numbers 3 and 2 are one past the highest in file 2, I2 and F1. They stand before the error
// because the command finds them before it fails on an output.
const std::string kOpeningReport = numbersFound("3", "2") + "Error opening file TLV.MM\n";
const std::string kOpeningRecords = numbersFound("3", "2") + "Error opening file TLV.GED\n";

// Every case runs in a directory of its own with fresh copies of both files, so no case sees what
// another left behind. The checks are EXPECTs: one run reports all that is wrong with it and the
// remaining cases still run.
TEST(FileSafetyTest, UnluckyAndHostileFiles) {
  const std::string bom = "\xEF\xBB\xBF";
  std::string doubledCrs;
  // Every line feed becomes CR CR LF and other characters are copied, so "1 SEX F\n" turns into "1
  // SEX F\r\r\n".
  for (char c : kNew) doubledCrs += c == '\n' ? std::string("\r\r\n") : std::string(1, c);
  const std::vector<std::string> f1 = {"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"};
  // Has no header, so a byte order mark put in front touches the "0" of the individual's own line.
  // If the mark were taken as part of that line, the only record would be lost.
  const std::string ann = "0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";

  const Case cases[] = {
      // An output file is never one of the working files.
      {"tlv typed as file 1 is tlv.ged",
       [&](const TempDir& d) { d.write("tlv.ged", kNew); },
       "tlv\nold.ged\n" + kCompare + "q\n",
       {kOpeningRecords + kEnterCommand},
       {},
       {"tlv.ged", "old.ged"},
       {"tlv.mm"}},
      {"tlv.mm is a hard link to file 1",
       [](const TempDir& d) { fs::create_hard_link(d.pathOf("new.ged"), d.pathOf("tlv.mm")); },
       onPair(kCompare),
       {kOpeningReport + kEnterCommand},
       {},
       {"new.ged", "old.ged", "tlv.mm"},
       {"tlv.ged"}},
      {"tlv.mm is a symbolic link to file 2",
       [](const TempDir& d) { fs::create_symlink("old.ged", d.pathOf("tlv.mm")); },
       onPair(kCompare),
       {kOpeningReport + kEnterCommand},
       {},
       {"new.ged", "old.ged"},
       {"tlv.ged"}},
      {"tlv.mm of N is a symbolic link to file 1",
       [](const TempDir& d) { fs::create_symlink(d.pathOf("new.ged"), d.pathOf("tlv.mm")); },
       onPair("N\n"),
       {"\nCompare by reference number\nError opening file TLV.MM\n" + kEnterCommand}},
      {"tlv.ged is a hard link to file 2",
       [&](const TempDir& d) {
         d.write("tlv.mm", kFormerReport);
         // A hard link is a second name for the same file and there is no link to follow, so
         // comparing paths cannot reveal it. Emptying tlv.ged would empty old.ged.
         fs::create_hard_link(d.pathOf("old.ged"), d.pathOf("tlv.ged"));
       },
       onPair(kCompare),
       {kOpeningRecords + kEnterCommand},
       {},
       {"new.ged", "old.ged", "tlv.mm"}},

      // Outputs that are not regular files.
      {"tlv.mm is a FIFO that nobody reads",
       [](const TempDir& d) { ASSERT_EQ(::mkfifo(d.pathOf("tlv.mm").c_str(), 0600), 0); },
       onPair(kCompare),
       {kOpeningReport + kEnterCommand},
       {},
       {"new.ged", "old.ged"},
       {"tlv.ged"}},
      {"tlv.mm is a FIFO with a reader",
       [](const TempDir& d) {
         // Unlike the FIFO that nobody reads, where a plain open for writing would wait forever,
         // this one can be opened for writing at once. The program has to refuse it for its kind,
         // not because opening fails.
         ASSERT_EQ(::mkfifo(d.pathOf("tlv.mm").c_str(), 0600), 0);
         // O_NONBLOCK lets the open return although there is no writer yet; without it the test
         // would hang here. The descriptor stays open until after the last case, so anything
         // written to the FIFO could still be read then.
         gHeldOpen.push_back(::open(d.pathOf("tlv.mm").c_str(), O_RDONLY | O_NONBLOCK));
         ASSERT_GE(gHeldOpen.back(), 0);
       },
       onPair(kCompare),
       {kOpeningReport + kEnterCommand},
       {},
       {"new.ged", "old.ged"},
       {"tlv.ged"}},
      {"tlv.ged is a socket",
       [&](const TempDir& d) {
         d.write("tlv.mm", kFormerReport);
         makeSocket(d, "tlv.ged");
       },
       onPair(kCompare),
       {kOpeningRecords + kEnterCommand},
       {},
       {"new.ged", "old.ged", "tlv.mm"}},
      {"both outputs go to the null device",
       [](const TempDir& d) {
         // The null device is no regular file either, but here the comparison must run to its
         // normal end, so a rule that accepts regular files alone would fail this case.
         fs::create_symlink("/dev/null", d.pathOf("tlv.mm"));
         fs::create_symlink("/dev/null", d.pathOf("tlv.ged"));
       },
       onPair(kCompare),
       {compareScreen("3", "2") + kEnterCommand}},

      // Two outputs: neither is emptied while the other cannot be created.
      {"tlv.ged is a directory beside a former tlv.mm",
       [&](const TempDir& d) {
         d.write("tlv.mm", kFormerReport);
         // A directory cannot be opened for writing, so tlv.ged fails while tlv.mm by itself could
         // be written. The next case does the same without a former report and expects that no
         // tlv.mm is left over.
         d.makeDir("tlv.ged");
       },
       onPair(kCompare),
       {kOpeningRecords + kEnterCommand},
       {},
       {"new.ged", "old.ged", "tlv.mm"}},
      {"tlv.ged is a directory and there was no tlv.mm",
       [](const TempDir& d) { d.makeDir("tlv.ged"); },
       onPair(kCompare),
       {kOpeningRecords + kEnterCommand},
       {},
       {"new.ged", "old.ged"},
       {"tlv.mm"}},

      // Read errors end the command without a claim of success.
      {"read error in file 1 during the comparison",
       nullptr,
       onPair(kCompare),
       {numbersFound("3", "2") + "   Starting the comparison\nError reading file NEW.GED\n" +
        kEnterCommand},
       {"Comparison complete"},
       {"new.ged", "old.ged"},
       {},
       {{"tlv.ged", kGedHead + "0 TRLR\n"}},
       failingReads("new.ged", kNew, "0 @I2@")},
      {"read error in file 2 while the new numbers are found",
       nullptr,
       onPair(kCompare),
       {kFindingNumbers + "Error reading file OLD.GED\n" + kEnterCommand},
       {"New individuals start at"},
       {"new.ged", "old.ged"},
       {"tlv.mm", "tlv.ged"},
       {},
       failingReads("old.ged", kOld, "0 @I2@")},
      {"read error during a search",
       nullptr,
       onPair("SNOSUCHTEXT\n"),
       {"\nError reading file NEW.GED\n" + kEnterCommand},
       {"not found", "End of File"},
       {"new.ged", "old.ged"},
       {},
       {},
       failingReads("new.ged", kNew, "0 @I2@")},
      {"read error in file 2 during the compare by reference number",
       nullptr,
       onPair("N\n"),
       {"Error reading file OLD.GED\n", "No reference number\n" + kEnterCommand},
       {"Unexpected End-of-File", "We found the EOF", "reference numbers missing",
        "Differences are listed"},
       {"new.ged", "old.ged"},
       {},
       {},
       failingReads("old.ged", kOld, "0 @I2@")},
      {"read error during a translation: the unfinished file is removed",
       nullptr,
       onPair("T\n1\nN\n"),
       {"Error reading file NEW.GED\n" + kEnterCommand},
       {"Output is in file"},
       {"new.ged", "old.ged"},
       {"tlv.ged"},
       {},
       failingReads("new.ged", kNew, "0 @I2@")},
      {"read error during a listing",
       nullptr,
       onPair("L\n1\n"),
       {"Error reading file NEW.GED\n" + kEnterCommand},
       {"Output is in file", "We found the EOF"},
       {"new.ged", "old.ged"},
       {},
       {},
       failingReads("new.ged", kNew, "0 @I2@")},
      {"read error during the surname list: an earlier tlv.rsl is kept",
       [](const TempDir& d) { d.write("tlv.rsl", "an earlier submission\n"); },
       onPair("R\nAnn Lee\nMain Street 1\nBoston, MA\n555\nann\n"),
       {"Error reading file NEW.GED\n" + kEnterCommand},
       {"Output is in file"},
       {"new.ged", "old.ged", "tlv.rsl"},
       {},
       {},
       failingReads("new.ged", kNew, "0 @I2@")},
      {"read error while an individual is looked for",
       nullptr,
       onPair("I3\n"),
       {"Error reading file NEW.GED\n" + kEnterCommand},
       {"not found"},
       {"new.ged", "old.ged"},
       {},
       {},
       failingReads("new.ged", kNew, "0 @I2@")},
      {"read error while a family is looked for",
       nullptr,
       onPair("F1\n"),
       {"Error reading file NEW.GED\n" + kEnterCommand},
       {"not found", "HUSB"},
       {"new.ged", "old.ged"},
       {},
       {},
       failingReads("new.ged", kNew, "0 @I2@")},
      {"read error during a verification",
       nullptr,
       onPair("V\nY\n"),
       {"\nLoading Marriage dates from NEW.GED\nError reading file NEW.GED\n" + kEnterCommand},
       {"We found the EOF", "Pass 1", "Screen information is saved"},
       {"new.ged", "old.ged"},
       {},
       {},
       failingReads("new.ged", kNew, "0 @I2@")},
      {"read error before the first individual",
       nullptr,
       onPair(""),
       {kAskNewest + "Error reading file NEW.GED\n"},
       {kAskOldest, "not a GEDCOM file"},
       {"new.ged", "old.ged"},
       {},
       {},
       failingReads("new.ged", kNew, "CHAR"),
       1},

      // A byte order mark, and CR CR LF line ends.
      {"a byte order mark right before the only individual",
       [&](const TempDir& d) { d.write("new.ged", bom + ann); },
       "new.ged\n\nSAnn\nn\nq\n",
       {"\n" + recordScreen({"0 @I1@ INDI", "1 NAME Ann /Lee/"}, "NEW.GED") + kSearchAgain}},
      {"a byte order mark right before the first individual of file 1",
       [&](const TempDir& d) { d.write("new.ged", bom + kNew.substr(kNew.find("0 @I1@"))); },
       onPair(kCompare),
       {compareScreen("3", "2") + kEnterCommand},
       {},
       {"new.ged", "old.ged"},
       {},
       // A file without a header gets a plain one, UTF-8 as its bytes are.
       {{"tlv.ged",
         "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR UTF-8\n"
         "0 @I3@ INDI\n1 NAME Eva /Smith/\n1 SEX F\n0 TRLR\n"}},
       {},
       0,
       reportHead("3", "2")},
      {"CR CR LF line ends",
       [&](const TempDir& d) { d.write("new.ged", doubledCrs); },
       onPair(kCompare + "SWIFE\nn\n"),
       {compareScreen("3", "2") + kEnterCommand, "\n" + recordScreen(f1, "NEW.GED") + kSearchAgain},
       {"Unexpected Null line"},
       {"new.ged", "old.ged"},
       {},
       {{"tlv.ged", kGedHead + "0 @I3@ INDI\n1 NAME Eva /Smith/\n1 SEX F\n0 TRLR\n"}}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("tolven.txt", "manual\n");
    dir.write("new.ged", kNew);
    dir.write("old.ged", kOld);
    // An empty std::function counts as false, and calling one would throw. This is how the cases
    // with nullptr are passed over.
    if (c.arrange) c.arrange(dir);
    const WatchedRun watched = runWatched(dir, c.typed, c.env, 20000);
    const std::string& output = watched.run.output;
    EXPECT_FALSE(watched.run.timedOut);
    // Most errors only end the command, after which "q" leaves with 0. The read error before the
    // first individual ends the program itself, and that case expects 1.
    EXPECT_EQ(watched.run.exitCode, c.exitCode) << output;

    std::size_t from = 0;
    for (const std::string& text : c.shown) {
      const std::size_t at = output.find(text, from);
      EXPECT_NE(at, std::string::npos) << "missing, in order: " << ::testing::PrintToString(text)
                                       << "\nin: " << ::testing::PrintToString(output);
      // Moves on only after a match. A missing text is reported by itself and the texts after it
      // are still looked for from the last place found.
      if (at != std::string::npos) from = at + text.size();
    }
    for (const std::string& text : c.notShown) {
      // Searches the whole output, not just the part after the last match, so a forbidden text
      // fails the case wherever it appears.
      EXPECT_EQ(output.find(text), std::string::npos) << text << "\nin: " << output;
    }
    EXPECT_TRUE(watched.leftAlone(c.unchanged))
        << "changed: " << ::testing::PrintToString(watched.changed);
    for (const std::string& name : c.absent) EXPECT_FALSE(dir.exists(name)) << name;
    // Compares the complete contents, so extra records or a missing trailer fail as well.
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(dir.read(name), bytes) << name;
    if (!c.report.empty()) {
      EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), c.report);
    }
  }

  // Nothing reached the FIFO that had a reader.
  for (int fd : gHeldOpen) {
    char byte = 0;
    // With no writer left, read gives 0 for an empty FIFO, and it gives -1 if nothing can be read
    // yet. A result of 1 would mean that the program had written to it. This works after the case
    // is over because the open descriptor keeps the FIFO and its data.
    EXPECT_LE(::read(fd, &byte, 1), 0);
    ::close(fd);
  }
}

}  // namespace
}  // namespace tolven::e2e
