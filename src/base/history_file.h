// The command history kept from one run to the next.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tolven {

/// The most lines the history file, and each history of the line editor, keeps.
inline constexpr std::size_t kHistoryLines = 500;

/// Where the command history is kept: "$XDG_STATE_HOME/tolven/history" when XDG_STATE_HOME is
/// an absolute path, else "$HOME/.local/state/tolven/history". Nothing when TOLVEN_HISTORY is
/// "off" or no home directory is set.
std::optional<std::string> historyFilePath();

/// The last `limit` lines of the history file, the oldest first; lines that hold control
/// characters are left out. Empty when the file cannot be read.
std::vector<std::string> readHistoryFile(const std::string& path,
                                         std::size_t limit = kHistoryLines);

/// Adds `line` at the end of the history file, which keeps its last `limit` lines. The
/// missing directories are created for the user alone, the file is readable by the user
/// alone, and it is replaced in one step. A file that cannot be written is left as it is,
/// without a word.
void appendToHistoryFile(const std::string& path, const std::string& line,
                         std::size_t limit = kHistoryLines);

}  // namespace tolven
