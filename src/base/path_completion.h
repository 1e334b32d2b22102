// Completion of the paths typed at the path prompts.
#pragma once

#include <string>

#include "base/line_editor.h"

namespace tolven {

/// Completes the last component of `typed` from the entries of its directory, matched without
/// regard to case as the path look-up matches them. Directories are offered with a "/" after
/// their name, files only when their name contains ".ged" in any case; hidden entries only
/// when the typed part begins with ".". The directories before the last component are looked
/// up as a typed path is (a leading "~" stands for the home directory when needed). One match
/// is completed whole; several are completed as far as they agree and returned as choices.
Completion completePath(const std::string& typed);

}  // namespace tolven
