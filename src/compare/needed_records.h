// The records that the new records need: the sources, notes, repositories and media (any
// record that is neither an individual nor a family) of file 1 that a record written to
// "tlv.ged" points at. A genealogy program resolves the pointers of a file it imports only
// inside that file: a pointer to a record that only the old database holds becomes an empty
// record there. So the comparison writes such records too, after the others.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/destination_style.h"
#include "engine/record.h"
#include "engine/slot.h"

namespace tolven {

class Console;
class OutputFile;

/// The identifier that a line's value points at ("S2" for "2 SOUR @S2@"), without its "@"
/// signs; empty when the value is no pointer. A level-0 line, a family or member link (FAMS,
/// FAMC, HUSB, WIFE, CHIL), an association or alias (ASSO, ALIA: individuals) and a
/// continuation (CONT, CONC: text) give none.
std::string_view neededPointer(std::string_view line);

/// The pointers met in the records written to "tlv.ged" and what became of them. Memory: an
/// entry for each distinct pointer met and each record of another kind written.
class NeededRecords {
 public:
  void clear();

  /// A record written to "tlv.ged" with the lines `lines` as written: its pointers are noted,
  /// and so is the record, when it is of another kind, as one the destination gets.
  void written(const Record& record, const EditableRecord& lines);
  /// The record `id`, of another kind, is in "tlv.ged" already (the header's submitter).
  void writtenId(std::string_view id);
  /// A record of file 1 that the comparison met at `place` and did not write. One that a
  /// written record points at is needed, and so are the records that it points at in turn.
  void met(const Record& record, const RecordPlace& place) {
    if (pointed_ != 0 && record.kind() == RecordKind::kOther) meet(record, place);
  }

  /// Whether a written record points at a record not yet met.
  bool waiting() const { return pointed_ != 0; }

  /// After the walk: finds the records pointed at that the walk did not meet as needed ones
  /// (a repository that stands before the source that points at it, say) by reading file 1
  /// once more from its start, as often as the records found point at others before them;
  /// then writes every needed record once to `newRecords` in file 1's order, in `style`, and
  /// a line for each to `report`, followed by a line for each pointer to a record that file 1
  /// lacks. A needed record is in file 2 too (the destination then holds it twice, to be
  /// merged there): a record of another kind that file 2 lacks is written by the comparison
  /// itself, as inserted. False after ESC (said) or a read error.
  bool finish(Console& console, Console& loads, GedFileSlot& file1, const GedFileSlot& file2,
              DestinationStyle style, bool noteLinesRead, OutputFile& newRecords,
              OutputFile& report);

  /// What a report says of a needed record: its identifier and title, or that the file the
  /// records come from lacks it (`absent`); `first` for the first of them.
  struct Line {
    std::string_view id;
    std::string_view title;
    bool absent = false;
    bool first = false;
  };
  /// The same, with the report's lines laid out by `say` (a command with a report of its own).
  bool finish(Console& console, Console& loads, GedFileSlot& file1, DestinationStyle style,
              bool noteLinesRead, OutputFile& newRecords,
              const std::function<void(const Line&)>& say);

 private:
  enum class State : std::uint8_t {
    kPointed,    ///< pointed at, not yet found
    kWritten,    ///< written to "tlv.ged" by the comparison itself
    kFound,      ///< needed: written after the other records
    kNotNeeded,  ///< an individual or a family (the comparison's links handle those)
    kAbsent,     ///< file 1 has no record with this identifier
  };
  struct Entry {
    std::string id;
    State state = State::kPointed;
    bool pointedInScan = false;  ///< first pointed at during the current scan of file 1
    RecordPlace place;
  };

  Entry& entry(std::string_view id, bool& added);
  void pointersOf(const Record& record);
  void point(std::string_view id);
  void meet(const Record& record, const RecordPlace& place);
  void settle(Entry& e, State state);
  /// One read of file 1 by the records' first lines, for the pointers not yet found. False
  /// after ESC or a read error.
  bool scan(Console& console, Console& loads, GedFileSlot& file1, bool noteLinesRead);

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> byId_;
  std::vector<Entry> entries_;  ///< in the order in which they were first met
  std::size_t pointed_ = 0;     ///< the entries in kPointed
  bool scanning_ = false;
};

}  // namespace tolven
