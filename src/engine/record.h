// A loaded GEDCOM record as the commands see it: its lines, read-only, and what the loader read
// from them; and an editable copy for the commands that rewrite lines.
//
// Where the lines live is the engine's business: a record's lines are shown where the reader's
// buffer holds them for as long as the record is loaded (nothing is copied on the way), and a
// line that the reader changed while normalising it, or that the buffer no longer holds, is
// kept as a text of its own. A view from line() is valid until the slot reads on.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_source.h"

namespace tolven {

class GedFileSlot;

/// Record numbers are read as wide unsigned numbers that saturate.
using RecordNumber = std::uint64_t;

/// The line that stands in for the trailer: a walk is over when it is loaded.
inline constexpr std::string_view kEndMarkLine = "0 @I64000@ INDI";

/// What a record is.
/// What a record is (in this order in the comparison's walk).
enum class RecordKind : std::uint8_t {
  kIndividual,
  kFamily,
  kOther,  ///< sources, notes, repositories, media, submitters, ...
};

/// What the first line of a record tells: "0 @I12@ INDI" is the record with the identifier
/// "I12", the tag "INDI" and the number 12.
struct RecordHead {
  std::string_view id;   ///< from the fourth character up to the next "@" (or the line's end)
  std::string_view tag;  ///< the word after the identifier
  RecordKind kind = RecordKind::kOther;  ///< by the tag: INDI an individual, FAM a family
  bool numbered = false;                 ///< the identifier holds a digit
  RecordNumber number = 0;               ///< the first run of digits of the identifier (saturating)
};

/// Reads the first line of a record (a level-0 line with an identifier).
RecordHead readRecordHead(std::string_view line);

/// True when `line` begins a record: a level-0 line with an identifier, "0 @...".
inline bool isRecordHead(std::string_view line) {
  return line.size() > 2 && line[0] == '0' && line[1] == ' ' && line[2] == '@';
}

/// The kind of the record that `line` begins; kOther for a line that begins none.
inline RecordKind headLineKind(std::string_view line) {
  return isRecordHead(line) ? readRecordHead(line).kind : RecordKind::kOther;
}

class Record {
 public:
  Record() = default;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  std::size_t lineCount() const { return count_; }
  /// Line k (k counted from 0, the level-0 line), or an empty text past the record's end.
  [[gnu::always_inline]] std::string_view line(std::size_t k) const {
    if (k >= count_) return {};
    const LineRef& ref = refs_[k];
    if ((ref.flags & kOwned) != 0) return owned_[k];
    return {source_->bytesAt(ref.offset), ref.size};
  }

  /// The identifier without its "@" signs, as "I123" or "F45"; "I64000" for the end mark.
  const std::string& id() const { return id_; }
  /// The first run of digits of the identifier (12 for "I12", "P0012", "12" and "12I").
  RecordNumber number() const { return number_; }
  /// The identifier holds a digit: records pair by their number, otherwise by their identifier.
  bool numbered() const { return numbered_; }
  /// The tag of the level-0 line as the file writes it ("INDI", "FAM", "SOUR", "indi", ...),
  /// which tells the kind.
  const std::string& tag() const;
  RecordKind kind() const { return kind_; }
  /// The record is the end mark, which stands in for the trailer and the end of the file.
  bool isEndMark() const { return endMark_; }
  /// For an individual, the value of a NAME line right after the level-0 line; else empty.
  const std::string& personName() const { return personName_; }
  /// The value of the last line with " REFN " the loader looked at (empty for none).
  const std::string& refn() const { return refn_; }

  /// True when one of the record's lines contains `finder`'s text. Where the lines stand in
  /// the reader's buffer as the file holds them, the search goes over the bytes, once for many
  /// records.
  bool contains(TextFinder& finder) const;

  /// The lines from `from` to `to` (not included) as one text, each followed by "\n" up to
  /// the next, when they stand one after another in the reader's buffer that way; an empty
  /// text otherwise (or for an empty range). A writer hands such a run on in one piece.
  std::string_view linesText(std::size_t from, std::size_t to) const {
    return from < to && joinedRunEnd(from, to) == to ? joinedText(from, to) : std::string_view();
  }
  /// The end of the longest run of lines from `from` on, at most up to `to`, that linesText
  /// gives as one text: `from` itself when line `from` does not stand in the buffer.
  std::size_t joinedRunEnd(std::size_t from, std::size_t to) const;
  /// The whole record as linesText gives it.
  std::string_view text() const { return linesText(0, count_); }

  /// True when both records have the same lines because their bytes are the same, line for
  /// line; false says nothing (the lines may still be the same, with other line ends, say).
  bool sameBytesAs(const Record& other) const;

  /// Calls `fn(k)` for every line k of the record that begins with `finder`'s text, in order.
  /// Where the record's lines stand in the reader's buffer as the file holds them, the text is
  /// looked for in the bytes, once for many records, instead of line by line.
  template <typename Fn>
  void forEachLineStartingWith(TextFinder& finder, Fn fn) const;

 private:
  friend class GedFileSlot;
  friend class RecordLoader;

  static constexpr std::uint8_t kOwned = 1;    ///< the line is a text of its own
  static constexpr std::uint8_t kChanged = 2;  ///< the reader changed the line in its buffer

