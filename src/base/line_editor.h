// The line editor of the prompts on a terminal: the keys that edit the answer, recall earlier
// answers and complete paths, and the drawing of the answer after the prompt that is already
// on the screen.
//
// The editor draws nothing but the answer being typed: the prompt stays as the program wrote
// it, and the editor never rings the bell or shows a text of its own. The one exception is
// the list of choices on a second Tab at a path prompt, after which the prompt line is shown
// again. Every redraw starts where the answer starts, so that an answer longer than the line
// wraps as it does when the terminal itself echoes it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolven {

/// What a key does in the editor.
enum class EditAction {
  kNone,             ///< nothing (an unknown key, a lone ESC)
  kInsert,           ///< inserts the key's bytes at the cursor
  kLeft,             ///< Left, Ctrl-B
  kRight,            ///< Right, Ctrl-F
  kHome,             ///< Home, Ctrl-A
  kEnd,              ///< End, Ctrl-E
  kWordLeft,         ///< Ctrl-Left, Alt-B
  kWordRight,        ///< Ctrl-Right, Alt-F
  kBackspace,        ///< Backspace, Ctrl-H, the terminal's erase character
  kDelete,           ///< Delete
  kDeleteOrEnd,      ///< Ctrl-D: deletes at the cursor; on an empty line ends the input
  kKillToEnd,        ///< Ctrl-K
  kKillToStart,      ///< Ctrl-U, the terminal's kill character
  kKillWordBefore,   ///< Ctrl-W: back to the previous blank
  kKillWordAfter,    ///< Alt-D
  kKillAlnumBefore,  ///< Alt-Backspace
  kYank,             ///< Ctrl-Y: the text last killed
  kPrevious,         ///< Up, Ctrl-P
  kNext,             ///< Down, Ctrl-N
  kComplete,         ///< Tab
  kAccept,           ///< Enter (CR or LF)
  kInterrupt,        ///< the terminal's interrupt character (Ctrl-C)
  kQuit,             ///< the terminal's quit character (Ctrl-\)
  kSuspend,          ///< the terminal's suspend character (Ctrl-Z)
  kInputEnded,       ///< the input has ended
};

struct EditKey {
  EditAction action = EditAction::kNone;
  char byte = 0;  ///< for kInsert: the byte to insert
};

/// The terminal's own special characters; 0 for one that is switched off.
struct SpecialKeys {
  unsigned char erase = 127;
  unsigned char kill = 21;
  unsigned char wordErase = 23;
  unsigned char endOfFile = 4;
  unsigned char interrupt = 3;
  unsigned char quit = 28;
  unsigned char suspend = 26;
};

/// The bytes of the keyboard. `next(waitMillis)` gives the next byte, waiting at most
/// `waitMillis` (for ever when negative); -1 when none came in time or the input has ended.
using NextByte = std::function<int(int waitMillis)>;

/// How long the bytes of one key's sequence may be apart: an ESC that nothing follows in this
/// time is the ESC key itself.
inline constexpr int kKeySequenceMillis = 50;

/// Reads one key from the keyboard.
EditKey readEditKey(const NextByte& next, const SpecialKeys& special);

/// The columns that `text` takes on the terminal: one for each character (a valid UTF-8
/// sequence, or a single byte that is none), nothing for the escape sequences of colours.
std::size_t displayWidth(std::string_view text);

/// Completes a path typed up to the cursor.
struct Completion {
  std::string text;                  ///< the typed text completed as far as the matches agree
  std::vector<std::string> choices;  ///< the names that match, when there are several
};
using Completer = std::function<Completion(const std::string& typed)>;

/// The longest answer the editor holds, in bytes, as a terminal's own line input does.
inline constexpr std::size_t kEditorMaxBytes = 4095;

class LineEditor {
 public:
  /// `prompt` is the line on the screen before the answer, as it was sent (colours
  /// included), shown again after a list of choices; `columns` is the terminal's width.
  /// `history` holds the earlier answers of this kind of prompt, the oldest first; the
  /// editor only reads it. Without a `completer`, Tab does nothing.
  LineEditor(std::string prompt, std::size_t columns, const std::vector<std::string>* history,
             Completer completer = {});

  enum class Outcome {
    kEditing,   ///< the answer is still being typed
    kAccepted,  ///< Enter: the answer is text()
    kEnded,     ///< Ctrl-D on an empty line, or the input ended with nothing typed
  };

  /// Applies one key. Drawing is left to draw(), except for the list of choices.
  Outcome apply(const EditKey& key);

  /// Appends to `out` what brings the screen up to date with the answer and its cursor.
  void draw(std::string& out);
  /// Appends what ends the answer on the screen as the terminal's echo of Enter would: the
  /// cursor after the answer, then on a new line.
  void finish(std::string& out);
  /// The cursor after the answer, which stays on its line (before a control character is
  /// echoed).
  void moveToEnd(std::string& out);
  /// Shows the prompt and the answer again from the start of the cursor's line: after the
  /// program was stopped and continued, when the screen may have changed.
  void redrawLine(std::string& out);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }

 private:
  void setText(std::string text);
  void insert(std::string_view bytes);
  /// Removes the bytes from `from` to `to`; `keep` keeps them for Ctrl-Y.
  void erase(std::size_t from, std::size_t to, bool keep);
  void recall(std::size_t index);
  void complete(bool secondTab);
  void listChoices(const std::vector<std::string>& choices);
  /// The prompt again, the answer not yet shown after it.
  void showPromptAgain(std::string& out);
  /// True when the cursor after `shown` sits at the start of a row of its own.
  bool onNewRow(const std::string& shown) const;
  /// The screen position of byte `pos`, in columns from the start of the row where the answer
  /// begins (the prompt's last row, or the next one when the prompt filled it).
  std::size_t positionOf(std::size_t pos) const;
  /// Moves the terminal's cursor from screen position `from` to `to`.
  void moveCursor(std::string& out, std::size_t from, std::size_t to);

  std::string prompt_;
  std::size_t columns_;
  std::size_t startColumn_;  ///< where the answer begins on its first row
  bool startsOnNewRow_;      ///< the prompt filled its row: the answer begins on the next one
  const std::vector<std::string>* history_;
  Completer completer_;

  std::string text_;
  std::size_t cursor_ = 0;    ///< byte offset, at a character's start
  std::size_t historyIndex_;  ///< the entry shown; the history's size for the new line
  std::string newLine_;       ///< the line being typed while an earlier one is shown
  std::string killed_;        ///< the text last killed, for Ctrl-Y
  bool lastWasTab_ = false;
  bool lastWasKill_ = false;  ///< the key before killed text: a kill now adds to it
  bool killedNow_ = false;

  std::string pending_;          ///< drawing not yet handed out
  std::string shownText_;        ///< the answer as it is on the screen
  std::size_t shownCursor_ = 0;  ///< the screen position of the terminal's cursor
};

}  // namespace tolven
