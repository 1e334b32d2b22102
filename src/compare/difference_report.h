// The difference block that describes a changed record in the comparison report.
#pragma once

namespace tolven {

struct Session;
class OutputFile;

/// Writes one difference block for the pair loaded in slots 0 and 1 to `report`: the record
/// of file 1 in compact form, "*" in front of the lines from `first` to `last` (cell
/// positions), links to new records marked. Shortens and marks slot 0's link lines in place.
void reportDifferences(Session& session, int first, int last, OutputFile& report);

}  // namespace tolven
