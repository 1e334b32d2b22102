// A program driven as a person at a terminal drives it: started on a pseudo-terminal (or on
// pipes, to compare), keys typed, its output read until a text appears or it ends, each wait
// with a bound. With job control it runs under a small stand-in for a job-control shell: in a
// process group of its own, the terminal's foreground group, in a session whose leader waits
// for it; Ctrl-Z then stops it as it does under a shell, and Ctrl-C reaches it as a signal.
// The driver keeps the terminal open as well, to read its settings while the program runs and
// after it has ended.
//
// It uses nothing but POSIX and the standard library: the benchmarks build it too.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolven::testutil {

/// Where the program's standard input, output and errors are.
enum class Streams {
  kTerminal,      ///< all three on the pseudo-terminal
  kOutputToPipe,  ///< the input on the pseudo-terminal, output and errors into a pipe
  kPipes,         ///< no terminal: the input from a pipe, output and errors into a pipe
};

struct TerminalOptions {
  Streams streams = Streams::kTerminal;
  /// The program runs as a job-control shell runs a job (see above); without it the program
  /// is the session leader itself, and Ctrl-Z cannot stop it.
  bool jobControl = false;
  /// Set to be ignored before the program starts, as nohup or a background job leave them.
  std::vector<int> ignoredSignals = {};
  /// False: only the output that a later wait may still match is kept (output(), since()),
  /// for long runs that print megabytes. Each byte is searched once either way.
  bool keepAllOutput = true;
};

class TerminalDriver {
 public:
  /// Starts `program` (with no arguments) in the directory `dir`, with the environment `env`
  /// (entries "NAME=value", the whole of it) on a terminal of 25 rows of 80 columns.
  TerminalDriver(const std::string& program, const std::string& dir,
                 const std::vector<std::string>& env, const TerminalOptions& options = {});
  ~TerminalDriver();
  TerminalDriver(const TerminalDriver&) = delete;
  TerminalDriver& operator=(const TerminalDriver&) = delete;

  bool started() const { return pid_ > 0; }
  /// The program's own process.
  pid_t pid() const { return pid_; }

  /// Bytes as typed on the keyboard (Ctrl-C is "\x03", Ctrl-Z "\x1a"); false when they could
  /// not all be written.
  bool type(std::string_view bytes);
  /// Sends `sig` to the program while it runs.
  void signal(int sig);

  /// Waits until `text` appears in the output after the previous match; true when it does
  /// within `millis`, false at once when the output ends without it. The output up to the end
  /// of the match counts as seen.
  bool waitFor(std::string_view text, int millis = 10000);
  /// The position in the output after the last match.
  std::size_t seen() const { return seen_; }
  /// The output from position `from` on (as far as it is kept).
  std::string since(std::size_t from) const;
  /// The output read so far (as far as it is kept).
  const std::string& output() const { return output_; }
  /// True once no more output can come: the output has ended, or the program has ended and
  /// what it wrote has been read.
  bool outputEnded() const { return outputEnded_; }

  /// The terminal's settings now.
  termios settings() const;
  /// The terminal's settings before the program started (it may change them at once, at its
  /// first prompt).
  const termios& initialSettings() const { return initial_; }
  void setSettings(const termios& settings);
  /// True when the terminal reads keys one by one without echo, and reads never wait (the
  /// program's key mode while a command runs).
  bool inKeyMode() const;
  /// Waits until the terminal is in key mode (`on`), or reads lines (not `on`): in line mode
  /// with echo, or in the line editor's mode at a prompt (no echo, reads wait for a key).
  bool waitForKeyMode(bool on, int millis = 10000);
  /// Waits until the terminal is in the line editor's mode (no echo, reads wait for a key):
  /// the program reads an answer at a prompt, and what is typed now is not echoed by the
  /// terminal itself.
  bool waitForEditing(int millis = 10000);
  /// Waits until the program is stopped (by Ctrl-Z, say; with job control).
  bool waitUntilStopped(int millis = 10000);

  /// Waits for the program to end; its exit code (128 plus the signal that ended it), or -1
  /// when it does not end within `millis`.
  int waitForExit(int millis = 10000);

 private:
  // Reads what the program has written, waiting up to `millis` for it: the number of bytes
  // read, 0 when none came, -1 at the end of the output.
  long pump(int millis);
  // True once the process started (the program, or the session leader that waits for it) has
  // ended; its exit code is then kept.
  bool reaped();
  // Reads the rest of the output of a program that has ended.
  void drain();

  int master_ = -1;  // the terminal's side of the driver
  int slave_ = -1;   // the program's side, kept open for its settings
  int keys_ = -1;    // where typed bytes go
  int out_ = -1;     // where the output comes from
  termios initial_{};
  pid_t child_ = -1;  // the process started: the session leader, or the program itself
  pid_t pid_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
  bool keepAllOutput_ = true;
  bool outputEnded_ = false;
  std::string output_;
  std::size_t dropped_ = 0;  // the bytes of output no longer kept at the front of output_
  std::size_t seen_ = 0;
};

}  // namespace tolven::testutil
