// A console for tests: typed lines, key presses delivered at chosen polls, a settable clock,
// and the output captured as text.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/console.h"

namespace tolven {

class ScriptedConsole : public Console {
 public:
  /// Queues a line to be answered at the next prompt.
  void typeLine(std::string line) { lines_.push_back(std::move(line)); }
  /// Makes `key` waiting from the `poll`-th call of keyWaiting on (counted from 1).
  void pressKeyAtPoll(long poll, int key) { keys_.push_back({poll, key}); }
  /// The clock; `step` is added after every reading.
  void setClock(std::time_t now, std::time_t step = 0) {
    now_ = now;
    step_ = step;
  }
  void setInteractive(bool on) { interactive_ = on; }
  /// Directories searched by findProgramFile after the current one.
  void setSearchPath(std::vector<std::string> dirs) { searchPath_ = std::move(dirs); }

  /// Everything written, without colours.
  const std::string& output() const { return output_; }
  /// Everything written, with "{n}" where the text colour changes and "{CLS}" for a clear.
  const std::string& transcript() const { return transcript_; }
  long polls() const { return polls_; }

  void clearScreen() override { transcript_ += "{CLS}"; }
  void setColour(int colour) override { colour_ = colour; }
  void writeColoured(std::string_view text) override { emit(colour_, text); }
  void writePlain(std::string_view text) override { emit(kLightGrey, text); }
  void flush() override {}
  bool interactive() const override { return interactive_; }

  bool readLine(std::string& line, std::size_t maxChars) override;
  bool keyWaiting() override;
  int readKey() override;

  std::time_t now() override {
    std::time_t t = now_;
    now_ += step_;
    return t;
  }

  std::optional<std::uint64_t> fileSize(const std::string& path) override;
  std::optional<std::string> findProgramFile(const std::string& name) override;

 private:
  void emit(int colour, std::string_view text);

  std::deque<std::string> lines_;
  std::vector<std::pair<long, int>> keys_;  ///< (first poll, key), in delivery order
  long polls_ = 0;
  std::time_t now_ = 0;
  std::time_t step_ = 0;
  bool interactive_ = true;
  std::vector<std::string> searchPath_;
  int colour_ = kLightGrey;
  int shownColour_ = kLightGrey;
  std::string output_;
  std::string transcript_;
};

}  // namespace tolven
