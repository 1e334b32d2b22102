#include "base/terminal_console.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/history_file.h"
#include "base/output_file.h"
#include "base/path_completion.h"
#include "base/paths.h"

namespace tolven {

namespace {

// What the signal handlers and the exit hook need to put the terminal back as it was, and to
// bring key mode back after a stop. Kept in plain statics because a signal handler may touch
// nothing else.
struct termios gSavedTermios;
struct termios gRawTermios;  // the mode to come back to after a stop: key mode or edit mode
volatile std::sig_atomic_t gHaveSavedTermios = 0;
volatile std::sig_atomic_t gRawModeOn = 0;    // the terminal is in key mode or edit mode
volatile std::sig_atomic_t gKeyModeOn = 0;    // a command runs with the terminal in key mode
volatile std::sig_atomic_t gInterrupted = 0;  // Ctrl-C came while in key mode
volatile std::sig_atomic_t gColourUsed = 0;
volatile std::sig_atomic_t gScreenReset = 0;    // a signal reset the colour behind the console
volatile std::sig_atomic_t gFrameOnScreen = 0;  // a spinner frame was sent and not yet blanked

// The terminal may be changed only by the job in the foreground: a background job that tried
// would be stopped. A terminal that is not the controlling one has no foreground job.
bool inForeground() {
  const pid_t group = ::tcgetpgrp(STDIN_FILENO);
  return group == -1 || group == ::getpgrp();
}

void restoreTerminal() {
  const int savedErrno = errno;
  if (gColourUsed) {
    static const char kReset[] = "\x1b[0m";
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    gColourUsed = 0;
    gScreenReset = 1;
  }
  if (gHaveSavedTermios && inForeground()) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
  errno = savedErrno;
}

void setDisposition(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(sig, &action, nullptr);
}

extern "C" void onTerminatingSignal(int sig) {
  // An output file that the signal cuts short is not left looking complete.
  removeUnfinishedOutputFiles();
  if (gFrameOnScreen) {
    const int savedErrno = errno;
    static const char kBlank[] = "   \r";
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, kBlank, sizeof kBlank - 1);
    gFrameOnScreen = 0;
    errno = savedErrno;
  }
  restoreTerminal();
  setDisposition(sig, SIG_DFL);
  // Delivered with its default action as soon as this handler returns.
  ::raise(sig);
}

// Ctrl-C: while a command runs in key mode it stops the command as ESC does; otherwise it ends
// the program.
extern "C" void onInterrupt(int sig) {
  if (gKeyModeOn) {
    gInterrupted = 1;
    return;
  }
  onTerminatingSignal(sig);
}

// Back to key mode when a command was running in it, or to edit mode at a prompt.
void resumeKeyMode() {
  if (gRawModeOn && gHaveSavedTermios && inForeground()) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gRawTermios);
  }
}

extern "C" void onContinue(int) {
  const int savedErrno = errno;
  resumeKeyMode();
  errno = savedErrno;
}

