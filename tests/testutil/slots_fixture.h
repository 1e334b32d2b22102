// Slots opened on fixture text, as the engine and command tests need them: the three slots,
// a scripted console and what the commands keep between runs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_exit.h"
#include "compare/new_numbering.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "output/styled_writer.h"
#include "testutil/scripted_console.h"
#include "testutil/temp_dir.h"

namespace tolven::testutil {

class SlotsFixture : public ::testing::Test {
 protected:
  GedFileSlot& slot(int k) { return slots[static_cast<std::size_t>(k)]; }

  /// Writes `bytes` to a file and opens it in slot 0 (as FAMILY.GED) or slot 1 (as OLD.GED).
  /// The file is not rewound.
  GedFileSlot& open(std::string_view bytes, int slotIndex = 0) {
    GedFileSlot& s = slot(slotIndex);
    const char* file = slotIndex == 0 ? "family.ged" : "old.ged";
    EXPECT_TRUE(s.open(dir.write(file, bytes)));
    s.displayName = slotIndex == 0 ? "FAMILY.GED" : "OLD.GED";
    return s;
  }

  /// Opens `bytes` in the slot and rewinds it, as every command does first.
  GedFileSlot& openRewound(std::string_view bytes, int slotIndex = 0) {
    GedFileSlot& s = open(bytes, slotIndex);
    rewind(s);
    return s;
  }

  /// Opens `bytes` in the slot and loads its records up to the one named `id`.
  GedFileSlot& loadNamed(std::string_view bytes, std::string_view id, int slotIndex = 0) {
    GedFileSlot& s = openRewound(bytes, slotIndex);
    while (!load(s) && s.record().id() != id) {
    }
    EXPECT_EQ(s.record().id(), id);
    return s;
  }

  bool load(GedFileSlot& s) { return loadRecord(console, s, noteLinesRead); }
  void rewind(GedFileSlot& s) { rewindSlot(console, s); }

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

  /// The lines of the loaded record.
  static std::vector<std::string> recordLines(const GedFileSlot& s) {
    std::vector<std::string> lines;
    const Record& record = s.record();
    for (std::size_t k = 0; k < record.lineCount(); ++k) lines.emplace_back(record.line(k));
    return lines;
  }

  /// Sets the first new numbers and the lists of skipped numbers of the comparison.
  void setNumbering(RecordNumber firstIndividual, RecordNumber firstFamily,
                    std::vector<RecordNumber> missingIndividuals = {},
                    std::vector<RecordNumber> missingFamilies = {}) {
    numbering.firstNewIndividual = firstIndividual;
    numbering.firstNewFamily = firstFamily;
    numbering.missingIndividuals = std::move(missingIndividuals);
    numbering.missingFamilies = std::move(missingFamilies);
  }

  TempDir dir;
  ScriptedConsole console;
  std::array<GedFileSlot, 3> slots;
  bool noteLinesRead = true;
  NewNumbering numbering;
  DestinationStyle style = kNoStyle;
  bool ignoreRefnLines = false;
};

}  // namespace tolven::testutil
