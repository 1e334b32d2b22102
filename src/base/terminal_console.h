// The real console: standard input and output, with ANSI colours on a terminal.
//
// On a terminal it also looks after the terminal itself:
// - Text goes to the terminal without control bytes: every byte below 32 other than LF and
//   CR, and DEL, is shown in caret form ("^[" for ESC, "^G" for BEL), so that a record line
//   cannot retitle, clear or reprogram the user's terminal. The line ends "\n\r", "\r\n" and
//   the spinner's "\r" work as before; the console's own colour and clear-screen sequences
//   are not text and are sent as they are. Output that is not a terminal keeps every byte.
// - Every signal whose default action ends the program puts the terminal back first (line
//   mode, normal colour, no spinner frame left); SIGPIPE and SIGXFSZ are ignored, so that the
//   write fails instead. A signal that was ignored when the program started stays ignored.
//   Those handlers are there whether or not a terminal is: they also remove the output files
//   that the signal cuts short (output_file.h).
// - Ctrl-Z puts the terminal back, then stops; on continuing, key mode comes back when a
//   command was running, so that ESC works as before.
// - Ctrl-C while a command runs in key mode aborts it like ESC (readKey gives 27); at a
//   prompt it ends the program.
// - The keyboard is polled at most every few milliseconds (a cheap clock read decides), so
//   that the key test costs next to nothing per record and ESC still acts at once.
// - When standard input and standard output are both terminals (and TERM is not "dumb"), the
//   prompts read their answers through the line editor (line_editor.h): editing keys, the
//   earlier answers of the same kind of prompt on Up and Down, Tab completion at the path
//   prompts. The command lines are kept in the history file from one run to the next
//   (history_file.h). Ctrl-C, Ctrl-\ and Ctrl-Z at a prompt act as they do on the terminal's
//   own line input.
// - A spinner frame drawn at the start of a line is blanked before the next text, prompt or
//   screen clearing, and when the program ends: none is left behind a command.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/line_editor.h"

namespace tolven {

class TerminalConsole : public Console {
 public:
  /// `invokedAs` is the name the program was started by (argv[0]): where the system cannot
  /// tell the program's own file, its directory is where the files that come with the
  /// program are looked for.
  explicit TerminalConsole(const std::string& invokedAs = "");
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void clearScreen() override;
  void setColour(int colour) override;
  void writeColoured(std::string_view text) override;
  void writePlain(std::string_view text) override;
  void flush() override;
  bool interactive() const override { return outputIsTerminal_; }
  void drawSpinnerFrame(char frame) override;

  bool readLine(std::string& line, std::size_t maxChars) override;
  bool readAnswer(std::string& line, std::size_t maxChars, PromptKind kind) override;
  bool keyWaiting() override;
  int readKey() override;

  std::time_t now() override;

  std::optional<std::uint64_t> fileSize(const std::string& path) override;
  std::optional<std::string> findProgramFile(const std::string& name) override;

 private:
  /// Puts the terminal into the key mode (no echo, no line editing, reads never wait).
  void enterKeyMode();
  /// Back to ordinary line input with echo and editing.
  void leaveKeyMode();
  /// Reads a line as it comes, without the line editor.
  bool readPlainLine(std::string& line, std::size_t maxChars);
  /// The terminal's mode while an answer is edited: no echo, no line editing, no signal keys,
  /// reads wait for a byte.
  void enterEditMode();
  void leaveEditMode();
  /// Waits up to `millis` for input; true when a byte can be read.
  bool inputReady(int millis);
  /// Reads one byte of input; -1 at its end.
  int nextByte();
  /// The next byte for the line editor, waiting at most `millis` (for ever when negative); -1
  /// when none came in time or the input has ended.
  int editorByte(int millis);
  /// Ctrl-C, Ctrl-\ or Ctrl-Z typed at a prompt: echoed as the terminal would, then the
  /// signal, with the terminal in line mode; after a stop the prompt and the answer are shown
  /// again.
  void signalFromKey(LineEditor& editor, EditAction action);
  /// The earlier answers of a kind of prompt; the command history is read from its file first.
  std::vector<std::string>& historyOf(PromptKind kind);
  /// Keeps an answer for recall, a command line in the history file as well.
  void remember(PromptKind kind, const std::string& answer);
  void emitColour(int colour);
  /// Adds text to the output, control bytes in caret form when the output is a terminal.
  void addText(std::string_view text);
  /// Blanks the spinner frame that the cursor stands on, if one does.
  void blankSpinnerFrame() {
    if (!frameShown_) return;
    frameShown_ = false;
    out_ += "   \r";
  }
  /// Writes bytes to standard output as they are.
  void writeOut(std::string_view bytes);
  /// Follows the line that the cursor is on, for the line editor: what was sent since its
  /// start, and the colour escape in force there.
  void followScreenLine(std::string_view sent);

  bool inputIsTerminal_ = false;   ///< standard input is a terminal
  bool outputIsTerminal_ = false;  ///< standard output is a terminal
  bool coloursOn_ = false;         ///< escapes for colour and clear screen are written
  bool keyMode_ = false;           ///< the terminal is in key mode now
  bool inputEnded_ = false;        ///< standard input has reached its end
  bool outputBroken_ = false;      ///< a write to standard output failed: nothing more is sent
  bool lineEditing_ = false;       ///< answers are read through the line editor
  bool echoControl_ = false;       ///< the terminal echoes control characters as "^C"
  bool lineStart_ = true;          ///< the last text sent ended a line, or returned to its start
  bool frameShown_ = false;        ///< a spinner frame stands at the start of the cursor's line
  SpecialKeys specialKeys_;        ///< the terminal's own erase, kill, interrupt... characters
  std::string screenLine_;         ///< what was sent since the start of the cursor's line
  std::string lineColour_;         ///< the colour escape in force at that line's start
  std::string sentColour_;         ///< the colour escape sent last
  std::array<std::vector<std::string>, 3> histories_;   ///< earlier answers by PromptKind
  bool historyRead_ = false;                            ///< the history file has been read
  std::optional<std::string> historyPath_;              ///< where command lines are kept
  std::optional<std::string> programDir_;               ///< the directory of the program's file
  std::int64_t lastPollMs_ = -(std::int64_t{1} << 40);  ///< when the keyboard was last polled
  int colour_ = kLightGrey;                             ///< colour of the next coloured write
  int screenColour_ = kLightGrey;                       ///< colour last sent to the terminal
  std::string out_;                                     ///< output not yet written
  std::string in_;                                      ///< input read but not yet used
  std::size_t inPos_ = 0;
};

}  // namespace tolven
