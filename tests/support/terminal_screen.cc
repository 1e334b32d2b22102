/*
 * Rebuilds from a program's output bytes the picture a terminal would show. feed cuts the bytes
 * into control characters, escape sequences and whole UTF-8 characters; put and escape then change
 * the grid and the cursor, and rows and text read the result back. Rows are added as the cursor
 * reaches them and nothing scrolls, so lines that a real terminal would have pushed off the top
 * remain.
 */
#include "support/terminal_screen.h"

#include <algorithm>
#include <cstdlib>

namespace tolven::testutil {

namespace {

// The number in an escape sequence's parameters, or `otherwise` when there is none.
std::size_t parameter(std::string_view parameters, std::size_t index, std::size_t otherwise) {
  // For "5;12" and index 1, from moves past the semicolon to 2 and the field is "12".
  std::size_t from = 0;
  for (std::size_t k = 0; k < index; ++k) {
    from = parameters.find(';', from);
    if (from == std::string_view::npos) return otherwise;
    ++from;
  }
  const std::string_view field = parameters.substr(from, parameters.find(';', from) - from);
  if (field.empty()) return otherwise;
  return static_cast<std::size_t>(std::strtoul(std::string(field).c_str(), nullptr, 10));
}

}  // namespace

// Grows the grid on demand to include the row; the reference holds only until a later call adds
// rows.
std::vector<std::string>& TerminalScreen::cells(std::size_t row) {
  if (screen_.size() <= row) screen_.resize(row + 1);
  std::vector<std::string>& line = screen_[row];
  if (line.size() < columns_) line.resize(columns_, " ");
  return line;
}

void TerminalScreen::put(std::string character) {
  // A character in the last column leaves the cursor there, and the wrap waits for the next
  // printable one. A carriage return in between cancels it, so a full line followed by "\r\n"
  // leaves no blank row.
  if (pendingWrap_) {
    pendingWrap_ = false;
    ++row_;
    column_ = 0;
  }
  cells(row_)[column_] = std::move(character);
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    pendingWrap_ = true;
  }
}

void TerminalScreen::escape(std::string_view parameters, char final) {
  // A count of 0 moves by one, like a missing count.
  const std::size_t n = std::max<std::size_t>(parameter(parameters, 0, 1), 1);
  if (final != 'm') pendingWrap_ = false;
  switch (final) {
    case 'A':
      row_ = row_ >= n ? row_ - n : 0;
      break;
    case 'B':
      row_ += n;
      break;
    case 'C':
      column_ = std::min(column_ + n, columns_ - 1);
      break;
    case 'D':
      column_ = column_ >= n ? column_ - n : 0;
      break;
    case 'H':
      row_ = parameter(parameters, 0, 1) - 1;
      column_ = parameter(parameters, 1, 1) - 1;
      break;
    case 'K': {
      std::vector<std::string>& line = cells(row_);
      const std::size_t mode = parameter(parameters, 0, 0);
      const std::size_t from = mode == 0 ? column_ : 0;
      // Mode 1 erases up to and including the cursor's cell, hence the + 1.
      const std::size_t to = mode == 1 ? column_ + 1 : columns_;
      std::fill(line.begin() + static_cast<std::ptrdiff_t>(from),
                line.begin() + static_cast<std::ptrdiff_t>(to), " ");
      break;
    }
    case 'J':
      if (parameter(parameters, 0, 0) == 2) {
        screen_.clear();
      } else {
        std::vector<std::string>& line = cells(row_);
        std::fill(line.begin() + static_cast<std::ptrdiff_t>(column_), line.end(), " ");
        if (screen_.size() > row_ + 1) screen_.resize(row_ + 1);
      }
      break;
    default:
      break;  // colours and the rest change nothing on the screen
  }
}

void TerminalScreen::feed(std::string_view bytes) {
  for (char byte : bytes) {
    // partial_ outlives the call, so a sequence or character split between two feeds is still
    // completed.
    partial_ += byte;
    const unsigned char lead = static_cast<unsigned char>(partial_[0]);
    if (lead == 0x1b) {
      // ESC [ parameters final, or ESC and one more byte.
      if (partial_.size() < 2) continue;
      if (partial_[1] == '[') {
        const unsigned char last = static_cast<unsigned char>(partial_.back());
        // The '[' itself lies in the range of final bytes, so a length of 2 must not end the
        // sequence.
        if (partial_.size() == 2 || last < 0x40 || last > 0x7e) continue;
        escape(std::string_view(partial_).substr(2, partial_.size() - 3), static_cast<char>(last));
      }
      partial_.clear();
      continue;
    }
    if (lead >= 0xC0) {
      const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (partial_.size() < length) continue;
    }
    std::string character;
    character.swap(partial_);
    switch (lead) {
      case '\r':
        column_ = 0;
        pendingWrap_ = false;
        break;
      case '\n':
        // Moves down only; the column stays until a carriage return resets it.
        ++row_;
        pendingWrap_ = false;
        break;
      case '\b':
        if (column_ > 0) --column_;
        pendingWrap_ = false;
        break;
      case '\a':
        rang_ = true;
        break;
      default:
        if (lead >= 32 && lead != 127) put(std::move(character));
        break;
    }
  }
}

std::vector<std::string> TerminalScreen::rows() const {
  std::vector<std::string> result;
  for (const std::vector<std::string>& line : screen_) {
    std::string text;
    for (const std::string& cell : line) text += cell;
    // For a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    result.push_back(text);
  }
  while (!result.empty() && result.back().empty()) result.pop_back();
  return result;
}

std::string TerminalScreen::text() const {
  std::string all;
  for (const std::string& row : rows()) all += row + "\n";
  return all;
}

}  // namespace tolven::testutil
