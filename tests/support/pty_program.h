// The real program on a pseudo-terminal, under a small stand-in for a job-control shell: the
// program runs in a process group of its own, the terminal's foreground group, in a session
// whose leader waits for it. Ctrl-Z therefore stops it as it does under a shell, and Ctrl-C
// reaches it as a signal. The test keeps the terminal open as well, to read its settings while
// the program runs and after it has ended.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace tolven::testutil {

class PtyProgram {
 public:
  /// Starts TOLVEN_BINARY in `dir` with TERM=xterm and the entries "NAME=value" of `extraEnv`
  /// in its environment; `ignoredSignals` are set to be ignored before it starts (as nohup or
  /// a background job leave them).
  explicit PtyProgram(const TempDir& dir, const std::vector<int>& ignoredSignals = {},
                      const std::vector<std::string>& extraEnv = {});
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool started() const { return pid_ > 0; }
  /// The program's own process.
  pid_t pid() const { return pid_; }

  /// Bytes as typed on the keyboard (Ctrl-C is "\x03", Ctrl-Z "\x1a").
  void type(std::string_view bytes);
  /// Sends `sig` to the program.
  void signal(int sig);

  /// Waits until `text` appears in the output after the previous match; true when it does
  /// within `millis`. The output up to the end of the match counts as seen.
  bool waitFor(std::string_view text, int millis = 10000);
  /// The output since `from`.
  std::string since(std::size_t from) const { return output_.substr(from); }
  std::size_t seen() const { return seen_; }
  const std::string& output() const { return output_; }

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
  /// Waits until the program is stopped (by Ctrl-Z, say).
  bool waitUntilStopped(int millis = 10000);

  /// Waits for the program to end; its exit code (128 plus the signal that ended it), or -1
  /// when it does not end within `millis`.
  int waitForExit(int millis = 10000);

 private:
  // Reads what the program has written, waiting up to `millis` for it; false at its end.
  bool pump(int millis);

  int master_ = -1;
  int slave_ = -1;
  termios initial_{};
  pid_t shell_ = -1;  // the session leader that waits for the program
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
  std::size_t seen_ = 0;
};

}  // namespace tolven::testutil
