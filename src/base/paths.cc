/*
 * Turns a time into text and answers questions about paths from the live file system, keeping no
 * state between calls. A typed path is tried as it stands, then rebuilt component by component,
 * each name found becoming part of the directory searched for the next. Only when that fails is a
 * leading "~" expanded and the result sent through the same look-up. The directory from
 * programDirectory can be handed to findProgramFile as one of its search places. A failed look-up
 * comes back as an empty optional.
 */
#include "base/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tolven {

std::string clockText(std::time_t t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  // tm_year counts from 1900, so 124 prints as 2024; the remainders keep both table indexes in
  // range.
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", kDays[tm.tm_wday % 7],
                kMonths[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                tm.tm_year + 1900);
  return text;
}

namespace {

// Directories count too, and stat follows links, so a link whose target is gone does not exist
// here.
bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Splits a path at "/" and "\" into its components; `absolute` tells whether it began with one.
std::vector<std::string> splitPath(const std::string& path, bool& absolute) {
  std::vector<std::string> parts;
  absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      // Empty components are dropped: "/a//b\" gives "a" and "b", with `absolute` true.
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The entry of `dir` that matches `name`: the exact name when it is there, otherwise the first
// entry (in name order) that equals it without regard to case.
std::optional<std::string> matchEntry(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  // An empty `dir` is the start of a relative path, so the current directory is searched.
  const std::string base = dir.empty() ? "." : dir;
  if (exists(base + "/" + name)) return name;
  DIR* d = ::opendir(base.c_str());
  if (d == nullptr) return std::nullopt;
  std::vector<std::string> candidates;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) candidates.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (candidates.empty()) return std::nullopt;
  // readdir gives no fixed order; sorting makes the choice repeatable, "README" coming before
  // "Readme" by byte value.
  std::sort(candidates.begin(), candidates.end());
  return candidates.front();
}

// The typed path looked up as it stands, its components matched without regard to case.
std::optional<std::string> resolveAsTyped(const std::string& typed) {
  std::string slashed = typed;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (slashed.empty()) return std::nullopt;
  if (exists(slashed)) return slashed;
  bool absolute = false;
  const std::vector<std::string> parts = splitPath(typed, absolute);
  std::string dir = absolute ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    std::optional<std::string> entry = matchEntry(dir.empty() ? "" : dir, parts[k]);
    if (!entry) return std::nullopt;
    // No separator goes before the first relative component or after the root: "/" and "tmp" give
    // "/tmp", not "//tmp".
    if (!dir.empty() && dir.back() != '/') dir += '/';
    dir += *entry;
  }
  return dir;
}

}  // namespace

std::optional<std::string> resolvePath(const std::string& typed) {
  // Tried before the expansion, so an existing entry named "~" wins over the home directory.
  if (std::optional<std::string> found = resolveAsTyped(typed)) return found;
  if (const std::optional<std::string> expanded = withHomeDirectory(typed)) {
    return resolveAsTyped(*expanded);
  }
  return std::nullopt;
}

std::optional<std::string> homeDirectory() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return std::nullopt;
  return std::string(home);
}

std::optional<std::string> withHomeDirectory(const std::string& typed) {
  if (typed.empty() || typed[0] != '~') return std::nullopt;
  // "~name/..." is not expanded; it stays an ordinary path.
  if (typed.size() > 1 && typed[1] != '/' && typed[1] != '\\') return std::nullopt;
  const std::optional<std::string> home = homeDirectory();
  if (!home) return std::nullopt;
  // The separator after "~" is kept: with HOME "/home/u", "~\a" becomes "/home/u\a", and
  // resolveAsTyped turns the "\" round.
  return *home + typed.substr(1);
}

std::optional<std::uint64_t> fileSizeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool isReadableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

std::optional<std::string> programDirectory(const std::string& invokedAs) {
  std::string file;
  std::vector<char> link(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", link.data(), link.size());
    if (n < 0) break;
    // readlink cuts a long target short without an error, so a count that fills the buffer may be
    // incomplete: 4096 bytes read means another try with 8192.
    if (static_cast<std::size_t>(n) < link.size()) {
      file.assign(link.data(), static_cast<std::size_t>(n));
      break;
    }
    link.resize(link.size() * 2);
  }
  if (file.empty()) file = invokedAs;
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // For "/prog" the slash is at 0 and the text before it is empty, so the root is named outright.
  return slash == 0 ? "/" : file.substr(0, slash);
}

std::optional<std::string> findProgramFile(const std::string& name,
                                           const std::optional<std::string>& programDir) {
  if (isReadableFile(name)) return name;
  if (programDir) {
    const std::string beside = *programDir + "/" + name;
    if (isReadableFile(beside)) return beside;
  }
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  const std::string dirs = path;
  std::size_t start = 0;
  // With "<=" an empty last entry is still visited: for "/bin:" the second round starts at 5, the
  // size, and the next start, 6, ends the loop.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // An empty PATH entry stands for the current directory.
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (isReadableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace tolven
