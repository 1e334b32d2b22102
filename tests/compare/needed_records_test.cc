// The pointers that make a record needed: a line's value that is a pointer, under a tag that
// does not lead to an individual or a family, nor carry text.
#include "compare/needed_records.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tolven {
namespace {

TEST(NeededPointerTest, PointersOfLinesThatLeadToOtherRecords) {
  struct Case {
    std::string_view line;
    std::string_view pointer;
  };
  const Case cases[] = {
      {"2 SOUR @S2@", "S2"},
      {"1 NOTE @N5@", "N5"},
      {"1 OBJE @M1@", "M1"},
      {"1 REPO @R150224420@", "R150224420"},
      {"1 _SHAR @X1@", "X1"},
      {"12 SOUR @S2@", "S2"},
      // Links to individuals and families, and text that looks like a pointer.
      {"1 FAMS @F1@", ""},
      {"1 FAMC @F1@", ""},
      {"1 HUSB @I1@", ""},
      {"1 WIFE @I2@", ""},
      {"1 CHIL @I3@", ""},
      {"1 ASSO @I4@", ""},
      {"1 ALIA @I5@", ""},
      {"2 CONT @S2@", ""},
      {"2 CONC @S2@", ""},
      {"2 DATE @#DJULIAN@", ""},
      {"1 NOTE see @S2@", ""},
      {"1 NOTE @S2@ and @S3@", ""},
      {"1 EMAIL a@b", ""},
      {"1 NOTE @@", ""},
      {"2 SOUR", ""},
      {"0 @S2@ SOUR", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(neededPointer(c.line), c.pointer) << c.line;
  }
}

}  // namespace
}  // namespace tolven
