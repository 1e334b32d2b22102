// The clock text and the file look-ups that do not need the console.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace tolven {

/// "Www Mmm dd hh:mm:ss yyyy\n": the clock text of `t` in local time, the day always with two
/// digits.
std::string clockText(std::time_t t);

/// Resolves a typed path on this system: both "/" and "\" separate directories; when the path
/// does not exist as given, each component is matched against its directory without regard to
/// case, an exact match preferred. When that finds nothing either, a leading "~" ("~" alone,
/// "~/..." or "~\...") stands for the home directory. Returns the path to open, or nothing
/// when no file matches.
std::optional<std::string> resolvePath(const std::string& typed);

/// The home directory (HOME), or nothing when it is not set.
std::optional<std::string> homeDirectory();

/// `typed` with the home directory in place of a leading "~" ("~" alone, "~/..." or
/// "~\..."); nothing for any other path or when no home directory is set.
std::optional<std::string> withHomeDirectory(const std::string& typed);

/// The size in bytes of a named file, from its directory entry; nothing when it cannot be
/// looked up.
std::optional<std::uint64_t> fileSizeOf(const std::string& path);

/// True when `path` names a regular file that can be opened for reading.
bool isReadableFile(const std::string& path);

/// The directory that holds the running program's file: from the system's link to it
/// (/proc/self/exe); where that cannot be read, the directory part of `invokedAs` (the name
/// the program was started by) when it has one. Nothing when neither tells.
std::optional<std::string> programDirectory(const std::string& invokedAs);

/// Looks for a file that comes with the program: `name` in the current directory, then in
/// `programDir` (when there is one), then in each directory of PATH. Returns the path of the
/// first readable regular file of that name.
std::optional<std::string> findProgramFile(const std::string& name,
                                           const std::optional<std::string>& programDir);

}  // namespace tolven
