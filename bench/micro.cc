// Microbenchmarks (Google Benchmark) of the record engine: the line reader, loadRecord, and
// the comparison of a loaded pair.
//
//   tolven_micro [--new=NEW.ged --old=OLD.ged] [Google Benchmark's options]
//
// Without files it writes a made-up pair of about 10 MB into a temporary directory first.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/silent_console.h"
#include "compare/compare_files.h"
#include "engine/line_source.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace {

namespace fs = std::filesystem;

std::string gNew;
std::string gOld;

// A pair of files of `people` individuals in families of four; the newer one has every
// tenth birth place changed.
void writePair(const std::string& dir, int people) {
  for (bool newer : {false, true}) {
    std::string text = "0 HEAD\n1 SOUR MICRO\n1 CHAR ASCII\n";
    char line[256];
    for (int n = 1; n <= people; ++n) {
      std::snprintf(line, sizeof line,
                    "0 @I%d@ INDI\n1 NAME Anna Maria /Lindqvist/\n1 SEX F\n1 BIRT\n2 DATE %d MAR "
                    "%d\n2 PLAC %s\n1 NOTE A note of some length\n2 CONT that goes on\n"
                    "1 REFN %d\n1 FAMS @F%d@\n",
                    n, n % 28 + 1, 1700 + n % 250,
                    newer && n % 10 == 0 ? "Salem, Essex, MA" : "Boston, Suffolk, MA", 100000 + n,
                    (n - 1) / 4 + 1);
      text += line;
    }
    for (int f = 1; f <= people / 4; ++f) {
      std::snprintf(line, sizeof line,
                    "0 @F%d@ FAM\n1 HUSB @I%d@\n1 WIFE @I%d@\n1 MARR\n2 DATE 1 MAY 1750\n", f,
                    4 * f - 3, 4 * f - 2);
      text += line;
    }
    text += "0 TRLR\n";
    std::ofstream(dir + (newer ? "/new.ged" : "/old.ged"), std::ios::binary) << text;
  }
}

struct Slot {
  explicit Slot(const std::string& path) {
    if (!slot.open(path)) throw std::runtime_error("cannot open " + path);
    slot.fileSize = fs::file_size(path);
  }
  tolven::GedFileSlot slot;
};

void BM_LineReader(benchmark::State& state) {
  tolven::LineSource source;
  if (!source.open(gNew)) throw std::runtime_error("cannot open " + gNew);
  std::size_t lines = 0;
  for (auto _ : state) {
    source.rewind();
    std::span<char> line;
    while (source.next(line)) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(gNew)));
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineReader)->Unit(benchmark::kMillisecond);

// A file of empty lines, one byte each: as many lines to a block as there can be. With lone
// CRs (range 1) the reader must not search the rest of the block for an LF on every line, so
// both readings should take about the same time.
void BM_ReadEmptyLines(benchmark::State& state) {
  constexpr std::size_t kLines = 1024 * 1024;
  const fs::path path =
      fs::temp_directory_path() / ("tolven-micro-empty-" + std::to_string(::getpid()) + ".ged");
  std::ofstream(path, std::ios::binary) << std::string(kLines, state.range(0) != 0 ? '\r' : '\n');
  tolven::LineSource source;
  if (!source.open(path.string())) throw std::runtime_error("cannot open " + path.string());
  for (auto _ : state) {
    source.rewind();
    std::span<char> line;
    std::size_t lines = 0;
    while (source.next(line)) ++lines;
    if (lines != kLines) state.SkipWithError("wrong number of lines");
  }
  fs::remove(path);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}
BENCHMARK(BM_ReadEmptyLines)->Arg(0)->Arg(1)->ArgName("loneCr")->Unit(benchmark::kMillisecond);

void BM_ReadLine(benchmark::State& state) {
  Slot s(gNew);
  tolven::SilentConsole console;
  for (auto _ : state) {
    tolven::rewindSlot(console, s.slot);
    while (!tolven::atEndOfFile(s.slot)) tolven::readLine(s.slot);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(gNew)));
}
BENCHMARK(BM_ReadLine)->Unit(benchmark::kMillisecond);

void BM_LoadRecord(benchmark::State& state) {
  Slot s(gNew);
  tolven::SilentConsole console;
  std::size_t records = 0;
  for (auto _ : state) {
    tolven::rewindSlot(console, s.slot);
    while (!tolven::loadRecord(console, s.slot, state.range(0) != 0)) ++records;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(gNew)));
  state.counters["records"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadRecord)->Arg(1)->Arg(0)->ArgName("noteLinesRead")->Unit(benchmark::kMillisecond);

// Both files loaded record by record in step, as the comparison walks them, each pair
// compared.
void BM_LoadAndCompareAll(benchmark::State& state) {
  Slot a(gNew);
  Slot b(gOld);
  tolven::SilentConsole console;
  for (auto _ : state) {
    tolven::rewindSlot(console, a.slot);
    tolven::rewindSlot(console, b.slot);
    for (;;) {
      const bool endA = tolven::loadRecord(console, a.slot, true);
      const bool endB = tolven::loadRecord(console, b.slot, true);
      if (endA || endB) break;
      benchmark::DoNotOptimize(
          tolven::compareLoadedPair(a.slot.record(), b.slot.record(), false, UINT64_MAX));
    }
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * (fs::file_size(gNew) + fs::file_size(gOld))));
}
BENCHMARK(BM_LoadAndCompareAll)->Unit(benchmark::kMillisecond);

// One loaded pair compared again and again: the same record (range 0), or a record against
// the next one (range 1), with and without the REFN lines.
void BM_CompareLoadedPair(benchmark::State& state) {
  Slot a(gNew);
  Slot b(gNew);
  tolven::SilentConsole console;
  tolven::rewindSlot(console, a.slot);
  tolven::rewindSlot(console, b.slot);
  tolven::loadRecord(console, a.slot, true);
  tolven::loadRecord(console, b.slot, true);
  if (state.range(0) == 1) tolven::loadRecord(console, b.slot, true);
  const bool ignoreRefn = state.range(1) != 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tolven::compareLoadedPair(a.slot.record(), b.slot.record(), ignoreRefn, UINT64_MAX));
  }
  state.counters["lines"] = static_cast<double>(a.slot.record().lineCount());
}
BENCHMARK(BM_CompareLoadedPair)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"other", "ignoreRefn"});

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest;
  for (int k = 0; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg.rfind("--new=", 0) == 0) {
      gNew = arg.substr(6);
    } else if (arg.rfind("--old=", 0) == 0) {
      gOld = arg.substr(6);
    } else {
      rest.push_back(argv[k]);
    }
  }
  std::string made;
  if (gNew.empty() || gOld.empty()) {
    char name[] = "/tmp/tolven-micro-XXXXXX";
    if (::mkdtemp(name) == nullptr) return 1;
    made = name;
    writePair(made, 30000);
    gNew = made + "/new.ged";
    gOld = made + "/old.ged";
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!made.empty()) fs::remove_all(made);
  return 0;
}
