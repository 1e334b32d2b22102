// Benchmark: what the key test costs on a terminal. Generates a large pair of GEDCOM files,
// then runs commands of the real program twice over, once with standard input and output on
// a pseudo-terminal (the key test is active) and once on pipes (no key test), and prints the
// time of each command and the terminal-to-piped ratio. A benchmark, not a test: it asserts
// nothing. Build and run it with bench/pty_ratio.sh.
//
//   pty_ratio [--individuals N] [--runs R] [--keep DIR | --use DIR] [--commands CNSVLTR]
//             TOLVEN_BINARY
//
// --commands picks the commands measured, by their letters (every one of them unless told).
// --keep DIR writes the pair into DIR and leaves it there; --use DIR measures DIR/new.ged and
// DIR/old.ged as they are (a pair of bench/generate_pair, say) instead of generating one.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// The pair: an older file of `individuals` people in families of two parents and two children,
// and a newer file that holds the same people, with every fiftieth person's birth place
// changed and one person in twenty added at the end (new individuals and their families).

const char* const kSurnames[] = {"Lindqvist", "Berg",     "Smith",  "Jones", "Nilsdotter",
                                 "Andersson", "Karlsson", "Miller", "Brown", "Svensson"};
const char* const kGiven[] = {"Anna",  "Nils",   "Maja", "Erik",  "Brita",
                              "Johan", "Ingrid", "Per",  "Karin", "Olof"};
const char* const kPlaces[] = {"Vaxjo, Kronoberg, Sweden", "Boston, Suffolk, MA",
                               "Chicago, Cook, IL", "Goteborg, Sweden", "Minneapolis, MN"};

void writeIndividual(std::string& out, long n, bool changed) {
  const long family = (n - 1) / 4 + 1;  // people 4k+1, 4k+2 are parents, 4k+3, 4k+4 children
  const bool parent = (n - 1) % 4 < 2;
  char line[256];
  std::snprintf(line, sizeof line, "0 @I%ld@ INDI\n1 NAME %s /%s/\n1 SEX %c\n", n, kGiven[n % 10],
                kSurnames[family % 10], n % 2 == 1 ? 'M' : 'F');
  out += line;
  std::snprintf(line, sizeof line, "1 BIRT\n2 DATE %ld JAN %ld\n2 PLAC %s\n", n % 28 + 1,
                1700 + n % 250, changed ? "Somewhere else" : kPlaces[n % 5]);
  out += line;
  if (n % 3 == 0) {
    std::snprintf(line, sizeof line, "1 DEAT\n2 DATE %ld MAR %ld\n2 PLAC %s\n", n % 27 + 1,
                  1760 + n % 250, kPlaces[(n + 2) % 5]);
    out += line;
  }
  std::snprintf(line, sizeof line, "1 REFN %ld\n1 %s @F%ld@\n", 100000 + n,
                parent ? "FAMS" : "FAMC", family);
  out += line;
}

void writeFamily(std::string& out, long f) {
  char line[256];
  const long first = (f - 1) * 4 + 1;
  std::snprintf(line, sizeof line,
                "0 @F%ld@ FAM\n1 HUSB @I%ld@\n1 WIFE @I%ld@\n1 MARR\n2 DATE 1 MAY %ld\n"
                "1 CHIL @I%ld@\n1 CHIL @I%ld@\n",
                f, first, first + 1, 1720 + f % 240, first + 2, first + 3);
  out += line;
}

