/*
 * Keeps one process-wide list of slot and identity pairs, which registering and clearing change
 * and the lookup scans.
 */
#include "base/open_inputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace tolven {

namespace {

std::vector<std::pair<int, FileIdentity>>& openInputs() {
  static std::vector<std::pair<int, FileIdentity>> inputs;
  return inputs;
}

}  // namespace

std::optional<FileIdentity> identityOf(int fd) {
  struct stat st {};
  // Asks the descriptor, not a path, so a later rename cannot change the answer.
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void registerOpenInput(int slot, const FileIdentity& identity) {
  auto& inputs = openInputs();
  // Keeps one entry per slot: slot 1 given A, then B, holds only B. A file under two slots stays
  // listed until both are replaced or cleared.
  std::erase_if(inputs, [&](const auto& entry) { return entry.first == slot; });
  inputs.emplace_back(slot, identity);
}

void clearOpenInputs() {
  openInputs().clear();
}

bool isOpenInput(const FileIdentity& identity) {
  const auto& inputs = openInputs();
  return std::any_of(inputs.begin(), inputs.end(),
                     [&](const auto& entry) { return entry.second == identity; });
}

}  // namespace tolven
