// The head of every "tlv.ged", from C and from T: the header of the file that the records come
// from, with a CHAR line that tells the bytes that follow, and the submitter that it names.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"
#include "support/utf16_text.h"

namespace tolven::e2e {
namespace {

const std::string kRecords = record({"0 @I1@ INDI", "1 NAME Ann /Ek/", "1 FAMS @F1@"}) +
                             record({"0 @F1@ FAM", "1 WIFE @I1@"});
const std::string kBom = "\xEF\xBB\xBF";
const std::string kMinimal = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR ";

// Each file is compared with an identical copy (C: "tlv.ged" holds its head alone) and
// translated (T: its head, then every record).
TEST(OutputHeadTest, TheHeaderOfTheFileWithACharsetThatTellsItsBytes) {
  const std::string ren = record({"0 @I1@ INDI", "1 NAME Ren\xE9 /Ek/", "1 FAMS @F1@"}) +
                          record({"0 @F1@ FAM", "1 WIFE @I1@"});
  struct Case {
    const char* name;
    std::string file;
    std::string head;     // at the top of "tlv.ged"
    std::string records;  // after the head, in T's "tlv.ged"
  };
  const Case cases[] = {
      {"a header with a CHAR line, as it is", "0 HEAD\n1 SOUR X\n1 CHAR ANSEL\n" + kRecords,
       "0 HEAD\n1 SOUR X\n1 CHAR ANSEL\n", kRecords},
      {"a header after an empty line", "\n0 HEAD\n1 CHAR ANSEL\n" + kRecords,
       "0 HEAD\n1 CHAR ANSEL\n", kRecords},
      {"a header without one, as it is", "0 HEAD\n1 SOUR X\n2 VERS 1\n" + kRecords,
       "0 HEAD\n1 SOUR X\n2 VERS 1\n", kRecords},
      {"a byte order mark and no CHAR line: UTF-8 added",
       kBom + "0 HEAD\n1 SOUR X\n2 VERS 1\n" + kRecords,
       "0 HEAD\n1 SOUR X\n2 VERS 1\n1 CHAR UTF-8\n", kRecords},
      {"a byte order mark and a CHAR line", kBom + "0 HEAD\n1 CHAR UTF-8\n1 SOUR X\n" + kRecords,
       "0 HEAD\n1 CHAR UTF-8\n1 SOUR X\n", kRecords},
      {"UTF-16: the CHAR line says UTF-8",
       testutil::utf16Of("0 HEAD\n1 CHAR UNICODE\n1 SOUR X\n" + kRecords, false),
       "0 HEAD\n1 CHAR UTF-8\n1 SOUR X\n", kRecords},
      {"UTF-16 without a CHAR line", testutil::utf16Of("0 HEAD\n1 SOUR X\n" + kRecords, true),
       "0 HEAD\n1 SOUR X\n1 CHAR UTF-8\n", kRecords},
      {"no header, ASCII", kRecords, kMinimal + "UTF-8\n", kRecords},
      {"no header, a byte that is not UTF-8", ren, kMinimal + "ANSI\n", ren},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      TempDir dir;
      runOnPair(dir, c.file, c.file, compareCommand("3"));
      EXPECT_EQ(dir.read("tlv.ged"), c.head + "0 TRLR\n");
    }
    {
      TempDir dir;
      runOnPair(dir, c.file, c.file, "T\n3\nN\n");
      EXPECT_EQ(dir.read("tlv.ged"), c.head + c.records + "0 TRLR\n");
    }
  }
}

// The submitter that the header names follows it, wherever it stands in the file (here after
// the individuals), and is written once; in C file 2 lacks it. The records before the first
// individual come after it in T.
TEST(OutputHeadTest, TheSubmitterFollowsTheHeaderOnce) {
  const std::string head = "0 HEAD\n1 SUBM @U1@\n1 CHAR ASCII\n";
  const std::string submitter = record({"0 @U1@ SUBM", "1 NAME Me"});
  const std::string source = record({"0 @S1@ SOUR", "1 TITL Parish book"});
  const std::string ann = record({"0 @I1@ INDI", "1 NAME Ann /Ek/", "1 FAMS @F1@"});
  const std::string family = record({"0 @F1@ FAM", "1 WIFE @I1@"});
  const std::string newGed = head + source + ann + submitter + family + "0 TRLR\n";
  const std::string oldGed = head + source + ann + family + "0 TRLR\n";
  {
    TempDir dir;
    runOnPair(dir, newGed, oldGed, compareCommand("3"));
    EXPECT_EQ(dir.read("tlv.ged"), head + submitter + "0 TRLR\n");
  }
  {
    TempDir dir;
    runOnPair(dir, newGed, oldGed, "T\n3\nN\n");
    EXPECT_EQ(dir.read("tlv.ged"), head + submitter + source + ann + family + "0 TRLR\n");
  }
}

}  // namespace
}  // namespace tolven::e2e
