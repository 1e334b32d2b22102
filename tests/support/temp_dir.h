// A scratch directory for test fixture files, removed with everything in it at the end.
#pragma once

#include <string>
#include <string_view>

namespace tolven::testutil {

/// A scratch directory under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// The absolute path of `name` inside the directory.
  std::string pathOf(std::string_view name) const;

  /// Writes `bytes` exactly as given to `name` (a relative path; missing directories are
  /// created) and returns its absolute path.
  std::string write(std::string_view name, std::string_view bytes) const;
  /// Creates the directory `name` (and its parents).
  std::string makeDir(std::string_view name) const;
  /// The whole content of `name`; an empty text when it cannot be read.
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace tolven::testutil
