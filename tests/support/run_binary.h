// Runs the real tolven binary in a scratch directory, with a typed session on its standard
// input, and collects everything it prints.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"
#include "support/terminal_driver.h"

namespace tolven::e2e {

using testutil::TempDir;

struct RunResult {
  std::string output;     ///< standard output and standard error, interleaved as written
  int exitCode = -1;      ///< the exit code, or 128 plus the signal that ended the program
  bool timedOut = false;  ///< the program was killed for taking too long
  /// The largest resident memory of the program in KiB, as last seen while it ran: exact for
  /// a run that waits at a prompt after its work (runTolvenPaced with a last pause).
  long peakRssKb = 0;
};

/// The environment a test gives the program: TZ=UTC, PATH=/usr/bin:/bin and the sanitizer
/// options of the test's own environment; `extra` entries "NAME=value" are added and replace
/// those of the same name.
std::vector<std::string> tolvenEnvironment(const std::vector<std::string>& extra = {});

/// The program as a job-control shell runs it (Ctrl-Z stops it).
inline const testutil::TerminalOptions kShellJob = {.jobControl = true};

/// TOLVEN_BINARY started in `dir` on a terminal driver, with TERM=xterm and the entries of
/// `extraEnv` in tolvenEnvironment.
testutil::TerminalDriver startOnTerminal(const TempDir& dir,
                                         const testutil::TerminalOptions& options = {},
                                         const std::vector<std::string>& extraEnv = {});

/// Runs TOLVEN_BINARY with `dir` as its current directory and `stdinText` as its standard
/// input (a file, so that input never blocks), in tolvenEnvironment(extraEnv). The manual
/// tolven.txt lies beside TOLVEN_BINARY, so the program finds it; a test of the manual's
/// look-up runs a copy of the program elsewhere (runCommand). A run that takes longer than
/// `timeoutMs` is killed.
RunResult runTolven(const TempDir& dir, std::string_view stdinText,
                    const std::vector<std::string>& extraEnv = {}, int timeoutMs = 10000);

/// As runTolven, for `command`: a program file (a copy of TOLVEN_BINARY, say), started by
/// that name, and its arguments; run in the directory `workDir`.
RunResult runCommand(const std::vector<std::string>& command, const std::string& workDir,
                     std::string_view stdinText, const std::vector<std::string>& extraEnv = {},
                     int timeoutMs = 10000);

/// As runTolven, with the program's address space limited to `addressSpaceBytes` (RLIMIT_AS):
/// an allocation beyond it fails. Not for the sanitized builds, whose runtime reserves far more
/// address space than the program uses.
RunResult runTolvenWithin(const TempDir& dir, std::string_view stdinText,
                          std::size_t addressSpaceBytes, int timeoutMs = 10000);

/// As runTolven, with standard input a pipe that receives `pieces` one by one, `pauseMs`
/// apart: time passes between the answers as it does when a person types them.
RunResult runTolvenPaced(const TempDir& dir, const std::vector<std::string>& pieces, int pauseMs,
                         const std::vector<std::string>& extraEnv = {}, int timeoutMs = 10000);

/// A signal for the program, to be sent once `ready` holds: it is asked with what the program
/// has printed so far (and may look at its directory too).
struct SignalWhen {
  int sig = 0;
  std::function<bool(const std::string& output)> ready;
};

/// As runTolven, sending `when.sig` to the program as soon as `when.ready` holds; it is asked
/// about once a millisecond while the program runs.
RunResult runTolvenSignalled(const TempDir& dir, std::string_view stdinText, const SignalWhen& when,
                             int timeoutMs = 30000);

/// A run whose scratch directory was looked at before and after: the files that the run
/// created, and the files that were there before and whose bytes it changed (names relative
/// to the directory, sorted).
struct WatchedRun {
  RunResult run;
  std::vector<std::string> created;
  std::vector<std::string> changed;
  /// True when the run changed none of `names` (the input files, say).
  bool leftAlone(const std::vector<std::string>& names) const;
};

/// As runTolven, watching the files of `dir`.
WatchedRun runWatched(const TempDir& dir, std::string_view stdinText,
                      const std::vector<std::string>& extraEnv = {}, int timeoutMs = 10000);

/// The text after the first `marker` in `text`, or a text that names the missing marker, so
/// that a comparison with the expected rest fails visibly.
std::string textAfter(const std::string& text, const std::string& marker);

/// The text between the first and second `marker` of `text` (to its end when there is no
/// second one): the screen of the first command when the marker is the command prompt.
std::string textBetween(const std::string& text, const std::string& marker);

/// Checks the first line of the output, the banner with the build date and time, and returns
/// what follows it. A missing or malformed banner gives a text that names the fault, so that
/// a comparison with the expected rest fails visibly.
std::string afterBanner(const std::string& output);

/// Checks that the first line of `text` matches `pattern` and returns what follows it; a
/// missing or different first line gives a text that names `what`, so that a comparison
/// with the expected rest fails visibly.
std::string afterFirstLine(const std::string& text, const std::string& pattern,
                           const std::string& what);

}  // namespace tolven::e2e