  /// Where a line stands in the reader's buffer.
  struct LineRef {
    std::uint64_t offset = 0;  ///< file offset of the line's first character
    std::uint32_t size = 0;
    std::uint8_t flags = kOwned;
  };

  /// Makes every line that is shown from the reader's buffer a text of its own.
  void ownAll();
  /// Makes line k the text `text`.
  void setLine(std::size_t k, std::string_view text);
  /// Room for at least `count` lines.
  void reserveLines(std::size_t count) {
    // One place more than lines: the place after the last line reads as an empty line.
    if (refs_.size() < count + 1) growTo(count + 1);
  }
  void growTo(std::size_t places);
  /// True when line k is the file's bytes as they stand in the reader's buffer.
  bool inFile(std::size_t k) const { return refs_[k].flags == 0; }
  /// joinedRunEnd worked out line by line.
  std::size_t joinedEnd(std::size_t from, std::size_t to) const;
  /// The bytes of the lines [from, to), which stand joined in the buffer.
  std::string_view joinedText(std::size_t from, std::size_t to) const {
    const std::uint64_t start = refs_[from].offset;
    const std::uint64_t end = refs_[to - 1].offset + refs_[to - 1].size;
    return {source_->bytesAt(start), static_cast<std::size_t>(end - start)};
  }

  std::vector<LineRef> refs_;
  std::vector<std::string> owned_;
  const LineSource* source_ = nullptr;
  std::size_t count_ = 0;
  bool viewsLive_ = false;  ///< some lines are shown from the reader's buffer
  /// How far the lines from the first on stand joined in the buffer (see joinedRunEnd), once
  /// it has been asked; kUnknown until then, and again after any change of the lines.
  static constexpr std::size_t kUnknown = SIZE_MAX;
  mutable std::size_t joinedTo_ = kUnknown;
  /// Every line stands in the reader's buffer as the file holds it.
  bool plain_ = false;

  std::string id_;
  std::string tag_;     ///< when ownTag_
  bool ownTag_ = true;  ///< the tag is not an individual's "INDI" or a family's "FAM"
  bool numbered_ = false;
  RecordNumber number_ = 0;
  RecordKind kind_ = RecordKind::kOther;
  bool endMark_ = false;
  std::string personName_;
  std::string refn_;
};

/// A record's lines as a command rewrites them: each line reads as the record's until it is
/// edited, and a line can be dropped (the writer leaves it out) or added at the end. Made from
/// a loaded record, and valid as long as that record is loaded. Reused for record after record,
/// it keeps its memory.
class EditableRecord {
 public:
  EditableRecord() = default;
  explicit EditableRecord(const Record& record) { reset(record); }
  EditableRecord(const EditableRecord&) = delete;
  EditableRecord& operator=(const EditableRecord&) = delete;

  /// Shows the lines of `record`, none edited or dropped.
  void reset(const Record& record);

  const Record& record() const { return *record_; }
  std::size_t lineCount() const { return count_; }
  /// Line k as it reads now (an empty text past the end).
  [[gnu::always_inline]] std::string_view line(std::size_t k) const {
    if (!touched_ || k >= states_.size() || states_[k].text == 0) return record_->line(k);
    return texts_[states_[k].text - 1];
  }
  /// Line k as a text of its own, to be changed in place.
  std::string& edit(std::size_t k);
  /// Adds a line after the last one.
  void append(std::string_view text);
  /// Marks line k as one the writer leaves out.
  void drop(std::size_t k);
  bool dropped(std::size_t k) const { return touched_ && k < states_.size() && states_[k].dropped; }
  /// True while line k reads as the record's line, neither edited nor dropped.
  bool untouched(std::size_t k) const {
    return !touched_ || k >= states_.size() || (states_[k].text == 0 && !states_[k].dropped);
  }
  /// True while no line has been edited, dropped or added.
  bool allUntouched() const { return !touched_; }

  /// The untouched lines from `from` to `to` as one text, as Record::linesText gives it.
  std::string_view linesText(std::size_t from, std::size_t to) const {
    return to <= record_->lineCount() ? record_->linesText(from, to) : std::string_view();
  }

 private:
  struct LineState {
    std::uint32_t text = 0;  ///< 1 + the index of the line's own text in texts_; 0 for none
    bool dropped = false;
  };
  LineState& state(std::size_t k);

  const Record* record_ = nullptr;
  std::size_t count_ = 0;
  bool touched_ = false;
  std::vector<LineState> states_;  ///< only as long as the last line touched needs
  std::deque<std::string> texts_;  ///< a deque: the texts handed out by edit() stay put
  std::size_t textsUsed_ = 0;
};

template <typename Fn>
void Record::forEachLineStartingWith(TextFinder& finder, Fn fn) const {
  const std::string& text = finder.text();
  if (!plain_ || count_ == 0) {
    for (std::size_t k = 0; k < count_; ++k) {
      if (line(k).starts_with(text)) fn(k);
    }
    return;
  }
  const std::uint64_t end = refs_[count_ - 1].offset + refs_[count_ - 1].size;
  std::size_t k = 0;
  for (std::uint64_t at = source_->nextOccurrence(finder, refs_[0].offset);
       at < end && end - at >= text.size(); at = source_->nextOccurrence(finder, at + 1)) {
    while (k < count_ && refs_[k].offset < at) ++k;
    if (k == count_) break;
    if (refs_[k].offset == at && refs_[k].size >= text.size()) fn(k);
  }
}

}  // namespace tolven
