// Benchmark: what the key test costs on a terminal. Generates a large pair of GEDCOM files,
// then runs commands of the real program twice over, once with standard input and output on
// a pseudo-terminal (the key test is active) and once on pipes (no key test), and prints the
// time of each command and the terminal-to-piped ratio. A benchmark, not a test: it asserts
// nothing. Build and run it with bench/pty_ratio.sh. The program is driven by the terminal
// driver of the tests (tests/support/terminal_driver.h).
//
//   pty_ratio [--individuals N] [--runs R] [--keep DIR | --use DIR] [--commands CNSVLTR]
//             TOLVEN_BINARY
//
// --commands picks the commands measured, by their letters (every one of them unless told).
// --keep DIR writes the pair into DIR and leaves it there; --use DIR measures DIR/new.ged and
// DIR/old.ged as they are (a pair of bench/generate_pair, say) instead of generating one.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal_driver.h"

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

using tolven::testutil::Streams;
using tolven::testutil::TerminalDriver;

TerminalDriver start(const std::string& binary, const std::string& dir, bool onTerminal) {
  // Only what follows the last match is kept, and each byte of the screen is searched once: a
  // command that writes megabytes to the screen is not slowed down by its reader.
  return TerminalDriver(
      binary, dir, {"TERM=xterm", "PATH=/usr/bin:/bin", "TZ=UTC"},
      {.streams = onTerminal ? Streams::kTerminal : Streams::kPipes, .keepAllOutput = false});
}

void type(TerminalDriver& program, std::string_view text) {
  if (!program.type(text)) throw std::runtime_error("cannot type");
}

// Reads output until `text` appears after the previous match.
void waitFor(TerminalDriver& program, std::string_view text) {
  if (program.waitFor(text, 600 * 1000)) return;
  if (program.outputEnded())
    throw std::runtime_error("the program ended: " + program.since(program.seen()));
  throw std::runtime_error("timed out waiting for output");
}

struct Command {
  const char* name;
  const char* typed;  // the command line and its answers
};

// Seconds from typing the command to the next command prompt; the best of `runs` runs.
double timeCommand(const std::string& binary, const std::string& dir, const Command& command,
                   bool onTerminal, int runs) {
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    TerminalDriver program = start(binary, dir, onTerminal);
    if (!program.started()) throw std::runtime_error("cannot start " + binary);
    waitFor(program, "newest .GED or ?: ");
    type(program, "new.ged\n");
    waitFor(program, "oldest .GED or ?: ");
    type(program, "old.ged\n");
    waitFor(program, "Enter command: ");
    const auto begin = Clock::now();
    type(program, command.typed);
    waitFor(program, "Enter command: ");
    const std::chrono::duration<double> took = Clock::now() - begin;
    best = std::min(best, took.count());
    type(program, "q\n");
    program.waitForExit(600 * 1000);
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
