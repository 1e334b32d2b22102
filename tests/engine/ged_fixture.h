// A session with a fixture file opened in slot 0, as the engine tests need it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/slot.h"
#include "shell/scripted_platform.h"
#include "shell/session.h"
#include "testutil/temp_dir.h"

namespace tolven::testutil {

class GedFixture : public ::testing::Test {
 protected:
  /// Writes `bytes` to FAMILY.GED, opens it in slot 0 and obtains the slot's cells.
  GedFileSlot& open(std::string_view bytes) {
    GedFileSlot& slot = session.slot(0);
    EXPECT_TRUE(slot.stream.open(dir.write("family.ged", bytes)));
    slot.displayName = "FAMILY.GED";
    allocateRecordBuffer(slot);
    return slot;
  }

  /// Runs `body`, which must end the program, and gives the exit code (-1 when it did not).
  template <typename Body>
  static int exitCodeOf(Body body) {
    try {
      body();
    } catch (const ProgramExit& exit) {
      return exit.code;
    }
    return -1;
  }

  /// The lines of the loaded record: the cells up to the first empty one.
  static std::vector<std::string> recordLines(const GedFileSlot& slot) {
    std::vector<std::string> lines;
    for (std::size_t k = 0; !slot.cells.at(k).empty(); ++k) lines.emplace_back(slot.cells.at(k));
    return lines;
  }

  /// Sets the first new numbers and the lists of skipped numbers of the comparison.
  void setNumbering(RecordNumber firstIndividual, RecordNumber firstFamily,
                    std::vector<RecordNumber> missingIndividuals = {},
                    std::vector<RecordNumber> missingFamilies = {}) {
    session.numbering.firstNewIndividual = firstIndividual;
    session.numbering.firstNewFamily = firstFamily;
    session.numbering.missingIndividuals = std::move(missingIndividuals);
    session.numbering.missingFamilies = std::move(missingFamilies);
  }

  TempDir dir;
  ScriptedPlatform platform;
  Session session{platform};
};

}  // namespace tolven::testutil
