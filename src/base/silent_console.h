// A console that shows nothing and never sees a key: for reading a file without a word on
// the screen (and for the engine's benchmarks).
#pragma once

#include "base/console.h"

namespace tolven {

/// Says nothing, reads no answer and no key; remembers whether anything was said to it.
class SilentConsole : public Console {
 public:
  bool spoke = false;

  void clearScreen() override {}
  void setColour(int) override {}
  void writeColoured(std::string_view) override { spoke = true; }
  void writePlain(std::string_view) override { spoke = true; }
  void flush() override {}
  bool interactive() const override { return false; }
  bool readLine(std::string&, std::size_t) override { return false; }
  bool keyWaiting() override { return false; }
  int readKey() override { return 0; }
  std::time_t now() override { return 0; }
  std::optional<std::uint64_t> fileSize(const std::string&) override { return std::nullopt; }
  std::optional<std::string> findProgramFile(const std::string&) override { return std::nullopt; }
};

}  // namespace tolven
