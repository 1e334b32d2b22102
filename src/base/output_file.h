// The output files of the commands ("tlv.mm", "tlv.ged", ...), written in one pass.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tolven {

class Console;

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Creates (or empties) `name` in the current directory. When that fails, says
  /// "Error opening file NAME" with `shownName` and returns false.
  bool create(Console& console, const char* name, const char* shownName);
  /// Opens `name` for writing at its end (created when it is missing); fails as create does.
  bool append(Console& console, const char* name, const char* shownName);
  bool isOpen() const { return file_ != nullptr; }

  void write(std::string_view text);
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

  /// True once a write has failed (a full disk, say).
  bool failed() const { return failed_ || (file_ != nullptr && std::ferror(file_) != 0); }

  /// Closes the file. When any write failed, says "Error writing file NAME" and returns false.
  bool close(Console& console);

 private:
  bool open(Console& console, const char* name, const char* shownName, const char* mode);

  std::FILE* file_ = nullptr;
  std::string shownName_;
  bool failed_ = false;
};

}  // namespace tolven
