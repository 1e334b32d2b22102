// The real console: standard input and output, with ANSI colours on a terminal.
#pragma once

#include <termios.h>

#include <string>

#include "base/console.h"

namespace tolven {

class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clearScreen() override;
  void setColour(int colour) override;
  void writeColoured(std::string_view text) override;
  void writePlain(std::string_view text) override;
  void flush() override;
  bool interactive() const override { return outputIsTerminal_; }

  bool readLine(std::string& line, std::size_t maxChars) override;
  bool keyWaiting() override;
  int readKey() override;

  std::time_t now() override;

  std::optional<std::uint64_t> fileSize(const std::string& path) override;
  std::optional<std::string> findOnPath(const std::string& name) override;

 private:
  /// Puts the terminal into the key mode (no echo, no line editing, reads never wait).
  void enterKeyMode();
  /// Back to ordinary line input with echo and editing.
  void leaveKeyMode();
  /// Waits up to `millis` for input; true when a byte can be read.
  bool inputReady(int millis);
  /// Reads one byte of input; -1 at its end.
  int nextByte();
  void emitColour(int colour);

  bool inputIsTerminal_ = false;   ///< standard input is a terminal
  bool outputIsTerminal_ = false;  ///< standard output is a terminal
  bool coloursOn_ = false;         ///< escapes for colour and clear screen are written
  bool keyMode_ = false;           ///< the terminal is in key mode now
  bool inputEnded_ = false;        ///< standard input has reached its end
  int colour_ = kLightGrey;        ///< colour of the next coloured write
  int screenColour_ = kLightGrey;  ///< colour last sent to the terminal
  std::string out_;                ///< output not yet written
  std::string in_;                 ///< input read but not yet used
  std::size_t inPos_ = 0;
};

}  // namespace tolven
