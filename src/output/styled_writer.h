// Writing records into "tlv.ged" in the GEDCOM flavour of the destination program.
#pragma once

#include <string_view>

#include "engine/destination_style.h"
#include "engine/record.h"

namespace tolven {

class Console;
class EditableRecord;
class OutputFile;

/// Where a link of a written record points, as the destination sees it.
enum class LinkTarget {
  kOld,      ///< a record that the destination has: the link is dropped
  kSkipped,  ///< a record that it lacks, under a number it skipped: the line stays as it is
  kNew,      ///< a new record: the link stays
};

/// What the record writer asks about the records that links point at.
class LinkTargets {
 public:
  virtual ~LinkTargets() = default;
  /// False when every family (individual) link stays, so that none need be looked at.
  virtual bool dropsFamilyLinks() const = 0;
  virtual bool dropsMemberLinks() const = 0;
  virtual LinkTarget family(RecordNumber number) const = 0;
  virtual LinkTarget individual(RecordNumber number) const = 0;
};

/// The links of a file written whole: every one stays.
class EveryLinkKept final : public LinkTargets {
 public:
  bool dropsFamilyLinks() const override { return false; }
  bool dropsMemberLinks() const override { return false; }
  LinkTarget family(RecordNumber) const override { return LinkTarget::kNew; }
  LinkTarget individual(RecordNumber) const override { return LinkTarget::kNew; }
};

/// The word a PAF note takes for a source line that comes before any event line of the
/// individual: such a source belongs to the person as a whole.
inline constexpr std::string_view kRecordSourceWord = "SOURCE";

/// Shows the destination menu and returns the style that the answer chooses: the value of its
/// first character when that is a digit, otherwise kNoStyle.
DestinationStyle askDestinationStyle(Console& console);

/// Writes the record's lines to `newRecords`, one per line but the dropped ones, after
/// dropping the links to records that the destination already has (as `links` tells) and
/// rewriting it for `style`. A dropped family link of an individual is reported in `report`
/// when given. The lines that the rules rewrite are edited in `lines`.
void writeStyledRecord(EditableRecord& lines, DestinationStyle style, const LinkTargets& links,
                       OutputFile& newRecords, OutputFile* report);

}  // namespace tolven
