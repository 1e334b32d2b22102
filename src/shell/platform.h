// The console, keyboard, clock and file services that the rest of the program uses. Nothing
// outside the implementations of this interface touches the terminal.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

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

class Platform {
 public:
  virtual ~Platform() = default;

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

  // Keyboard.
  /// Reads one typed line without its line end into `line`, keeping at most `maxChars`
  /// characters (the rest of the line is dropped). False when the input has ended.
  virtual bool readLine(std::string& line, std::size_t maxChars) = 0;
  /// Tells at once whether a key press is waiting; consumes nothing.
  virtual bool keyWaiting() = 0;
  /// Takes the waiting key press: its character code, or 256 plus a code for keys without one.
  virtual int readKey() = 0;

  // Clock.
  virtual std::time_t now() = 0;

  // Files.
  /// The size in bytes of a named file, or nothing when it cannot be looked up.
  virtual std::optional<std::uint64_t> fileSize(const std::string& path) = 0;
  /// Looks for `name` in the current directory, then in each directory of PATH.
  virtual std::optional<std::string> findOnPath(const std::string& name) = 0;
};

/// "Www Mmm dd hh:mm:ss yyyy\n": the clock text of `t` in local time, the day always with two
/// digits.
std::string clockText(std::time_t t);

/// Resolves a typed path on this system: both "/" and "\" separate directories; when the path
/// does not exist as given, each component is matched against its directory without regard to
/// case, an exact match preferred. Returns the path to open, or nothing when no file matches.
std::optional<std::string> resolvePath(const std::string& typed);

/// True when `path` names a regular file that can be opened for reading.
bool isReadableFile(const std::string& path);

}  // namespace tolven
