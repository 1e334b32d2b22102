#include "base/history_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace tolven {

namespace {

const char* environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr || value[0] == '\0' ? nullptr : value;
}

bool holdsControlCharacters(const std::string& line) {
  for (char c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return true;
  }
  return false;
}

// Creates `dir` and its missing parents, for the user alone; true when it is a directory.
bool makeDirectories(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::size_t cut = dir.find_last_of('/');
  if (cut != std::string::npos && cut > 0 && !makeDirectories(dir.substr(0, cut))) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> historyFilePath() {
  if (const char* setting = environmentValue("TOLVEN_HISTORY")) {
    if (::strcasecmp(setting, "off") == 0) return std::nullopt;
  }
  // A relative XDG_STATE_HOME is not valid and is passed over.
  if (const char* state = environmentValue("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    return std::string(state) + "/tolven/history";
  }
  if (const char* home = environmentValue("HOME")) {
    return std::string(home) + "/.local/state/tolven/history";
  }
  return std::nullopt;
}

namespace {

// Reads the last `limit` lines of the history file into `lines`. True when they could be read,
// or when there is no file yet; a FIFO or a directory in its place is not read.
bool readLines(const std::string& path, std::size_t limit, std::deque<std::string>& lines) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::string line;
  for (;;) {
    const int c = std::getc(file);
    if (c == EOF || c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && !holdsControlCharacters(line)) {
        lines.push_back(line);
        if (lines.size() > limit) lines.pop_front();
      }
      line.clear();
      if (c == EOF) break;
      continue;
    }
    // A line far longer than any answer is no history line.
    if (line.size() < 65536) line += static_cast<char>(c);
  }
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

}  // namespace

std::vector<std::string> readHistoryFile(const std::string& path, std::size_t limit) {
  std::deque<std::string> lines;
  if (!readLines(path, limit, lines)) return {};
  return std::vector<std::string>(lines.begin(), lines.end());
}

void appendToHistoryFile(const std::string& path, const std::string& line, std::size_t limit) {
  if (limit == 0 || line.empty() || holdsControlCharacters(line)) return;
  const std::size_t cut = path.find_last_of('/');
  const std::string dir = cut == std::string::npos ? "." : path.substr(0, cut);
  if (!makeDirectories(dir)) return;
  // The lines of the file now (another run may have added some), the new one after them. A
  // file that cannot be read is not replaced.
  std::deque<std::string> lines;
  if (!readLines(path, limit, lines)) return;
  lines.push_back(line);
  if (lines.size() > limit) lines.pop_front();
  std::string text;
  for (const std::string& kept : lines) text += kept + "\n";

  std::string temporary = dir + "/.history-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return;
  const bool written = writeAll(fd, text);
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

}  // namespace tolven
