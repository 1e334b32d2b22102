#include "base/terminal_console.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "base/paths.h"

namespace tolven {

namespace {

// What the signal handlers and the exit hook need to put the terminal back as it was. Kept
// in plain statics because a signal handler may touch nothing else.
struct termios gSavedTermios;
volatile std::sig_atomic_t gHaveSavedTermios = 0;
volatile std::sig_atomic_t gColourUsed = 0;

void restoreTerminal() {
  if (gColourUsed) {
    static const char kReset[] = "\x1b[0m";
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, kReset, sizeof kReset - 1);
    gColourUsed = 0;
  }
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

extern "C" void onTerminatingSignal(int sig) {
  restoreTerminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// ANSI foreground codes for the sixteen console colours.
const char* colourEscape(int colour) {
  static const char* const kEscapes[16] = {"\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m",
                                           "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0m",
                                           "\x1b[0;90m", "\x1b[0;94m", "\x1b[0;92m", "\x1b[0;96m",
                                           "\x1b[0;91m", "\x1b[0;95m", "\x1b[0;93m", "\x1b[0;97m"};
  return kEscapes[colour & 15];
}

}  // namespace

TerminalConsole::TerminalConsole() {
  inputIsTerminal_ = ::isatty(STDIN_FILENO) == 1;
  outputIsTerminal_ = ::isatty(STDOUT_FILENO) == 1;
  const char* noColour = std::getenv("NO_COLOR");
  coloursOn_ = outputIsTerminal_ && (noColour == nullptr || noColour[0] == '\0');
  if (inputIsTerminal_ && ::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveSavedTermios = 1;
  std::atexit(restoreTerminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, onTerminatingSignal);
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

void TerminalConsole::writeColoured(std::string_view text) {
  if (coloursOn_ && screenColour_ != colour_) emitColour(colour_);
  out_ += text;
  if (out_.size() >= 65536) flush();
}

void TerminalConsole::writePlain(std::string_view text) {
  if (coloursOn_ && screenColour_ != kLightGrey) emitColour(kLightGrey);
  out_ += text;
  if (out_.size() >= 65536) flush();
}

void TerminalConsole::flush() {
  std::size_t done = 0;
  while (done < out_.size()) {
    ssize_t n = ::write(STDOUT_FILENO, out_.data() + done, out_.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out_.clear();
}

void TerminalConsole::enterKeyMode() {
  if (keyMode_ || !gHaveSavedTermios) return;
  struct termios raw = gSavedTermios;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  keyMode_ = true;
}

void TerminalConsole::leaveKeyMode() {
  if (!keyMode_) return;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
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
  return inputReady(0);
}

int TerminalConsole::readKey() {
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
