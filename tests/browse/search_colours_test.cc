// The colours of the search display: the lines that hold the string in yellow, the others in
// light grey, the file's name in light green beside the level-0 line.
#include <gtest/gtest.h>

#include "browse/search.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

class SearchColoursTest : public testutil::SlotsFixture {};

TEST_F(SearchColoursTest, MatchingLinesYellowOthersGreyFileNameGreen) {
  GedFileSlot& file =
      openRewound("0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n1 NOTE Lee of Leeds\n0 TRLR\n");
  console.typeLine("n");
  searchCommand(console, file, "Lee", true);
  EXPECT_EQ(console.transcript(),
            "\n"
            "0 @I1@ INDI                              {10}FAMILY.GED\n\r"
            "{14}1 NAME Ann /Lee/\n\r"
            "{7}1 SEX F\n\r"
            "{14}1 NOTE Lee of Leeds\n\r"
            "\n\r"
            "{7}Search again? (y/+/s/n/?): ");
}

}  // namespace
}  // namespace tolven
