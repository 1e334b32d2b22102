// The console, keyboard, clock and file services that the rest of the program uses. Nothing
// outside the implementations of this interface touches the terminal.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/format.h"

namespace tolven {

/// Colour numbers of the console (the classic 16-colour text palette).
enum Colour : int {
  kLightGrey = 7,  ///< the normal colour
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kYellow = 14,
  kWhite = 15,
};

/// The value `readKey` gives for the ESC key.
inline constexpr int kEscKey = 27;

/// The longest answer kept at the prompts (the command line and short answers).
inline constexpr std::size_t kAnswerChars = 19;
/// The longest path kept at the path prompts.
inline constexpr std::size_t kPathChars = 4095;

/// The kind of answer a prompt asks for. A console that edits lines keeps the earlier answers
/// of each kind apart for recall, and completes file names at the path prompts.
enum class PromptKind {
  kAnswer,   ///< a short answer to a question
  kCommand,  ///< a line at the command prompt
  kPath,     ///< the path of a working file
};

/// The spinner that shows that a long command is working; drawn by checkAbort.
struct Spinner {
  std::time_t lastSecond = 0;  ///< when it last moved; 0 before the first call
  int position = 0;            ///< index into "-\\|/"
  bool hidden = false;         ///< not drawn (while a listing writes its own lines)
};

class Console {
 public:
  virtual ~Console() = default;

  // Console output.
  /// Blanks the console and puts the cursor at the top-left corner.
  virtual void clearScreen() = 0;
  /// Later coloured writes appear in this colour until the next call.
  virtual void setColour(int colour) = 0;
  /// Text at the cursor in the current colour.
  virtual void writeColoured(std::string_view text) = 0;
  /// Text in the normal colour.
  virtual void writePlain(std::string_view text) = 0;
  virtual void flush() = 0;
  /// True when a person watches the output (a terminal): progress marks are drawn only then.
  virtual bool interactive() const = 0;
  /// Draws a frame of the spinner, "(c)" and a carriage return, and flushes. A console on a
  /// terminal blanks it again before the text that comes next.
  virtual void drawSpinnerFrame(char frame);

  // Keyboard.
  /// Reads one typed line without its line end into `line`, keeping at most `maxChars`
  /// characters (the rest of the line is dropped). False when the input has ended.
  virtual bool readLine(std::string& line, std::size_t maxChars) = 0;
  /// As readLine, for a prompt of the given kind. A console that edits lines on a terminal
  /// lets the user edit, recall and complete the answer; by default it is readLine.
  virtual bool readAnswer(std::string& line, std::size_t maxChars, PromptKind) {
    return readLine(line, maxChars);
  }
  /// Tells at once whether a key press is waiting; consumes nothing. Called once per record,
  /// it may look at the keyboard itself only every few milliseconds.
  virtual bool keyWaiting() = 0;
  /// Takes the waiting key press: its character code, or 256 plus a code for keys without one.
  virtual int readKey() = 0;

  // Clock.
  virtual std::time_t now() = 0;

  // Files.
  /// The size in bytes of a named file, or nothing when it cannot be looked up.
  virtual std::optional<std::uint64_t> fileSize(const std::string& path) = 0;
  /// Looks for a file that comes with the program: `name` in the current directory, then in
  /// the directory of the program itself, then in each directory of PATH.
  virtual std::optional<std::string> findProgramFile(const std::string& name) = 0;

  // Helpers on top of the operations above.
  /// Plain write of a text as it stands.
  void say(std::string_view text) { writePlain(text); }
  /// Plain write, a printf-style format (base/format.h): `say<"%s - not found\n">(key)`.
  template <FormatText F, typename... Args>
  void say(const Args&... args) {
    writePlain(strFormat<F>(args...));
  }
  /// Coloured write of a text as it stands.
  void sayColoured(std::string_view text) { writeColoured(text); }
  /// Coloured write, a printf-style format.
  template <FormatText F, typename... Args>
  void sayColoured(const Args&... args) {
    writeColoured(strFormat<F>(args...));
  }
  void colour(int c) { setColour(c); }
  /// Flushes, then reads an answer line into `into`, at most `maxChars` characters, for a
  /// prompt of the kind `kind`. When the input has ended the program ends at once with exit
  /// code 0.
  void ask(std::string& into, std::size_t maxChars = kAnswerChars,
           PromptKind kind = PromptKind::kAnswer);

  /// The progress spinner, kept for the whole run.
  Spinner spinner;
};

}  // namespace tolven
