// What a terminal shows for the bytes a program writes to it: enough of a VT100 for the
// program's own output and the line editor's drawing (text with wrapping, CR, LF, BS, the
// cursor moves, erasing, clearing, colours passed over), so that tests can compare screens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolven::testutil {

class TerminalScreen {
 public:
  explicit TerminalScreen(std::size_t columns = 80) : columns_(columns) {}

  /// The bytes written to the terminal, in order.
  void feed(std::string_view bytes);

  /// The rows from the top (of everything written since the last clear), without trailing
  /// blanks; empty rows at the end are left out.
  std::vector<std::string> rows() const;
  /// The rows, each followed by "\n".
  std::string text() const;
  /// The row that the cursor is on, and its column.
  std::size_t cursorRow() const { return row_; }
  std::size_t cursorColumn() const { return column_; }
  /// True when a bell was written.
  bool rang() const { return rang_; }

 private:
  void put(std::string character);
  void escape(std::string_view parameters, char final);
  std::vector<std::string>& cells(std::size_t row);

  std::size_t columns_;
  std::vector<std::vector<std::string>> screen_;  ///< rows of cells, one character each
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  bool pendingWrap_ = false;  ///< the last column was written: the next character wraps
  bool rang_ = false;
  std::string partial_;  ///< the start of an escape sequence or character not yet complete
};

}  // namespace tolven::testutil
