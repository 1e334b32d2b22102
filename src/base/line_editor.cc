#include "base/line_editor.h"

#include <algorithm>
#include <utility>

namespace tolven {

namespace {

bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the character that starts at `pos`: a whole valid UTF-8 sequence, or one
// byte.
std::size_t unitLength(std::string_view text, std::size_t pos) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  if (pos + length > text.size()) return 1;
  for (std::size_t k = 1; k < length; ++k) {
    if (!isContinuation(static_cast<unsigned char>(text[pos + k]))) return 1;
  }
  return length;
}

// The start of the character before `pos`.
std::size_t previousStart(std::string_view text, std::size_t pos) {
  if (pos == 0) return 0;
  for (std::size_t back = 2; back <= 4 && back <= pos; ++back) {
    const std::size_t from = pos - back;
    if (!isContinuation(static_cast<unsigned char>(text[from])) && unitLength(text, from) == back) {
      return from;
    }
  }
  return pos - 1;
}

std::size_t nextStart(std::string_view text, std::size_t pos) {
  return pos >= text.size() ? text.size() : pos + unitLength(text, pos);
}

// Letters and digits, and the bytes of characters beyond ASCII, make up the words of the
// word motions; Ctrl-W goes back to a blank instead.
bool isWordByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

std::size_t wordStartBefore(std::string_view text, std::size_t pos) {
  while (pos > 0 && !isWordByte(static_cast<unsigned char>(text[pos - 1]))) --pos;
  while (pos > 0 && isWordByte(static_cast<unsigned char>(text[pos - 1]))) --pos;
  return pos;
}

std::size_t wordEndAfter(std::string_view text, std::size_t pos) {
  while (pos < text.size() && !isWordByte(static_cast<unsigned char>(text[pos]))) ++pos;
  while (pos < text.size() && isWordByte(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

std::size_t blankWordStartBefore(std::string_view text, std::size_t pos) {
  while (pos > 0 && text[pos - 1] == ' ') --pos;
  while (pos > 0 && text[pos - 1] != ' ') --pos;
  return pos;
}

void appendCsi(std::string& out, std::size_t count, char final) {
  out += "\x1b[";
  out += std::to_string(count);
  out += final;
}

EditKey key(EditAction action) {
  return EditKey{action, 0};
}

EditKey keyOf(int c, const NextByte& next, const SpecialKeys& special);

// The keys that send "ESC [" sequences: cursor keys, Home, End, Delete, with or without
// Ctrl or Alt.
EditKey csiKey(const NextByte& next) {
  std::string parameters;
  for (int length = 0; length < 32; ++length) {
    const int c = next(kKeySequenceMillis);
    if (c < 0x20 || c > 0x7e) return key(EditAction::kNone);
    if (c < 0x40) {
      parameters += static_cast<char>(c);
      continue;
    }
    const std::size_t semicolon = parameters.find(';');
    const std::string first = parameters.substr(0, semicolon);
    const std::string modifier =
        semicolon == std::string::npos ? std::string() : parameters.substr(semicolon + 1);
    // Ctrl and Alt with the cursor keys move by words.
    const bool byWord = modifier == "5" || modifier == "3";
    switch (c) {
      case 'A':
        return key(EditAction::kPrevious);
      case 'B':
        return key(EditAction::kNext);
      case 'C':
        return key(byWord ? EditAction::kWordRight : EditAction::kRight);
      case 'D':
        return key(byWord ? EditAction::kWordLeft : EditAction::kLeft);
      case 'H':
        return key(EditAction::kHome);
      case 'F':
        return key(EditAction::kEnd);
      case '~':
        if (first == "1" || first == "7") return key(EditAction::kHome);
        if (first == "4" || first == "8") return key(EditAction::kEnd);
        if (first == "3") return key(EditAction::kDelete);
        return key(EditAction::kNone);
      default:
        return key(EditAction::kNone);
    }
  }
  return key(EditAction::kNone);
}

// After ESC: a key's sequence, Alt with a letter, or the ESC key alone, which does nothing at
// a prompt. An ESC before any other key is passed over.
EditKey escapeKey(const NextByte& next, const SpecialKeys& special) {
  const int c = next(kKeySequenceMillis);
  if (c < 0) return key(EditAction::kNone);
  switch (c) {
    case '[':
      return csiKey(next);
    case 'O':
      switch (next(kKeySequenceMillis)) {
        case 'A':
          return key(EditAction::kPrevious);
        case 'B':
          return key(EditAction::kNext);
        case 'C':
          return key(EditAction::kRight);
        case 'D':
          return key(EditAction::kLeft);
        case 'H':
          return key(EditAction::kHome);
        case 'F':
          return key(EditAction::kEnd);
        default:
          return key(EditAction::kNone);
      }
    case 'b':
    case 'B':
      return key(EditAction::kWordLeft);
    case 'f':
    case 'F':
      return key(EditAction::kWordRight);
    case 'd':
    case 'D':
      return key(EditAction::kKillWordAfter);
    case 127:
    case 8:
      return key(EditAction::kKillAlnumBefore);
    default:
      return keyOf(c, next, special);
  }
}

EditKey keyOf(int c, const NextByte& next, const SpecialKeys& special) {
  const auto is = [c](unsigned char wanted) { return wanted != 0 && c == wanted; };
  if (c < 0) return key(EditAction::kInputEnded);
  if (c == '\r' || c == '\n') return key(EditAction::kAccept);
  if (is(special.interrupt)) return key(EditAction::kInterrupt);
  if (is(special.quit)) return key(EditAction::kQuit);
  if (is(special.suspend)) return key(EditAction::kSuspend);
  if (c == 27) return escapeKey(next, special);
  if (is(special.erase) || c == 127 || c == 8) return key(EditAction::kBackspace);
  if (is(special.kill)) return key(EditAction::kKillToStart);
  if (is(special.wordErase)) return key(EditAction::kKillWordBefore);
  if (is(special.endOfFile)) return key(EditAction::kDeleteOrEnd);
  switch (c) {
    case 1:
      return key(EditAction::kHome);
    case 2:
      return key(EditAction::kLeft);
    case 4:
      return key(EditAction::kDeleteOrEnd);
    case 5:
      return key(EditAction::kEnd);
    case 6:
      return key(EditAction::kRight);
    case 9:
      return key(EditAction::kComplete);
    case 11:
      return key(EditAction::kKillToEnd);
    case 14:
      return key(EditAction::kNext);
    case 16:
      return key(EditAction::kPrevious);
    case 21:
      return key(EditAction::kKillToStart);
    case 23:
      return key(EditAction::kKillWordBefore);
    case 25:
      return key(EditAction::kYank);
    default:
      break;
  }
  // Other control characters are not typed into an answer.
  if (c < 32) return key(EditAction::kNone);
  return EditKey{EditAction::kInsert, static_cast<char>(c)};
}

}  // namespace

EditKey readEditKey(const NextByte& next, const SpecialKeys& special) {
  return keyOf(next(-1), next, special);
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  std::size_t k = 0;
  while (k < text.size()) {
    if (text[k] == '\x1b' && k + 1 < text.size() && text[k + 1] == '[') {
      // An escape sequence of the console: parameters up to a final byte.
      k += 2;
      while (k < text.size() && (text[k] < 0x40 || text[k] > 0x7e)) ++k;
      if (k < text.size()) ++k;
      continue;
    }
    k += unitLength(text, k);
    ++width;
  }
  return width;
}

LineEditor::LineEditor(std::string prompt, std::size_t columns,
                       const std::vector<std::string>* history, Completer completer)
    : prompt_(std::move(prompt)),
      columns_(std::max<std::size_t>(columns, 2)),
      history_(history),
      completer_(std::move(completer)) {
  const std::size_t promptWidth = displayWidth(prompt_);
  startColumn_ = promptWidth % columns_;
  // A prompt that fills its last row leaves the cursor at that row's end, waiting for the next
  // character to wrap: the answer starts on the next row.
  startsOnNewRow_ = promptWidth > 0 && startColumn_ == 0;
  if (startsOnNewRow_) pending_ = "\r\n";
  historyIndex_ = history_ == nullptr ? 0 : history_->size();
  shownCursor_ = startColumn_;
}

std::size_t LineEditor::positionOf(std::size_t pos) const {
  return startColumn_ + displayWidth(std::string_view(text_).substr(0, pos));
}

void LineEditor::setText(std::string text) {
  if (text.size() > kEditorMaxBytes) text.resize(kEditorMaxBytes);
  text_ = std::move(text);
  cursor_ = text_.size();
}

void LineEditor::insert(std::string_view bytes) {
  if (text_.size() + bytes.size() > kEditorMaxBytes) return;
  text_.insert(cursor_, bytes);
  cursor_ += bytes.size();
}

void LineEditor::erase(std::size_t from, std::size_t to, bool keep) {
  if (to <= from) return;
  if (keep) {
    // Kills one after another make one text for Ctrl-Y, in the order of the line.
    const std::string cut = text_.substr(from, to - from);
    if (!lastWasKill_) {
      killed_ = cut;
    } else if (to == cursor_ && from < cursor_) {
      killed_ = cut + killed_;
    } else {
      killed_ += cut;
    }
    killedNow_ = true;
  }
  text_.erase(from, to - from);
  cursor_ = from;
}

void LineEditor::recall(std::size_t index) {
  if (history_ == nullptr) return;
  if (historyIndex_ == history_->size()) newLine_ = text_;
  historyIndex_ = index;
  setText(index == history_->size() ? newLine_ : (*history_)[index]);
}

LineEditor::Outcome LineEditor::apply(const EditKey& pressed) {
  const bool tab = pressed.action == EditAction::kComplete;
  const bool secondTab = tab && lastWasTab_;
  lastWasTab_ = tab;
  killedNow_ = false;
  switch (pressed.action) {
    case EditAction::kInsert:
      insert(std::string_view(&pressed.byte, 1));
      break;
    case EditAction::kLeft:
      cursor_ = previousStart(text_, cursor_);
      break;
    case EditAction::kRight:
      cursor_ = nextStart(text_, cursor_);
      break;
    case EditAction::kHome:
      cursor_ = 0;
      break;
    case EditAction::kEnd:
      cursor_ = text_.size();
      break;
    case EditAction::kWordLeft:
      cursor_ = wordStartBefore(text_, cursor_);
      break;
    case EditAction::kWordRight:
      cursor_ = wordEndAfter(text_, cursor_);
      break;
    case EditAction::kBackspace:
      erase(previousStart(text_, cursor_), cursor_, false);
      break;
    case EditAction::kDeleteOrEnd:
      if (text_.empty()) return Outcome::kEnded;
      [[fallthrough]];
    case EditAction::kDelete:
      erase(cursor_, nextStart(text_, cursor_), false);
      break;
    case EditAction::kKillToEnd:
      erase(cursor_, text_.size(), true);
      break;
    case EditAction::kKillToStart:
      erase(0, cursor_, true);
      break;
    case EditAction::kKillWordBefore:
      erase(blankWordStartBefore(text_, cursor_), cursor_, true);
      break;
    case EditAction::kKillWordAfter:
      erase(cursor_, wordEndAfter(text_, cursor_), true);
      break;
    case EditAction::kKillAlnumBefore:
      erase(wordStartBefore(text_, cursor_), cursor_, true);
      break;
    case EditAction::kYank:
      insert(killed_);
      break;
    case EditAction::kPrevious:
      if (historyIndex_ > 0) recall(historyIndex_ - 1);
      break;
    case EditAction::kNext:
      if (history_ != nullptr && historyIndex_ < history_->size()) recall(historyIndex_ + 1);
      break;
    case EditAction::kComplete:
      complete(secondTab);
      break;
    case EditAction::kAccept:
      return Outcome::kAccepted;
    case EditAction::kInputEnded:
      // What was typed before the input ended still counts as a line.
      return text_.empty() ? Outcome::kEnded : Outcome::kAccepted;
    case EditAction::kNone:
    case EditAction::kInterrupt:
    case EditAction::kQuit:
    case EditAction::kSuspend:
      break;
  }
  lastWasKill_ = killedNow_;
  return Outcome::kEditing;
}

void LineEditor::complete(bool secondTab) {
  if (!completer_) return;
  const std::string typed = text_.substr(0, cursor_);
  const Completion completion = completer_(typed);
  if (completion.text != typed) {
    const std::string rest = text_.substr(cursor_);
    if (completion.text.size() + rest.size() > kEditorMaxBytes) return;
    text_ = completion.text + rest;
    cursor_ = completion.text.size();
    return;
  }
  if (secondTab && completion.choices.size() > 1) listChoices(completion.choices);
}

void LineEditor::listChoices(const std::vector<std::string>& choices) {
  // Under the answer as it stands, which may not have been drawn yet.
  std::string out;
  moveToEnd(out);
  if (!onNewRow(shownText_)) out += "\r\n";
  // In columns, down each column first, as a shell lists them.
  std::size_t width = 0;
  for (const std::string& choice : choices) width = std::max(width, displayWidth(choice));
  width += 2;
  const std::size_t perRow = std::max<std::size_t>(1, columns_ / width);
  const std::size_t rows = (choices.size() + perRow - 1) / perRow;
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < perRow; ++column) {
      const std::size_t k = column * rows + row;
      if (k >= choices.size()) break;
      out += choices[k];
      const bool last = column + 1 == perRow || (column + 1) * rows + row >= choices.size();
      if (!last) out.append(width - displayWidth(choices[k]), ' ');
    }
    out += "\r\n";
  }
  showPromptAgain(out);
  pending_ = std::move(out);
}

void LineEditor::showPromptAgain(std::string& out) {
  out += prompt_;
  if (startsOnNewRow_) out += "\r\n";
  shownText_.clear();
  shownCursor_ = startColumn_;
}

bool LineEditor::onNewRow(const std::string& shown) const {
  // The cursor after the answer sits at the start of a row of its own: the answer ended at a
  // row's end and the cursor was moved on, or the prompt filled its row and nothing was typed.
  const std::size_t end = startColumn_ + displayWidth(shown);
  return end % columns_ == 0 && (!shown.empty() || startsOnNewRow_);
}

void LineEditor::moveCursor(std::string& out, std::size_t from, std::size_t to) {
  const std::size_t fromRow = from / columns_;
  const std::size_t toRow = to / columns_;
  if (fromRow == toRow) {
    if (to < from) appendCsi(out, from - to, 'D');
    if (to > from) appendCsi(out, to - from, 'C');
    return;
  }
  if (toRow < fromRow) appendCsi(out, fromRow - toRow, 'A');
  if (toRow > fromRow) appendCsi(out, toRow - fromRow, 'B');
  out += '\r';
  if (to % columns_ > 0) appendCsi(out, to % columns_, 'C');
}

void LineEditor::draw(std::string& out) {
  out += pending_;
  pending_.clear();
  const std::size_t target = positionOf(cursor_);
  if (text_ != shownText_) {
    const std::size_t shownEnd = startColumn_ + displayWidth(shownText_);
    if (text_.starts_with(shownText_) && shownCursor_ == shownEnd) {
      // Typed at the end: only the new characters are written.
      out.append(text_, shownText_.size());
    } else {
      // From the start of the answer, the screen cleared below it, the whole answer again.
      moveCursor(out, shownCursor_, startColumn_);
      out += "\x1b[J";
      out += text_;
    }
    shownText_ = text_;
    shownCursor_ = startColumn_ + displayWidth(text_);
    // At the end of the last column the terminal waits to wrap: the cursor is moved on to
    // the next row, so that it is where the next character goes.
    if (onNewRow(shownText_) && !shownText_.empty()) out += "\r\n";
  }
  moveCursor(out, shownCursor_, target);
  shownCursor_ = target;
}

void LineEditor::moveToEnd(std::string& out) {
  const std::size_t keep = cursor_;
  cursor_ = text_.size();
  draw(out);
  cursor_ = keep;
}

void LineEditor::finish(std::string& out) {
  moveToEnd(out);
  if (!onNewRow(shownText_)) out += "\r\n";
}

void LineEditor::redrawLine(std::string& out) {
  out += pending_;
  pending_.clear();
  out += "\r\x1b[K";
  showPromptAgain(out);
  draw(out);
}

}  // namespace tolven
