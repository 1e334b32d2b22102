// The benchmark of `make bench`: every command of the program on generated GEDCOM pairs of
// several sizes, with scripted answers on pipes, side by side with the baselines over the
// same bytes (a minimal line loop, wc -l, cat, GNU diff on the pair), and C, N and S on a
// pseudo-terminal. Prints a table in Markdown and, when asked, writes it into RESULTS.md
// between its markers. A benchmark, not a test: it checks only that each command ran to its
// usual end (its exit code and its closing message), so that a smoke run catches a command
// that fails, never a timing.
//
// The merge M runs on a triple made from each pair's older file by the triple generator.
//
//   tolven_bench --program P --generator G --triple-generator T --line-loop L --pty-ratio R
//                --work DIR [--sizes "1M 10M 100M"] [--runs N] [--results FILE]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string program, generator, tripleGenerator, lineLoop, ptyRatio, work, results;
  std::vector<std::string> sizes{"1M", "10M", "100M"};
  int runs = 5;
};

// What one run of a child cost.
struct Cost {
  double seconds = 0;
  long peakKb = 0;              // the child's peak resident set
  unsigned long long read = 0;  // bytes the child read (rchar of /proc/PID/io)
  int status = 0;
};

unsigned long long readChars(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// Runs `argv` in `dir` with standard input from `input` (or /dev/null) and standard output
// into `output` (or /dev/null).
Cost runChild(const std::vector<std::string>& argv, const std::string& dir,
              const std::string& input, const std::string& output) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int out =
        ::open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  // Wait for the end without reaping, to read what the child read; then reap it for its
  // resource use.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
  }
  Cost cost;
  cost.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  cost.read = readChars(pid);
  rusage usage{};
  int status = 0;
  ::wait4(pid, &status, 0, &usage);
  cost.peakKb = usage.ru_maxrss;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return cost;
}

// The median wall time of `runs` runs, the highest peak and the bytes of the first run.
Cost measure(int runs, const std::vector<std::string>& argv, const std::string& dir,
             const std::string& input, const std::string& output) {
  std::vector<Cost> costs;
  for (int k = 0; k < runs; ++k) costs.push_back(runChild(argv, dir, input, output));
  Cost result = costs.front();
  std::vector<double> seconds;
  for (const Cost& c : costs) {
    seconds.push_back(c.seconds);
    result.peakKb = std::max(result.peakKb, c.peakKb);
    if (c.status != costs.front().status) result.status = c.status;
  }
  std::sort(seconds.begin(), seconds.end());
  result.seconds = seconds[seconds.size() / 2];
  return result;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The identifier of the last record of a kind ("0 @I" or "0 @F") in a file.
std::string lastId(const std::string& path, const std::string& head) {
  std::ifstream in(path, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.rfind(head, 0) == 0) last = line;
  }
  const std::size_t at = last.find('@', 3);
  return last.size() > 3 && at != std::string::npos ? last.substr(3, at - 3) : std::string();
}

// A copy of a GEDCOM file with its records (each from a level-0 line to the next) in an
// order drawn from `seed`, the header first and the trailer last: what a program that keeps
// no number order writes.
void writeShuffled(const std::string& from, const std::string& to, std::uint64_t seed) {
  const std::string text = readFile(from);
  std::vector<std::string_view> records;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\n0 ", at);
    end = end == std::string::npos ? text.size() : end + 1;
    records.emplace_back(text.data() + at, end - at);
    at = end;
  }
  const bool trailer = records.size() > 1 && records.back().starts_with("0 TRLR");
  const std::size_t last = records.size() - (trailer ? 1 : 0);
  for (std::size_t k = last; k > 2; --k) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    std::swap(records[k - 1], records[1 + (seed >> 33) % (k - 1)]);
  }
  std::ofstream out(to, std::ios::binary);
  for (std::string_view r : records) out << r;
  if (!out) throw std::runtime_error("cannot write " + to);
}

// The records of a GEDCOM file (its lines "0 @...").
double recordCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  double count = 0;
  while (std::getline(in, line)) count += line.starts_with("0 @") ? 1 : 0;
  return count;
}

struct Command {
  std::string name;
  std::string typed;   // the command line and its answers
  std::string closes;  // what the screen shows when it ran to its end
  bool compare = false;
};

