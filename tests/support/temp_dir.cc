/*
 * Gives a test a uniquely named directory that lives as long as its object. The constructor
 * creates it, the other methods resolve their names against path_, and the destructor deletes the
 * whole tree. Failure to create the directory or write a file throws, while a failed read looks
 * like an empty file.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tolven::testutil {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tolven-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  fs::remove_all(path_, ignored);
}

std::string TempDir::pathOf(std::string_view name) const {
  return (fs::path(path_) / name).string();
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  const fs::path file = fs::path(path_) / name;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

std::string TempDir::makeDir(std::string_view name) const {
  const fs::path dir = fs::path(path_) / name;
  fs::create_directories(dir);
  return dir.string();
}

std::string TempDir::read(std::string_view name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  // Block by block: a byte-wise read is slow on files of megabytes in unoptimised builds.
  std::string bytes;
  char block[65536];
  // The last, short block fails the read yet still has a count: 70000 bytes arrive as 65536 and
  // then 4464.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

bool TempDir::exists(std::string_view name) const {
  std::error_code ignored;
  return fs::exists(fs::path(path_) / name, ignored);
}

}  // namespace tolven::testutil