void writeFile(const std::string& path, long individuals, bool newer) {
  std::string out = "0 HEAD\n1 SOUR BENCH\n1 CHAR ANSEL\n";
  out.reserve(static_cast<std::size_t>(individuals) * 200);
  for (long n = 1; n <= individuals; ++n) writeIndividual(out, n, newer && n % 50 == 0);
  for (long f = 1; f <= individuals / 4; ++f) writeFamily(out, f);
  out += "0 TRLR\n";
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// ---------------------------------------------------------------------------------------------
// One run of the program: on a pseudo-terminal or on pipes.

class Session {
 public:
  Session(const std::string& binary, const std::string& dir, bool onTerminal) {
    int childIn = -1;
    int childOut = -1;
    if (onTerminal) {
      winsize size = {};
      size.ws_row = 25;
      size.ws_col = 80;
      int slave = -1;
      if (::openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
        throw std::runtime_error("openpty");
      childIn = childOut = slave;
      in_ = out_ = master_;
    } else {
      int toChild[2];
      int fromChild[2];
      if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) throw std::runtime_error("pipe");
      childIn = toChild[0];
      childOut = fromChild[1];
      in_ = toChild[1];
      out_ = fromChild[0];
    }
    std::string argv0 = binary;
    char* argv[] = {argv0.data(), nullptr};
    std::string term = "TERM=xterm";
    std::string path = "PATH=/usr/bin:/bin";
    std::string tz = "TZ=UTC";
    char* envp[] = {term.data(), path.data(), tz.data(), nullptr};
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      if (onTerminal) {
        ::close(master_);
        if (::login_tty(childIn) != 0) ::_exit(126);
      } else {
        ::dup2(childIn, STDIN_FILENO);
        ::dup2(childOut, STDOUT_FILENO);
        ::dup2(childOut, STDERR_FILENO);
        ::close(in_);
        ::close(out_);
      }
      ::execve(argv0.c_str(), argv, envp);
      ::_exit(127);
    }
    ::close(childIn);
    if (childOut != childIn) ::close(childOut);
  }

  ~Session() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(in_);
    if (out_ != in_) ::close(out_);
  }

  void type(std::string_view text) {
    if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("cannot type");
    }
  }

  // Reads output until `text` appears after the previous match. Each byte is searched once:
  // a command that writes megabytes to the screen is not slowed down by its reader.
  void waitFor(std::string_view text, int seconds = 600) {
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    std::size_t from = seen_;
    for (;;) {
      const std::size_t at = output_.find(text, from);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return;
      }
      // The text may begin in the last bytes read; everything before them is done with.
      from = std::max(seen_, output_.size() > text.size() ? output_.size() - text.size() : 0);
      if (from > (1u << 20)) {
        output_.erase(0, from);
        from = 0;
        seen_ = 0;
      }
      if (Clock::now() > deadline) throw std::runtime_error("timed out waiting for output");
      pollfd p = {out_, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(out_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("the program ended: " + output_.substr(seen_));
      output_.append(buffer, static_cast<std::size_t>(n));
      // Keep the buffer small: only what follows the last match matters.
      if (seen_ > (1u << 20)) {
        output_.erase(0, seen_);
        seen_ = 0;
      }
    }
  }

  void finish() {
    type("q\n");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  int master_ = -1;
  int in_ = -1;
  int out_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  std::size_t seen_ = 0;
};

struct Command {
  const char* name;
  const char* typed;  // the command line and its answers
};

// Seconds from typing the command to the next command prompt; the best of `runs` runs.
double timeCommand(const std::string& binary, const std::string& dir, const Command& command,
                   bool onTerminal, int runs) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    Session session(binary, dir, onTerminal);
    session.waitFor("newest .GED or ?: ");
    session.type("new.ged\n");
    session.waitFor("oldest .GED or ?: ");
    session.type("old.ged\n");
    session.waitFor("Enter command: ");
    const auto start = Clock::now();
    session.type(command.typed);
    session.waitFor("Enter command: ");
    const std::chrono::duration<double> took = Clock::now() - start;
    best = std::min(best, took.count());
    session.finish();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  long individuals = 300000;
  int runs = 3;
  std::string keep;
  std::string use;
  std::string letters = "CNSVLTR";
  std::string binary;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--individuals" && k + 1 < argc) {
      individuals = std::atol(argv[++k]);
    } else if (arg == "--runs" && k + 1 < argc) {
      runs = std::atoi(argv[++k]);
    } else if (arg == "--keep" && k + 1 < argc) {
      keep = argv[++k];
    } else if (arg == "--commands" && k + 1 < argc) {
      letters = argv[++k];
    } else if (arg == "--use" && k + 1 < argc) {
      use = keep = argv[++k];
    } else {
      binary = arg;
    }
  }
  if (binary.empty() || individuals < 8 || runs < 1) {
    std::fprintf(
        stderr,
        "usage: %s [--individuals N] [--runs R] [--keep DIR | --use DIR] [--commands CNSVLTR] "
        "TOLVEN_BINARY\n",
        argv[0]);
    return 2;
  }
  binary = fs::absolute(binary).string();

  std::string dir = keep;
  if (dir.empty()) {
    char name[] = "/tmp/tolven-pty-ratio-XXXXXX";
    if (::mkdtemp(name) == nullptr) return 1;
    dir = name;
  }
  fs::create_directories(dir);
  try {
    if (use.empty()) {
      writeFile(dir + "/old.ged", individuals, false);
      writeFile(dir + "/new.ged", individuals + individuals / 20, true);
    }
    std::ofstream(dir + "/tolven.txt") << "manual\n";
    std::printf("files: %s/new.ged %.1f MB, old.ged %.1f MB; best of %d runs\n", dir.c_str(),
                static_cast<double>(fs::file_size(dir + "/new.ged")) / 1e6,
                static_cast<double>(fs::file_size(dir + "/old.ged")) / 1e6, runs);

    const Command commands[] = {
        {"C (compare)", "C\n1\nN\n"},
        {"N (by REFN)", "N\n"},
        {"S (search)", "SNOSUCHTEXT\n"},
        {"V (verify)", "V\nY\n"},
        {"L (names)", "L\n1\n"},
        {"T (translate)", "T\n1\nN\n"},
        {"R (surnames)", "R\nA Researcher\n1 Main Street\nSpringfield, IL 62701\n555 0100\nARES\n"},
    };
    std::printf("%-14s %10s %10s %8s\n", "command", "terminal", "piped", "ratio");
    for (const Command& command : commands) {
      if (letters.find(command.typed[0]) == std::string::npos) continue;
      const double piped = timeCommand(binary, dir, command, false, runs);
      const double terminal = timeCommand(binary, dir, command, true, runs);
      std::printf("%-14s %9.3fs %9.3fs %8.2f\n", command.name, terminal, piped, terminal / piped);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pty_ratio: %s\n", e.what());
    if (keep.empty()) fs::remove_all(dir);
    return 1;
  }
  if (keep.empty()) fs::remove_all(dir);
  return 0;
}