// Ctrl-Z: the terminal back to line mode, then stop as by default; on continuing, the handler
// is put back and key mode comes back (also when no stop happened: a process group without a
// shell to continue it is not stopped).
extern "C" void onStop(int sig) {
  const int savedErrno = errno;
  restoreTerminal();
  setDisposition(sig, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  ::raise(sig);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  setDisposition(sig, onStop);
  resumeKeyMode();
  errno = savedErrno;
}

// Installs `handler` for `sig` unless the signal was ignored when the program started (nohup,
// a background job) or is already handled (by a sanitizer's runtime, say).
void handleUnlessSet(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (::sigaction(sig, nullptr, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return;
  setDisposition(sig, handler);
}

void installSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // Signals whose default action ends the program, the crash signals included.
  for (int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
                  SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) {
    handleUnlessSet(sig, onTerminatingSignal);
  }
  handleUnlessSet(SIGINT, onInterrupt);
  handleUnlessSet(SIGTSTP, onStop);
  handleUnlessSet(SIGCONT, onContinue);
  // A closed pipe or a file-size limit makes the write fail, which the writer reports.
  handleUnlessSet(SIGPIPE, SIG_IGN);
  handleUnlessSet(SIGXFSZ, SIG_IGN);
}

// Milliseconds of a monotonic clock that is read without a system call.
std::int64_t monotonicMillis() {
  struct timespec now {};
#ifdef CLOCK_MONOTONIC_COARSE
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
  ::clock_gettime(CLOCK_MONOTONIC, &now);
#endif
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// How often the keyboard is polled at most while a command runs.
constexpr std::int64_t kPollIntervalMs = 5;

// ANSI foreground codes for the sixteen console colours.
const char* colourEscape(int colour) {
  static const char* const kEscapes[16] = {"\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m",
                                           "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0m",
                                           "\x1b[0;90m", "\x1b[0;94m", "\x1b[0;92m", "\x1b[0;96m",
                                           "\x1b[0;91m", "\x1b[0;95m", "\x1b[0;93m", "\x1b[0;97m"};
  return kEscapes[colour & 15];
}

// True when `sig` is ignored, so that a key that sends it does nothing.
bool signalIgnored(int sig) {
  struct sigaction current {};
  return ::sigaction(sig, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
         current.sa_handler == SIG_IGN;
}

// True for a byte that is shown in caret form on a terminal.
bool isControlByte(unsigned char c) {
  return (c < 32 && c != '\n' && c != '\r') || c == 127;
}

}  // namespace

TerminalConsole::TerminalConsole(const std::string& invokedAs)
    : programDir_(programDirectory(invokedAs)) {
  inputIsTerminal_ = ::isatty(STDIN_FILENO) == 1;
  outputIsTerminal_ = ::isatty(STDOUT_FILENO) == 1;
  const char* noColour = std::getenv("NO_COLOR");
  coloursOn_ = outputIsTerminal_ && (noColour == nullptr || noColour[0] == '\0');
  if (inputIsTerminal_ && ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveSavedTermios = 1;
  // A terminal that cannot move its cursor (TERM=dumb, an editor's shell window) keeps its
  // own line input.
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  lineEditing_ = gHaveSavedTermios && outputIsTerminal_ && !dumb;
  if (lineEditing_) {
    const cc_t* cc = gSavedTermios.c_cc;
    specialKeys_ = {cc[VERASE], cc[VKILL], cc[VWERASE], cc[VEOF], cc[VINTR], cc[VQUIT], cc[VSUSP]};
    if ((gSavedTermios.c_lflag & ISIG) == 0) {
      specialKeys_.interrupt = specialKeys_.quit = specialKeys_.suspend = 0;
    }
    echoControl_ = (gSavedTermios.c_lflag & (ECHO | ECHOCTL)) == (ECHO | ECHOCTL);
  }
  std::atexit(restoreTerminal);
  installSignalHandlers();
}

TerminalConsole::~TerminalConsole() {
  blankSpinnerFrame();
  if (coloursOn_ && screenColour_ != kLightGrey) emitColour(kLightGrey);
  flush();
  restoreTerminal();
}

void TerminalConsole::clearScreen() {
  blankSpinnerFrame();
  lineStart_ = true;
  if (coloursOn_) out_ += "\x1b[2J\x1b[H";
}

void TerminalConsole::setColour(int colour) {
  colour_ = colour;
}

void TerminalConsole::emitColour(int colour) {
  out_ += colourEscape(colour);
  screenColour_ = colour;
  gColourUsed = colour != kLightGrey;
}

void TerminalConsole::addText(std::string_view text) {
  if (!text.empty()) lineStart_ = text.back() == '\n' || text.back() == '\r';
  if (!outputIsTerminal_) {
    out_ += text;
    return;
  }
  std::size_t from = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    if (!isControlByte(c)) continue;
    out_.append(text, from, k - from);
    out_ += '^';
    out_ += c == 127 ? '?' : static_cast<char>(c + 64);
    from = k + 1;
  }
  out_.append(text, from, std::string_view::npos);
}

void TerminalConsole::writeColoured(std::string_view text) {
  // After a signal reset the colour, the screen's colour is sent again.
  if (gScreenReset) {
    gScreenReset = 0;
    screenColour_ = -1;
  }
  blankSpinnerFrame();
  if (coloursOn_ && screenColour_ != colour_) emitColour(colour_);
  addText(text);
  if (out_.size() >= 65536) flush();
}

void TerminalConsole::writePlain(std::string_view text) {
  if (gScreenReset) {
    gScreenReset = 0;
    screenColour_ = -1;
  }
  blankSpinnerFrame();
  if (coloursOn_ && screenColour_ != kLightGrey) emitColour(kLightGrey);
  addText(text);
  if (out_.size() >= 65536) flush();
}

void TerminalConsole::flush() {
  if (lineEditing_) followScreenLine(out_);
  writeOut(out_);
  out_.clear();
  gFrameOnScreen = frameShown_;
}

void TerminalConsole::drawSpinnerFrame(char frame) {
  // A frame drawn in the middle of a line is left as it is: blanking the start of the line
  // would wipe out its text.
  const bool atLineStart = lineStart_;
  frameShown_ = false;  // the frame before is simply drawn over
  const char text[] = {'(', frame, ')', '\r'};
  writePlain(std::string_view(text, sizeof text));
  frameShown_ = atLineStart;
  flush();
}

void TerminalConsole::followScreenLine(std::string_view sent) {
  // The cursor's line starts after the last line end, carriage return or cursor-home; the
  // colour escape sent last before that start is the colour in force there.
  std::size_t start = 0;
  bool newLine = false;
  for (std::size_t k = 0; k < sent.size(); ++k) {
    if (sent[k] == '\n' || sent[k] == '\r') {
      start = k + 1;
      newLine = true;
      lineColour_ = sentColour_;
    } else if (sent[k] == '\x1b' && sent.substr(k).starts_with("\x1b[")) {
      std::size_t end = k + 2;
      while (end < sent.size() && (sent[end] < 0x40 || sent[end] > 0x7e)) ++end;
      if (end >= sent.size()) break;
      if (sent[end] == 'm') sentColour_ = std::string(sent.substr(k, end + 1 - k));
      if (sent[end] == 'H') {
        start = end + 1;
        newLine = true;
        lineColour_ = sentColour_;
      }
      k = end;
    }
  }
  if (newLine) screenLine_.clear();
  screenLine_.append(sent.substr(start));
  // A line this long is no prompt line; only its end is kept.
  if (screenLine_.size() > 65536) screenLine_.erase(0, screenLine_.size() - 65536);
}

void TerminalConsole::writeOut(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size() && !outputBroken_) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      // Interrupted by a signal: the rest is written all the same.
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd p {
        STDOUT_FILENO, POLLOUT, 0
      };
      ::poll(&p, 1, -1);
    } else {
      // A closed pipe or a failing device: the screen output has nowhere to go.
      outputBroken_ = true;
    }
  }
}

