// The line editor on its own: the keys read from the terminal's bytes, what each key does to
// the answer, the recall of earlier answers, and the drawing, checked on a model of the
// terminal's screen after every key: the prompt stays, the answer follows it and wraps as the
// terminal's own echo wraps it, the cursor is where the next character goes.
#include "base/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_screen.h"

namespace tolven {
namespace {

using testutil::TerminalScreen;

// A keyboard that has typed `bytes`, all at once.
struct Keyboard {
  std::string bytes;
  std::size_t pos = 0;
  NextByte next() {
    return
        [this](int) { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1; };
  }
  bool empty() const { return pos >= bytes.size(); }
};

std::vector<EditAction> actionsOf(std::string bytes, const SpecialKeys& special = {}) {
  Keyboard keyboard{std::move(bytes)};
  const NextByte next = keyboard.next();
  std::vector<EditAction> actions;
  while (!keyboard.empty()) actions.push_back(readEditKey(next, special).action);
  return actions;
}

// The answer after typing `bytes`, with "|" where the cursor is.
std::string edited(std::string bytes, const std::vector<std::string>* history = nullptr) {
  LineEditor editor("> ", 80, history);
  Keyboard keyboard{std::move(bytes)};
  const NextByte next = keyboard.next();
  while (!keyboard.empty()) editor.apply(readEditKey(next, {}));
  return editor.text().substr(0, editor.cursor()) + "|" + editor.text().substr(editor.cursor());
}

TEST(LineEditorTest, KeysAreReadWholeFromTheirBytes) {
  using A = EditAction;
  struct Case {
    const char* bytes;
    std::vector<EditAction> actions;
  };
  const Case cases[] = {
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {A::kPrevious, A::kNext, A::kRight, A::kLeft}},
      {"\x1bOA\x1bOH\x1bOF", {A::kPrevious, A::kHome, A::kEnd}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[7~\x1b[4~\x1b[8~",
       {A::kHome, A::kEnd, A::kHome, A::kHome, A::kEnd, A::kEnd}},
      {"\x1b[3~\x7f\x08", {A::kDelete, A::kBackspace, A::kBackspace}},
      {"\x1b[1;5C\x1b[1;5D\x1b[1;3D\x1b"
       "b\x1b"
       "f",
       {A::kWordRight, A::kWordLeft, A::kWordLeft, A::kWordLeft, A::kWordRight}},
      {"\x01\x05\x02\x06\x0b\x15\x17\x19\x10\x0e\t",
       {A::kHome, A::kEnd, A::kLeft, A::kRight, A::kKillToEnd, A::kKillToStart, A::kKillWordBefore,
        A::kYank, A::kPrevious, A::kNext, A::kComplete}},
      {"\x1b"
       "d\x1b\x7f",
       {A::kKillWordAfter, A::kKillAlnumBefore}},
      {"\r\n\x04", {A::kAccept, A::kAccept, A::kDeleteOrEnd}},
      {"\x03\x1c\x1a", {A::kInterrupt, A::kQuit, A::kSuspend}},
      // The ESC key alone does nothing; before another key it is passed over.
      {"\x1b", {A::kNone}},
      {"\x1bx\x1b\r", {A::kInsert, A::kAccept}},
      // Keys without a meaning here are read whole and do nothing: F5, the start of a paste,
      // other control characters.
      {"\x1b[15~\x1b[200~\x07\x1b[2;5Q", {A::kNone, A::kNone, A::kNone, A::kNone}},
      {"a\xc3\xa5", {A::kInsert, A::kInsert, A::kInsert}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(actionsOf(c.bytes), c.actions);
  }
  // The terminal's own special characters count, and one that is switched off is a plain key.
  SpecialKeys special;
  special.erase = 8;
  special.kill = 24;  // Ctrl-X
  special.interrupt = 0;
  EXPECT_EQ(actionsOf("\x08\x18\x03", special),
            (std::vector<EditAction>{A::kBackspace, A::kKillToStart, A::kNone}));
}

TEST(LineEditorTest, EachKeyChangesTheAnswerAsItShould) {
  struct Case {
    const char* bytes;
    const char* result;
  };
  const Case cases[] = {
      {"abc", "abc|"},
      {"ac\x1b[Db", "ab|c"},
      {"abc\x01X\x05Y", "XabcY|"},
      {"abc\x1b[D\x1b[D\x7f", "|bc"},
      {"abc\x01\x1b[3~", "|bc"},
      {"abc\x01\x04", "|bc"},
      {"abc\x04", "abc|"},
      {"abc def\x1b[D\x1b[D\x0b", "abc d|"},
      {"abc def\x1b[D\x1b[D\x15", "|ef"},
      {"one two  \x17", "one |"},
      {"one two\x17\x17\x19", "one two|"},
      {"a/b.ged\x1b\x7f", "a/b.|"},
      {"one two\x01\x1b"
       "d",
       "| two"},
      {"one two three\x1b[1;5D\x1b[1;5D", "one |two three"},
      {"one two\x01\x1b[1;5C", "one| two"},
      {"\x7f\x1b[D\x1b[3~\x0b", "|"},
      // Characters beyond ASCII move and go as one.
      {"a\xc3\xa5\xe2\x82\xac\x1b[D\x1b[D\x7f", "|\xc3\xa5\xe2\x82\xac"},
      {"\xc3\xa5"
       "b\x1b[D\x1b[Dx",
       "x|\xc3\xa5"
       "b"},
      // Tab without a completer, and an ESC alone, do nothing.
      {"ab\t\x1b", "ab|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(edited(c.bytes), c.result);
  }
  // The answer holds as many bytes as a terminal's own line does, and no more.
  EXPECT_EQ(edited(std::string(5000, 'a')).size(), kEditorMaxBytes + 1);
}

TEST(LineEditorTest, UpAndDownWalkTheEarlierAnswersAndKeepTheNewLine) {
  const std::vector<std::string> history = {"I123", "I124"};
  EXPECT_EQ(edited("F4\x1b[A", &history), "I124|");
  EXPECT_EQ(edited("F4\x1b[A\x1b[A\x1b[A", &history), "I123|");
  EXPECT_EQ(edited("F4\x1b[A\x1b[A\x1b[B", &history), "I124|");
  EXPECT_EQ(edited("F4\x1b[A\x1b[A\x1b[B\x1b[B\x1b[B", &history), "F4|");
  EXPECT_EQ(edited("F4\x1b[A"
                   "5\x1b[B",
                   &history),
            "F4|");
  EXPECT_EQ(edited("\x1b[A\x1b[B", nullptr), "|");
}

TEST(LineEditorTest, CtrlDOnAnEmptyLineAndTheEndOfInputEndTheAnswer) {
  LineEditor editor("> ", 80, nullptr);
  EXPECT_EQ(editor.apply({EditAction::kDeleteOrEnd, 0}), LineEditor::Outcome::kEnded);
  EXPECT_EQ(editor.apply({EditAction::kInputEnded, 0}), LineEditor::Outcome::kEnded);
  editor.apply({EditAction::kInsert, 'x'});
  EXPECT_EQ(editor.apply({EditAction::kDeleteOrEnd, 0}), LineEditor::Outcome::kEditing);
  EXPECT_EQ(editor.apply({EditAction::kInputEnded, 0}), LineEditor::Outcome::kAccepted);
  EXPECT_EQ(editor.apply({EditAction::kAccept, 0}), LineEditor::Outcome::kAccepted);
}

// The screen that a terminal of `columns` shows for `prompt` followed by `answer`.
std::vector<std::string> wrapped(const std::string& prompt, const std::string& answer,
                                 std::size_t columns) {
  TerminalScreen screen(columns);
  screen.feed(prompt + answer);
  return screen.rows();
}

TEST(LineEditorTest, TheScreenShowsThePromptAndTheAnswerAfterEveryKey) {
  constexpr std::size_t kColumns = 20;
  const std::vector<std::string> history = {std::string(47, 'h'), "short"};
  // Keys that insert, delete, move and recall across the rows of a wrapped answer.
  const std::vector<std::string> keys = {std::string(37, 'a'),
                                         "\x01",
                                         "\x1b[C\x1b[C\x1b[C",
                                         "X",
                                         "\x05",
                                         "\x7f\x7f\x7f\x7f\x7f",
                                         "\x01\x0b",
                                         "bcd",
                                         "\x1b[A",
                                         "\x1b[A",
                                         "\x01\x1b[C",
                                         "\xc3\xa5",
                                         "\x05",
                                         "\x15",
                                         std::string(15, 'z'),
                                         "\x1b[D",
                                         "\x1b[B\x1b[B",
                                         "x",
                                         std::string(14, 'y'),
                                         "\x7f"};
  for (const std::string& prompt :
       std::vector<std::string>{"Ask: ", std::string(20, 'p'), std::string(35, 'q')}) {
    SCOPED_TRACE(prompt);
    LineEditor editor(prompt, kColumns, &history);
    TerminalScreen screen(kColumns);
    screen.feed(prompt);
    std::string answer;
    for (const std::string& bytes : keys) {
      SCOPED_TRACE(testing::PrintToString(bytes));
      Keyboard keyboard{bytes};
      const NextByte next = keyboard.next();
      while (!keyboard.empty()) editor.apply(readEditKey(next, {}));
      std::string out;
      editor.draw(out);
      screen.feed(out);
      EXPECT_EQ(out.find('\a'), std::string::npos);
      ASSERT_EQ(screen.rows(), wrapped(prompt, editor.text(), kColumns)) << screen.text();
      // The cursor is where the character at the cursor is shown (at the start of the next
      // row after a full one).
      const std::size_t at = displayWidth(prompt + editor.text().substr(0, editor.cursor()));
      EXPECT_EQ(screen.cursorRow(), at / kColumns);
      EXPECT_EQ(screen.cursorColumn(), at % kColumns);
    }
    // Enter leaves the cursor at the start of the row after the answer, as the terminal's
    // echo of a line end does.
    std::string out;
    editor.finish(out);
    screen.feed(out);
    const std::size_t width = displayWidth(prompt + editor.text());
    EXPECT_EQ(screen.cursorRow(), (width + kColumns - 1) / kColumns);
    EXPECT_EQ(screen.cursorColumn(), 0u);
    EXPECT_EQ(screen.rows(), wrapped(prompt, editor.text(), kColumns));
  }
}

TEST(LineEditorTest, EnterAfterAnAnswerThatFillsItsRowAddsNoEmptyRow) {
  // Prompt and answer end at the end of a row; the prompt alone, too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Ask: ", std::string(15, 'a')},
      {std::string(20, 'p'), ""},
      {std::string(20, 'p'), std::string(20, 'a')},
  };
  for (const auto& [prompt, answer] : cases) {
    SCOPED_TRACE(prompt + answer);
    LineEditor editor(prompt, 20, nullptr);
    for (char c : answer) editor.apply({EditAction::kInsert, c});
    std::string out;
    editor.draw(out);
    editor.finish(out);
    TerminalScreen screen(20);
    screen.feed(prompt + out + "next");
    const std::vector<std::string> rows = screen.rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), "next") << screen.text();
    EXPECT_EQ(rows.size(), (prompt.size() + answer.size()) / 20 + 1) << screen.text();
  }
}

TEST(LineEditorTest, TabCompletesAndASecondTabListsTheChoicesUnderTheAnswer) {
  const std::vector<std::string> choices = {"old1.ged", "old2.ged", "older/"};
  std::vector<std::string> asked;
  const Completer completer = [&](const std::string& typed) {
    asked.push_back(typed);
    return Completion{"old", typed == "old" ? choices : std::vector<std::string>{}};
  };
  const std::string prompt = "\x1b[0;97m2. \x1b[0mPath: ";
  LineEditor editor(prompt, 25, nullptr, completer);
  TerminalScreen screen(25);
  screen.feed(prompt);
  for (const EditKey& key : {EditKey{EditAction::kInsert, 'o'}, EditKey{EditAction::kComplete, 0},
                             EditKey{EditAction::kComplete, 0}}) {
    editor.apply(key);
    std::string out;
    editor.draw(out);
    screen.feed(out);
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"o", "old"}));
  EXPECT_EQ(editor.text(), "old");
  // The prompt is shown again as it was sent, colours and all.
  // Down each column first, as many columns as fit.
  EXPECT_EQ(screen.rows(), (std::vector<std::string>{"2. Path: old", "old1.ged  older/", "old2.ged",
                                                     "2. Path: old"}))
      << screen.text();
  EXPECT_EQ(screen.cursorColumn(), 12u);
  // A Tab after another key does not list.
  editor.apply({EditAction::kLeft, 0});
  editor.apply({EditAction::kComplete, 0});
  std::string out;
  editor.draw(out);
  EXPECT_EQ(out.find("old1"), std::string::npos);
}

TEST(LineEditorTest, RedrawAfterAStopShowsThePromptAndTheAnswerAgain) {
  LineEditor editor("Enter command: ", 80, nullptr);
  for (char c : std::string("Sab")) editor.apply({EditAction::kInsert, c});
  editor.apply({EditAction::kLeft, 0});
  std::string out;
  editor.draw(out);
  TerminalScreen screen;
  screen.feed("Enter command: " + out + "^Z\r\n[1]+  Stopped\r\ntolven\r\n");
  out.clear();
  editor.redrawLine(out);
  screen.feed(out);
  EXPECT_EQ(screen.rows().back(), "Enter command: Sab");
  EXPECT_EQ(screen.cursorColumn(), 17u);
}

TEST(LineEditorTest, DisplayWidthCountsCharactersNotBytesOrColours) {
  EXPECT_EQ(displayWidth("abc"), 3u);
  EXPECT_EQ(displayWidth("\x1b[0;93mab\x1b[0m"), 2u);
  EXPECT_EQ(displayWidth("\xc3\xa5\xe2\x82\xac\xf0\x9f\x98\x80"), 3u);
  // A byte that is no UTF-8 is one character, as the terminal shows it.
  EXPECT_EQ(displayWidth("\xe5x\xa9"), 3u);
}

}  // namespace
}  // namespace tolven
