#include "base/terminal_console.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/paths.h"

namespace tolven {

namespace {

// What the signal handlers and the exit hook need to put the terminal back as it was, and to
// bring key mode back after a stop. Kept in plain statics because a signal handler may touch
// nothing else.
struct termios gSavedTermios;
struct termios gKeyTermios;
volatile std::sig_atomic_t gHaveSavedTermios = 0;
volatile std::sig_atomic_t gKeyModeOn = 0;    // a command runs with the terminal in key mode
volatile std::sig_atomic_t gInterrupted = 0;  // Ctrl-C came while in key mode
volatile std::sig_atomic_t gColourUsed = 0;
volatile std::sig_atomic_t gScreenReset = 0;  // a signal reset the colour behind the console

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

// Back to key mode when a command was running in it.
void resumeKeyMode() {
  if (gKeyModeOn && gHaveSavedTermios && inForeground()) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gKeyTermios);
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

// True for a byte that is shown in caret form on a terminal.
bool isControlByte(unsigned char c) {
  return (c < 32 && c != '\n' && c != '\r') || c == 127;
}

}  // namespace

TerminalConsole::TerminalConsole() {
  inputIsTerminal_ = ::isatty(STDIN_FILENO) == 1;
  outputIsTerminal_ = ::isatty(STDOUT_FILENO) == 1;
  const char* noColour = std::getenv("NO_COLOR");
  coloursOn_ = outputIsTerminal_ && (noColour == nullptr || noColour[0] == '\0');
  if (inputIsTerminal_ && ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveSavedTermios = 1;
  std::atexit(restoreTerminal);
  installSignalHandlers();
}

TerminalConsole::~TerminalConsole() {
  if (coloursOn_ && screenColour_ != kLightGrey) emitColour(kLightGrey);
  flush();
  restoreTerminal();
}

void TerminalConsole::clearScreen() {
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
  if (coloursOn_ && screenColour_ != colour_) emitColour(colour_);
  addText(text);
  if (out_.size() >= 65536) flush();
}

void TerminalConsole::writePlain(std::string_view text) {
  if (gScreenReset) {
    gScreenReset = 0;
    screenColour_ = -1;
  }
  if (coloursOn_ && screenColour_ != kLightGrey) emitColour(kLightGrey);
  addText(text);
  if (out_.size() >= 65536) flush();
}

void TerminalConsole::flush() {
  std::size_t done = 0;
  while (done < out_.size() && !outputBroken_) {
    const ssize_t n = ::write(STDOUT_FILENO, out_.data() + done, out_.size() - done);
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
  out_.clear();
}

void TerminalConsole::enterKeyMode() {
  if (keyMode_ || !gHaveSavedTermios) return;
  struct termios raw = gSavedTermios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  gKeyTermios = raw;
  gInterrupted = 0;
  // The handlers read gKeyTermios only once they see gKeyModeOn.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gKeyModeOn = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  keyMode_ = true;
}

void TerminalConsole::leaveKeyMode() {
  if (!keyMode_) return;
  gKeyModeOn = 0;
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
  leaveKeyMode();
  flush();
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
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::string> TerminalConsole::findOnPath(const std::string& name) {
  if (isReadableFile(name)) return name;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (isReadableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace tolven
