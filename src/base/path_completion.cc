#include "base/path_completion.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "base/paths.h"

namespace tolven {

namespace {

struct Entry {
  std::string name;  ///< as it is on disk
  bool directory = false;
};

bool holdsControlCharacters(const std::string& name) {
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return true;
  }
  return false;
}

bool containsGed(const std::string& name) {
  for (std::size_t k = 0; k + 4 <= name.size(); ++k) {
    if (::strncasecmp(name.c_str() + k, ".ged", 4) == 0) return true;
  }
  return false;
}

// The entries of `dir` whose names begin with `prefix` in any case and that may be offered.
std::vector<Entry> matchingEntries(const std::string& dir, const std::string& prefix) {
  std::vector<Entry> entries;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return entries;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (name.starts_with('.') && !prefix.starts_with('.')) continue;
    // A name that could not be typed is not offered either.
    if (holdsControlCharacters(name)) continue;
    if (name.size() < prefix.size() ||
        ::strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0) {
      continue;
    }
    struct stat st {};
    if (::stat((dir + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      entries.push_back({name, true});
    } else if (S_ISREG(st.st_mode) && containsGed(name)) {
      entries.push_back({name, false});
    }
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int order = ::strcasecmp(a.name.c_str(), b.name.c_str());
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

// How far all the names agree, without regard to case (`exactly`: with it); never in the
// middle of a character.
std::size_t commonLength(const std::vector<std::string>& names, bool exactly) {
  std::size_t length = names.front().size();
  for (const std::string& name : names) {
    std::size_t k = 0;
    while (k < length && k < name.size() &&
           (exactly ? name[k] == names.front()[k]
                    : ::strncasecmp(name.c_str() + k, names.front().c_str() + k, 1) == 0)) {
      ++k;
    }
    length = k;
  }
  while (length > 0 && length < names.front().size() &&
         (static_cast<unsigned char>(names.front()[length]) & 0xC0) == 0x80) {
    --length;
  }
  return length;
}

}  // namespace

Completion completePath(const std::string& typed) {
  Completion result{typed, {}};
  const std::size_t cut = typed.find_last_of("/\\");
  const std::string dirPart = cut == std::string::npos ? "" : typed.substr(0, cut + 1);
  const std::string prefix = cut == std::string::npos ? typed : typed.substr(cut + 1);

  std::string dir = ".";
  if (!dirPart.empty()) {
    const std::optional<std::string> found = resolvePath(dirPart);
    struct stat st {};
    if (!found || ::stat(found->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return result;
    dir = *found;
  }
  const std::vector<Entry> entries = matchingEntries(dir, prefix);
  if (entries.empty()) {
    // "~" alone, where no entry begins with it, is the home directory.
    if (typed == "~" && homeDirectory()) result.text = "~/";
    return result;
  }
  std::vector<std::string> names;
  for (const Entry& entry : entries) names.push_back(entry.name + (entry.directory ? "/" : ""));
  if (names.size() == 1) {
    result.text = dirPart + names.front();
    return result;
  }
  result.choices = names;
  const std::size_t agreed = commonLength(names, false);
  if (agreed > prefix.size()) {
    // The names' own spelling when they agree on it, else the typed part kept as typed.
    if (commonLength(names, true) >= agreed) {
      result.text = dirPart + names.front().substr(0, agreed);
    } else {
      result.text = typed + names.front().substr(prefix.size(), agreed - prefix.size());
    }
  }
  return result;
}

}  // namespace tolven
