// A console that says each text once: for walks that may read a record a second time.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/console.h"

namespace tolven {

// A console that says each text once and passes everything else on: the loads of the
// comparison go through it, so that a record read a second time (after the walk began anew,
// say) does not say again what it said the first time.
class OnceConsole final : public Console {
 public:
  explicit OnceConsole(Console& console) : console_(console) {}

  void clearScreen() override { console_.clearScreen(); }
  void setColour(int colour) override { console_.setColour(colour); }
  void writeColoured(std::string_view text) override {
    if (firstTime(text)) console_.writeColoured(text);
  }
  void writePlain(std::string_view text) override {
    if (firstTime(text)) console_.writePlain(text);
  }
  void flush() override { console_.flush(); }
  bool interactive() const override { return console_.interactive(); }
  void drawSpinnerFrame(char frame) override { console_.drawSpinnerFrame(frame); }
  bool readLine(std::string& line, std::size_t maxChars) override {
    return console_.readLine(line, maxChars);
  }
  bool keyWaiting() override { return console_.keyWaiting(); }
  int readKey() override { return console_.readKey(); }
  std::time_t now() override { return console_.now(); }
  std::optional<std::uint64_t> fileSize(const std::string& path) override {
    return console_.fileSize(path);
  }
  std::optional<std::string> findProgramFile(const std::string& name) override {
    return console_.findProgramFile(name);
  }

 private:
  bool firstTime(std::string_view text) { return said_.emplace(text).second; }

  Console& console_;
  std::set<std::string, std::less<>> said_;
};

}  // namespace tolven