std::string text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string text(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

struct Row {
  std::string name, size;
  Cost cost;
  std::string vsLoop, vsDiff;
};

std::string megabytes(long kb) {
  return text("%.1f MB", static_cast<double>(kb) / 1024.0);
}

std::string machine() {
  std::string cpu = "unknown";
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("model name", 0) == 0) {
      cpu = line.substr(line.find(':') + 2);
      break;
    }
  }
  std::string memory = "unknown";
  std::ifstream meminfo("/proc/meminfo");
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemTotal:", 0) == 0) {
      memory = text("%.1f GiB", std::atof(line.substr(9).c_str()) / 1024.0 / 1024.0);
      break;
    }
  }
  return "nproc " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + ", CPU " + cpu + ", memory " +
         memory;
}

int run(const Options& o) {
  fs::create_directories(o.work);
  const std::vector<Command> commands = {
      {"C", "C\n1\nN\n", "Comparison complete", true},
      {"N", "N\n", "Differences are listed in file TLV.MM", false},
      {"V", "V\nY\n", "Screen information is saved in file TLV.ERR", false},
      {"S not found", "SNOSUCHTEXT\n", "NOSUCHTEXT - not found", false},
      // The title of the last source record, the file's last record but the trailer.
      {"S found late", "SPassenger lists\nN\n", "Search again?", false},
      {"L 1 names", "L\n1\n", "Output is in file TLV.LST", false},
      {"L 2 notes", "L\n2\n", "Output is in file TLV.LST", false},
      {"L 3 sources", "L\n3\n", "Output is in file TLV.LST", false},
      {"L 4 REFN", "L\n4\n", "Output is in file TLV.LST", false},
      {"T", "T\n1\nN\n", "Output is in file TLV.GED", false},
      {"R", "R\nA Researcher\n1 Main Street\nSpringfield, IL 62701\n555 0100\nARES\n",
       "Output is in file TLV.RSL", false},
      {"I (last)", "", "Birth =", false},
      {"F (last)", "", "Filling in individuals", false},
  };
  std::vector<Row> rows;
  std::map<std::string, double> seconds;  // "C 100M" and the like, for the targets
  std::map<std::string, long> peaks;
  std::map<std::string, double> newFileBytes;     // the size of file 1 of each pair
  std::map<std::string, double> recordsOfFile2;   // the records of file 2 of each pair
  std::map<std::string, double> recordsOfTriple;  // the records of the three files of M
  std::set<std::string> mergeFailed;              // the sizes where M did not run to its end
  std::string ptyTables;
  int failures = 0;

  for (const std::string& size : o.sizes) {
    const std::string pair = o.work + "/pairs/" + size;
    fs::create_directories(pair);
    if (!fs::exists(pair + "/new.ged") || !fs::exists(pair + "/old.ged")) {
      std::fprintf(stderr, "generating the %s pair\n", size.c_str());
      const Cost made = runChild(
          {o.generator, "--size", size, "--old", pair + "/old.ged", "--new", pair + "/new.ged"}, "",
          "", "");
      if (made.status != 0) throw std::runtime_error("the generator failed for " + size);
    }
    const std::string dir = o.work + "/run-" + size;
    fs::create_directories(dir);
    for (const char* name : {"new.ged", "old.ged"}) {
      fs::remove(dir + "/" + name);
      fs::create_symlink(fs::absolute(pair + "/" + name), dir + "/" + name);
    }
    writeFile(dir + "/tolven.txt", "The manual is not needed here.\n");
    const std::string oldFile = dir + "/old.ged";
    const std::string newFile = dir + "/new.ged";
    const double newBytes = static_cast<double>(fs::file_size(newFile));
    const double oldBytes = static_cast<double>(fs::file_size(oldFile));
    newFileBytes[size] = newBytes;
    recordsOfFile2[size] = recordCount(oldFile);
    std::fprintf(stderr, "%s: new.ged %.1f MB, old.ged %.1f MB\n", size.c_str(), newBytes / 1e6,
                 oldBytes / 1e6);

    // The baselines over the bytes of C: file 2, file 1, file 2 again.
    const std::vector<std::string> cBytes = {oldFile, newFile, oldFile};
    auto withFiles = [&](std::vector<std::string> argv) {
      argv.insert(argv.end(), cBytes.begin(), cBytes.end());
      return argv;
    };
    const Cost loop = measure(o.runs, withFiles({o.lineLoop}), dir, "", "");
    const Cost wc = measure(o.runs, withFiles({"/usr/bin/wc", "-l"}), dir, "", "");
    const Cost cat = measure(o.runs, withFiles({"/bin/cat"}), dir, "", "");
    // GNU diff takes more than ten minutes for each run on the 1 GB pair (its time grows with
    // the size times the differences): it runs on the smaller pairs only.
    const bool withDiff = newBytes < 500e6;
    const Cost diff =
        withDiff ? measure(o.runs, {"/usr/bin/diff", oldFile, newFile}, dir, "", "") : Cost{};
    const double loopPerByte = loop.seconds / static_cast<double>(loop.read);
    auto baseline = [&](const std::string& name, const Cost& cost) {
      Row row{name, size, cost, text("%.2f", cost.seconds / (loopPerByte * cost.read)), ""};
      rows.push_back(row);
    };
    baseline("line loop (old, new, old)", loop);
    baseline("wc -l (old, new, old)", wc);
    baseline("cat > /dev/null (old, new, old)", cat);
    if (withDiff) {
      baseline("diff old new", diff);
      seconds["diff " + size] = diff.seconds;
    }

    for (Command command : commands) {
      if (command.name == "I (last)") command.typed = lastId(newFile, "0 @I") + "\n";
      if (command.name == "F (last)") command.typed = lastId(newFile, "0 @F") + "\n";
      const std::string input = dir + "/typed.txt";
      writeFile(input, "new.ged\nold.ged\n" + command.typed + "Q\n");
      const std::string screen = dir + "/screen.txt";
      const Cost cost = measure(o.runs, {o.program}, dir, input, screen);
      const std::string shown = readFile(screen);
      if (cost.status != 0 || shown.find(command.closes) == std::string::npos) {
        std::fprintf(stderr, "FAILED: %s on the %s pair (exit %d); the screen ends:\n%s\n",
                     command.name.c_str(), size.c_str(), cost.status,
                     shown.substr(shown.size() > 600 ? shown.size() - 600 : 0).c_str());
        ++failures;
      }
      Row row{command.name, size, cost, text("%.2f", cost.seconds / (loopPerByte * cost.read)),
              command.compare && withDiff ? text("%.2f", cost.seconds / diff.seconds) : ""};
      rows.push_back(row);
      seconds[command.name + " " + size] = cost.seconds;
      peaks[command.name + " " + size] = cost.peakKb;
      std::fprintf(stderr, "  %-14s %8.3f s %8.1f MB/s  %s\n", command.name.c_str(), cost.seconds,
                   static_cast<double>(cost.read) / 1e6 / cost.seconds,
                   megabytes(cost.peakKb).c_str());
    }

    // C on the same pair with the records of both files shuffled, against the line loop over
    // the same bytes as C in order (file 2, file 1, file 2): the comparison then works by an
    // index of file 2, reading file 1 once and file 2 once more than in order, in pieces.
    {
      const std::string shuffledDir = dir + "-shuffled";
      fs::create_directories(shuffledDir);
      for (const char* name : {"new.ged", "old.ged"}) {
        const std::string copy = pair + "/shuffled-" + name;
        // In a child of its own: the memory that the shuffling takes would otherwise count in
        // the peaks of the programs started after it.
        if (!fs::exists(copy) && runChild({fs::read_symlink("/proc/self/exe").string(), "--shuffle",
                                           pair + "/" + name, copy, name[0] == 'n' ? "1" : "2"},
                                          "", "", "")
                                         .status != 0) {
          throw std::runtime_error("the shuffling failed for " + size);
        }
        fs::remove(shuffledDir + "/" + name);
        fs::create_symlink(fs::absolute(copy), shuffledDir + "/" + name);
      }
      writeFile(shuffledDir + "/tolven.txt", "The manual is not needed here.\n");
      const std::string input = shuffledDir + "/typed.txt";
      writeFile(input, "new.ged\nold.ged\nC\n1\nN\nQ\n");
      const std::string screen = shuffledDir + "/screen.txt";
      const Cost cost = measure(o.runs, {o.program}, shuffledDir, input, screen);
      if (cost.status != 0 || readFile(screen).find("Comparison complete") == std::string::npos) {
        std::fprintf(stderr, "FAILED: C on the shuffled %s pair (exit %d)\n", size.c_str(),
                     cost.status);
        ++failures;
      }
      rows.push_back({"C shuffled (× line loop: wall)", size, cost,
                      text("%.2f", cost.seconds / loop.seconds),
                      withDiff ? text("%.2f", cost.seconds / diff.seconds) : ""});
      seconds["C shuffled " + size] = cost.seconds;
      peaks["C shuffled " + size] = cost.peakKb;
      std::fprintf(stderr, "  %-14s %8.3f s %8.1f MB/s  %s\n", "C shuffled", cost.seconds,
                   static_cast<double>(cost.read) / 1e6 / cost.seconds,
                   megabytes(cost.peakKb).c_str());
    }

    // M on a triple made from the older file (the copy sent out): mine and theirs with about
    // one record in 200 edited and as many groups of records added, against the line loop
    // over the bytes of the three files.
    {
      const std::string triple = pair + "/triple";
      if (!fs::exists(triple + "/edits.txt")) {
        std::fprintf(stderr, "generating the %s triple\n", size.c_str());
        if (runChild({o.tripleGenerator, pair + "/old.ged", triple, "1"}, "", "", "").status != 0) {
          throw std::runtime_error("the triple generator failed for " + size);
        }
      }
      const std::string mergeDir = dir + "-merge";
      fs::create_directories(mergeDir);
      std::vector<std::string> files;
      for (const char* name : {"base.ged", "mine.ged", "theirs.ged"}) {
        fs::remove(mergeDir + "/" + name);
        fs::create_symlink(fs::absolute(triple + "/" + name), mergeDir + "/" + name);
        files.push_back(mergeDir + "/" + name);
      }
      recordsOfTriple[size] = recordCount(files[0]) + recordCount(files[1]) + recordCount(files[2]);
      writeFile(mergeDir + "/tolven.txt", "The manual is not needed here.\n");
      std::vector<std::string> loopArgs = {o.lineLoop};
      loopArgs.insert(loopArgs.end(), files.begin(), files.end());
      const Cost loop3 = measure(o.runs, loopArgs, mergeDir, "", "");
      rows.push_back({"line loop (base, mine, theirs)", size, loop3, "1.00", ""});
      // The copy that came back is mostly the larger one, which the start-up asks about.
      const bool larger = fs::file_size(files[2]) > fs::file_size(files[1]);
      const std::string input = mergeDir + "/typed.txt";
      writeFile(input, std::string("mine.ged\ntheirs.ged\n") + (larger ? "Y\n" : "") +
                           "M\nbase.ged\n1\nN\nQ\n");
      const std::string screen = mergeDir + "/screen.txt";
      const Cost cost = measure(o.runs, {o.program}, mergeDir, input, screen);
      const std::string shown = readFile(screen);
      if (cost.status != 0 || shown.find("TLV.MRG") == std::string::npos) {
        std::fprintf(stderr, "FAILED: M on the %s triple (exit %d); the screen ends:\n%s\n",
                     size.c_str(), cost.status,
                     shown.substr(shown.size() > 600 ? shown.size() - 600 : 0).c_str());
        mergeFailed.insert(size);
        ++failures;
      }
      rows.push_back({mergeFailed.count(size) != 0 ? "M (FAILED)" : "M (× line loop: wall)", size,
                      cost, text("%.2f", cost.seconds / loop3.seconds), ""});
      seconds["M " + size] = cost.seconds;
      peaks["M " + size] = cost.peakKb;
      std::fprintf(stderr, "  %-14s %8.3f s %8.1f MB/s  %s\n", "M", cost.seconds,
                   static_cast<double>(cost.read) / 1e6 / cost.seconds,
                   megabytes(cost.peakKb).c_str());
    }

    // C, N and S on a pseudo-terminal, where the program looks at the keyboard as it works.
    const std::string ptyOut = dir + "/pty.txt";
    const Cost pty =
        runChild({o.ptyRatio, "--use", fs::absolute(dir).string(), "--commands", "CNSVLTR",
                  "--runs", std::to_string(o.runs), fs::absolute(o.program).string()},
                 "", "", ptyOut);
    if (pty.status != 0) {
      std::fprintf(stderr, "FAILED: the terminal runs on the %s pair\n%s\n", size.c_str(),
                   readFile(ptyOut).c_str());
      ++failures;
    }
    ptyTables += "\n" + size + " pair, best of " + std::to_string(o.runs) +
                 " runs, from the typed command to the next prompt:\n\n```\n" + readFile(ptyOut) +
                 "```\n";
  }

  std::string table =
      "| command | size | wall (median) | MB/s read | × line loop | × diff | peak RSS |\n"
      "| --- | --- | ---: | ---: | ---: | ---: | ---: |\n";
  for (const Row& r : rows) {
    table += "| " + r.name + " | " + r.size + " | " + text("%.3f s", r.cost.seconds) + " | " +
             text("%.0f", static_cast<double>(r.cost.read) / 1e6 / r.cost.seconds) + " | " +
             r.vsLoop + " | " + r.vsDiff + " | " + megabytes(r.cost.peakKb) + " |\n";
  }

  // The targets, as ratios in one run on the 100 MB pair (or the largest measured).
  std::string targets;
  const std::string big =
      std::find(o.sizes.begin(), o.sizes.end(), "100M") != o.sizes.end() ? "100M" : o.sizes.back();
  auto ratioOf = [&](const std::string& name) {
    for (const Row& r : rows) {
      if (r.name == name && r.size == big) return std::atof(r.vsLoop.c_str());
    }
    return 0.0;
  };
  auto line = [&](const std::string& what, double value, double limit) {
    targets += "- " + what + ": " + text("%.2f", value) + " (at most " + text("%.2f", limit) +
               ") " + (value <= limit ? "met" : "NOT met") + "\n";
  };
  line("C × line loop", ratioOf("C"), 2.5);
  line("C shuffled × line loop (wall)", ratioOf("C shuffled (× line loop: wall)"), 2.5);
  if (mergeFailed.count(big) != 0) {
    targets += "- M × line loop: FAILED (M did not run to its end) (at most 3.00) NOT met\n";
  } else {
    line("M × line loop", ratioOf("M (× line loop: wall)"), 3.0);
  }
  line("S not found × line loop", ratioOf("S not found"), 2.5);
  line("S found late × line loop", ratioOf("S found late"), 2.5);
  line("C × diff", seconds["C " + big] / seconds["diff " + big], 0.15);
  line("N × C", seconds["N " + big] / seconds["C " + big], 1.5);
  line("V × C", seconds["V " + big] / seconds["C " + big], 2.0);
  for (const char* walk :
       {"L 1 names", "L 2 notes", "L 3 sources", "L 4 REFN", "T", "R", "I (last)", "F (last)"}) {
    line(std::string(walk) + " × line loop", ratioOf(walk), 2.5);
  }
  // Memory: the highest peak over every size measured.
  for (const char* name : {"C", "S not found", "S found late", "L 1 names", "L 2 notes",
                           "L 3 sources", "L 4 REFN", "T", "I (last)", "F (last)"}) {
    long highest = 0;
    for (const std::string& size : o.sizes) {
      highest = std::max(highest, peaks[std::string(name) + " " + size]);
    }
    line(std::string(name) + " peak RSS in MB, any size", static_cast<double>(highest) / 1024.0,
         8.0);
  }
  // N holds the index of file 1's reference numbers besides what C holds: its size is stated,
  // as N's peak less C's on each pair, and per megabyte of file 1.
  std::string index;
  for (const std::string& size : o.sizes) {
    const double mb = static_cast<double>(peaks["N " + size] - peaks["C " + size]) / 1024.0;
    index += (index.empty() ? "" : ", ") + text("%.1f MB", mb) + " at " + size + " (" +
             text("%.3f", mb * 1e6 / newFileBytes[size]) + " MB per MB of file 1)";
  }
  targets +=
      "- N peak RSS less its index (C's peak), any size: as C; the index, stated: " + index + "\n";
  // So does C on the shuffled pair, with its index of file 2: per record of file 2.
  std::string shuffledIndex;
  for (const std::string& size : o.sizes) {
    const double kb = static_cast<double>(peaks["C shuffled " + size] - peaks["C " + size]);
    const double records = static_cast<double>(recordsOfFile2[size]);
    shuffledIndex += (shuffledIndex.empty() ? "" : ", ") + text("%.1f MB", kb / 1024.0) + " at " +
                     size + " (" + text("%.0f", kb * 1024.0 / records) +
                     " bytes per record of file 2)";
  }
  targets += "- C shuffled peak RSS less C's in order: its index, stated: " + shuffledIndex + "\n";
  // M holds what it needs of the records of the three files: its peak, stated, per record.
  std::string mergeMemory;
  for (const std::string& size : o.sizes) {
    const double kb = static_cast<double>(peaks["M " + size]);
    mergeMemory += (mergeMemory.empty() ? "" : ", ");
    if (mergeFailed.count(size) != 0) {
      mergeMemory += "FAILED at " + size;
      continue;
    }
    mergeMemory += text("%.1f MB", kb / 1024.0) + " at " + size + " (" +
                   text("%.0f", kb * 1024.0 / recordsOfTriple[size]) +
                   " bytes per record of the three files)";
  }
  targets += "- M peak RSS, stated: " + mergeMemory + "\n";
  for (const char* name : {"V", "R"}) {
    line(std::string(name) + " peak RSS in MB",
         static_cast<double>(peaks[std::string(name) + " " + big]) / 1024.0, 64.0);
  }

  char when[64];
  const std::time_t now = std::time(nullptr);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  const std::string report = "Measured " + std::string(when) + " on: " + machine() + ".\n" +
                             "Wall times are medians of " + std::to_string(o.runs) +
                             " runs, piped answers, warm cache, one process at a time.\n\n" +
                             table + "\nOn a pseudo-terminal:\n" + ptyTables + "\nTargets on the " +
                             big + " pair:\n\n" + targets;
  std::printf("%s", report.c_str());

  if (!o.results.empty()) {
    std::string results = readFile(o.results);
    const std::string begin = "<!-- bench:begin -->";
    const std::string end = "<!-- bench:end -->";
    const std::size_t from = results.find(begin);
    const std::size_t to = results.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from) {
      results += "\n" + begin + "\n" + report + end + "\n";
    } else {
      results.replace(from, to - from, begin + "\n" + report);
    }
    writeFile(o.results, results);
    std::fprintf(stderr, "table written to %s\n", o.results.c_str());
  }
  if (failures > 0) std::fprintf(stderr, "%d command runs FAILED\n", failures);
  return failures > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // tolven_bench --shuffle FROM TO SEED: the shuffled copy of one file (see writeShuffled).
  if (argc == 5 && std::string(argv[1]) == "--shuffle") {
    writeShuffled(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10));
    return 0;
  }
  Options o;
  for (int k = 1; k + 1 < argc; k += 2) {
    const std::string key = argv[k];
    const std::string value = argv[k + 1];
    if (key == "--program")
      o.program = value;
    else if (key == "--generator")
      o.generator = value;
    else if (key == "--triple-generator")
      o.tripleGenerator = value;
    else if (key == "--line-loop")
      o.lineLoop = value;
    else if (key == "--pty-ratio")
      o.ptyRatio = value;
    else if (key == "--work")
      o.work = value;
    else if (key == "--results")
      o.results = value;
    else if (key == "--runs")
      o.runs = std::max(1, std::atoi(value.c_str()));
    else if (key == "--sizes") {
      o.sizes.clear();
      std::istringstream words(value);
      for (std::string w; words >> w;) o.sizes.push_back(w);
    } else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (o.program.empty() || o.generator.empty() || o.tripleGenerator.empty() || o.lineLoop.empty() ||
      o.ptyRatio.empty() || o.work.empty() || o.sizes.empty()) {
    std::fprintf(stderr,
                 "usage: %s --program P --generator G --triple-generator T --line-loop L "
                 "--pty-ratio R --work DIR [--sizes \"1M 10M 100M\"] [--runs N] [--results FILE]\n",
                 argv[0]);
    return 2;
  }
  // The children run in the pair's directory: every path is made absolute first.
  for (std::string* path :
       {&o.program, &o.generator, &o.tripleGenerator, &o.lineLoop, &o.ptyRatio, &o.work}) {
    *path = fs::absolute(*path).string();
  }
  try {
    return run(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tolven_bench: %s\n", e.what());
    return 1;
  }
}