void TerminalConsole::enterKeyMode() {
  if (keyMode_ || !gHaveSavedTermios) return;
  struct termios raw = gSavedTermios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  gRawTermios = raw;
  gInterrupted = 0;
  // The handlers read gRawTermios only once they see gRawModeOn.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gKeyModeOn = 1;
  gRawModeOn = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  keyMode_ = true;
}

void TerminalConsole::leaveKeyMode() {
  if (!keyMode_) return;
  gKeyModeOn = 0;
  gRawModeOn = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
  gInterrupted = 0;
  keyMode_ = false;
}

bool TerminalConsole::inputReady(int millis) {
  if (inPos_ < in_.size()) return true;
  if (inputEnded_) return false;
  struct pollfd p {
    STDIN_FILENO, POLLIN, 0
  };
  return ::poll(&p, 1, millis) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

int TerminalConsole::nextByte() {
  if (inPos_ >= in_.size()) {
    in_.clear();
    inPos_ = 0;
    if (inputEnded_) return -1;
    char buffer[4096];
    ssize_t n;
    do {
      n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      // In key mode a read that finds nothing is not the end of the input.
      if (!(keyMode_ && n == 0)) inputEnded_ = true;
      return -1;
    }
    in_.assign(buffer, static_cast<std::size_t>(n));
  }
  return static_cast<unsigned char>(in_[inPos_++]);
}

bool TerminalConsole::readLine(std::string& line, std::size_t maxChars) {
  return readAnswer(line, maxChars, PromptKind::kAnswer);
}

bool TerminalConsole::readPlainLine(std::string& line, std::size_t maxChars) {
  leaveKeyMode();
  blankSpinnerFrame();
  flush();
  // The answer's line end, echoed by the terminal, leaves the cursor at the start of a line.
  lineStart_ = true;
  line.clear();
  bool gotAny = false;
  for (;;) {
    int c = nextByte();
    if (c < 0) {
      if (!gotAny) return false;
      break;
    }
    gotAny = true;
    if (c == '\n') break;
    if (line.size() < maxChars) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void TerminalConsole::enterEditMode() {
  struct termios raw = gSavedTermios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  gRawTermios = raw;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gRawModeOn = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void TerminalConsole::leaveEditMode() {
  gRawModeOn = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

int TerminalConsole::editorByte(int millis) {
  if (inPos_ < in_.size()) return nextByte();
  if (inputEnded_) return -1;
  struct pollfd p {
    STDIN_FILENO, POLLIN, 0
  };
  for (;;) {
    const int ready = ::poll(&p, 1, millis);
    if (ready > 0) return nextByte();
    // A signal (a stop and continue, say) does not end the wait for a key.
    if (ready < 0 && errno == EINTR && millis < 0) continue;
    return -1;
  }
}

std::vector<std::string>& TerminalConsole::historyOf(PromptKind kind) {
  std::vector<std::string>& history = histories_[static_cast<std::size_t>(kind)];
  if (kind == PromptKind::kCommand && !historyRead_) {
    historyRead_ = true;
    historyPath_ = historyFilePath();
    if (historyPath_) history = readHistoryFile(*historyPath_);
  }
  return history;
}

void TerminalConsole::remember(PromptKind kind, const std::string& answer) {
  std::vector<std::string>& history = historyOf(kind);
  if (answer.empty() || (!history.empty() && history.back() == answer)) return;
  history.push_back(answer);
  if (history.size() > kHistoryLines) history.erase(history.begin());
  if (kind == PromptKind::kCommand && historyPath_) appendToHistoryFile(*historyPath_, answer);
}

void TerminalConsole::signalFromKey(LineEditor& editor, EditAction action) {
  const int sig = action == EditAction::kInterrupt ? SIGINT
                  : action == EditAction::kQuit    ? SIGQUIT
                                                   : SIGTSTP;
  if (signalIgnored(sig)) return;
  const unsigned char key = action == EditAction::kInterrupt ? specialKeys_.interrupt
                            : action == EditAction::kQuit    ? specialKeys_.quit
                                                             : specialKeys_.suspend;
  // As the terminal shows it: the key in caret form after the answer.
  std::string out;
  editor.moveToEnd(out);
  if (echoControl_) {
    out += '^';
    out += key == 127 ? '?' : static_cast<char>((key & 31) + 64);
  }
  writeOut(out);
  leaveEditMode();
  ::raise(sig);
  // Continued after a stop (or the signal was handled without ending the program): the
  // screen may have changed meanwhile, so the prompt and the answer are shown again.
  enterEditMode();
  out.clear();
  editor.redrawLine(out);
  writeOut(out);
}

bool TerminalConsole::readAnswer(std::string& line, std::size_t maxChars, PromptKind kind) {
  if (!lineEditing_) return readPlainLine(line, maxChars);
  leaveKeyMode();
  blankSpinnerFrame();
  flush();
  lineStart_ = true;
  const std::vector<std::string>& history = historyOf(kind);
  winsize size{};
  const std::size_t columns =
      ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  LineEditor editor((coloursOn_ ? lineColour_ : std::string()) + screenLine_, columns, &history,
                    kind == PromptKind::kPath ? Completer(completePath) : Completer());
  enterEditMode();
  const NextByte next = [this](int millis) { return editorByte(millis); };
  LineEditor::Outcome outcome = LineEditor::Outcome::kEditing;
  std::string out;
  while (outcome == LineEditor::Outcome::kEditing) {
    // Drawn once the keys typed so far are used up: a pasted text is drawn once.
    if (inPos_ >= in_.size()) {
      editor.draw(out);
      writeOut(out);
      out.clear();
    }
    const EditKey key = readEditKey(next, specialKeys_);
    if (key.action == EditAction::kInterrupt || key.action == EditAction::kQuit ||
        key.action == EditAction::kSuspend) {
      signalFromKey(editor, key.action);
      continue;
    }
    outcome = editor.apply(key);
  }
  if (outcome == LineEditor::Outcome::kAccepted) {
    editor.finish(out);
    screenLine_.clear();
    lineColour_ = sentColour_;
  } else {
    editor.draw(out);
    screenLine_ += editor.text();
  }
  writeOut(out);
  leaveEditMode();
  if (outcome == LineEditor::Outcome::kEnded) return false;
  line = editor.text().substr(0, maxChars);
  remember(kind, line);
  return true;
}

bool TerminalConsole::keyWaiting() {
  if (!inputIsTerminal_) return false;
  enterKeyMode();
  if (gInterrupted) return true;
  if (inPos_ < in_.size()) return true;
  // Called once per record or line: the keyboard itself is asked only every few milliseconds.
  const std::int64_t now = monotonicMillis();
  if (now >= lastPollMs_ && now - lastPollMs_ < kPollIntervalMs) return false;
  lastPollMs_ = now;
  return inputReady(0);
}

int TerminalConsole::readKey() {
  if (gInterrupted) {
    gInterrupted = 0;
    return kEscKey;
  }
  int c = nextByte();
  if (c != kEscKey) return c < 0 ? 0 : c;
  // ESC alone is the abort key; the sequences that arrow and function keys send begin with
  // ESC as well and follow it at once: they are read whole and passed over.
  if (!inputReady(30)) return kEscKey;
  int next = nextByte();
  if (next == '[') {
    int b;
    do {
      b = inputReady(30) ? nextByte() : -1;
    } while (b >= 0 && (b < 0x40 || b > 0x7e));
    return 256 + (b < 0 ? 0 : b);
  }
  if (next == 'O' && inputReady(30)) return 256 + nextByte();
  return 256 + (next < 0 ? 0 : next);
}

std::time_t TerminalConsole::now() {
  return std::time(nullptr);
}

std::optional<std::uint64_t> TerminalConsole::fileSize(const std::string& path) {
  return fileSizeOf(path);
}

std::optional<std::string> TerminalConsole::findProgramFile(const std::string& name) {
  return tolven::findProgramFile(name, programDir_);
}

}  // namespace tolven
