// The identities of the working files that the program has open for reading, so that no
// output file is ever written over one of them (under its own name, a hard link or a
// symbolic link). The shell records each working file when it opens it; OutputFile looks
// here before it empties a file.
#pragma once

#include <cstdint>
#include <optional>

namespace tolven {

/// What tells one file from another whatever name it is reached by.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

/// The identity of an open file descriptor; nothing when it cannot be looked up.
std::optional<FileIdentity> identityOf(int fd);

/// Records (or replaces) the identity of the working file of slot `slot`.
void registerOpenInput(int slot, const FileIdentity& identity);

/// Forgets every recorded working file.
void clearOpenInputs();

/// True when `identity` is that of one of the recorded working files.
bool isOpenInput(const FileIdentity& identity);

}  // namespace tolven
