#include "base/output_file.h"

#include <cstdarg>

#include "base/console.h"
#include "base/text.h"

namespace tolven {

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool OutputFile::create(Console& console, const char* name, const char* shownName) {
  return open(console, name, shownName, "w");
}

bool OutputFile::append(Console& console, const char* name, const char* shownName) {
  return open(console, name, shownName, "a");
}

bool OutputFile::open(Console& console, const char* name, const char* shownName, const char* mode) {
  if (file_ != nullptr) std::fclose(file_);
  shownName_ = shownName;
  failed_ = false;
  file_ = std::fopen(name, mode);
  if (file_ == nullptr) {
    console.say("Error opening file %s\n", shownName);
    return false;
  }
  std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
  return true;
}

void OutputFile::write(std::string_view text) {
  // An empty text may have no bytes at all behind it, which fwrite must not be given.
  if (file_ == nullptr || failed_ || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

void OutputFile::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vstrFormat(format, args);
  va_end(args);
  write(text);
}

bool OutputFile::close(Console& console) {
  if (file_ == nullptr) return !failed_;
  bool ok = !failed();
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (!ok) console.say("Error writing file %s\n", shownName_.c_str());
  failed_ = !ok;
  return ok;
}

}  // namespace tolven
