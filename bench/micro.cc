// Microbenchmarks (Google Benchmark) of the record engine: the line reader, loadRecord, and
// the comparison of a loaded pair; and of the surname table of R.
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
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/silent_console.h"
#include "compare/compare_files.h"
#include "engine/byte_scan.h"
#include "engine/line_source.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "lists/surname_list.h"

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

// The line reader on a UTF-16 copy of the file (little-endian, range 0, or big-endian), which
// it converts to UTF-8 as it reads: the bytes per second are those of the UTF-8 text.
void BM_LineReaderUtf16(benchmark::State& state) {
  const bool bigEndian = state.range(0) != 0;
  const fs::path path =
      fs::temp_directory_path() / ("tolven-micro-utf16-" + std::to_string(::getpid()) + ".ged");
  {
    std::ifstream in(gNew, std::ios::binary);
    std::string copy = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // The file is ASCII: each byte is one code unit.
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
      copy += bigEndian ? '\0' : *it;
      copy += bigEndian ? *it : '\0';
    }
    std::ofstream(path, std::ios::binary) << copy;
  }
  tolven::LineSource source;
  if (!source.open(path.string())) throw std::runtime_error("cannot open " + path.string());
  for (auto _ : state) {
    source.rewind();
    std::span<char> line;
    while (source.next(line)) benchmark::DoNotOptimize(line.data());
  }
  fs::remove(path);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(gNew)));
}
BENCHMARK(BM_LineReaderUtf16)->Arg(0)->Arg(1)->ArgName("bigEndian")->Unit(benchmark::kMillisecond);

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

// The surname table on the persons of a file, each with a state, in the order of the file.
void addPersons(benchmark::State& state, const std::vector<std::string>& names) {
  std::vector<std::string> keys;
  for (const std::string& name : names) keys.push_back(tolven::surnameKey(name));
  for (auto _ : state) {
    tolven::SurnameTable table;
    for (const std::string& key : keys) table.add(key, 1850, 1920, ">MA");
    benchmark::DoNotOptimize(table.entries().data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

// Four persons named "A /x/x/.../y1" to "y4", with 32,000 slashes each (bench/surname_files.sh
// The byte searches of the scanning module, in their plain form (range 0) and their wide one
// (range 1), over the bytes of the newer file held in memory: the line ends of every block,
// the places of " REFN ", and whether each record's text holds a tag beyond its line starts.
const std::string& fileBytes() {
  static const std::string bytes = [] {
    std::ifstream in(gNew, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.append(64, '\0');  // the room that the line ends' last block may read
    return text;
  }();
  return bytes;
}

void chooseForm(benchmark::State& state) {
  if (tolven::scan::useWide(state.range(0) != 0) != (state.range(0) != 0)) {
    state.SkipWithError("no wide form on this processor");
  }
}

void BM_ScanLineEnds(benchmark::State& state) {
  chooseForm(state);
  const std::string& bytes = fileBytes();
  const std::size_t size = bytes.size() - 64;
  std::vector<std::uint32_t> ends(4096 + 128);
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::size_t at = 0; at < size;) {
      const std::size_t stop = std::min(at + 4096, size);
      total += tolven::scan::listLineEnds(bytes.data(), at, stop, ends.data());
    }
    benchmark::DoNotOptimize(total);
  }
  tolven::scan::useWide(true);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ScanLineEnds)->Arg(0)->Arg(1)->ArgName("wide")->Unit(benchmark::kMillisecond);

void BM_ScanText(benchmark::State& state) {
  chooseForm(state);
  const std::string& bytes = fileBytes();
  const tolven::scan::Needle needle(" REFN ");
  const std::size_t places = bytes.size() - 64 - needle.text.size() + 1;
  std::size_t found[64];
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::size_t at = 0; at < places;) {
      const std::size_t count = tolven::scan::listText(bytes.data(), places, at, needle, found, 64);
      total += count;
      if (count < 64) break;
    }
    benchmark::DoNotOptimize(total);
  }
  tolven::scan::useWide(true);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * places));
}
BENCHMARK(BM_ScanText)->Arg(0)->Arg(1)->ArgName("wide")->Unit(benchmark::kMillisecond);

void BM_ScanTagsBeyondLineStarts(benchmark::State& state) {
  chooseForm(state);
  const std::string& bytes = fileBytes();
  // The records' texts, as the record writer looks at them.
  std::vector<std::string_view> records;
  const std::string_view text(bytes.data(), bytes.size() - 64);
  for (std::size_t from = 0; from < text.size();) {
    std::size_t next = text.find("\n0 ", from);
    if (next == std::string_view::npos) next = text.size();
    records.push_back(text.substr(from, next - from));
    from = next + 1;
  }
  for (auto _ : state) {
    std::size_t beyond = 0;
    for (std::string_view record : records) beyond += tolven::scan::tagsBeyondLineStarts(record);
    benchmark::DoNotOptimize(beyond);
  }
  tolven::scan::useWide(true);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// The tags of every line of the file, as the record writer finds them in the lines of the
// individuals it rewrites.
void BM_ScanLineTags(benchmark::State& state) {
  chooseForm(state);
  const std::string& bytes = fileBytes();
  std::vector<std::string_view> lines;
  const std::string_view text(bytes.data(), bytes.size() - 64);
  for (std::size_t from = 0; from < text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  for (auto _ : state) {
    unsigned tags = 0;
    for (std::string_view line : lines) tags |= tolven::scan::lineTags(line);
    benchmark::DoNotOptimize(tags);
  }
  tolven::scan::useWide(true);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanLineTags)->Arg(0)->Arg(1)->ArgName("wide")->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ScanTagsBeyondLineStarts)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// writes the file): keys with very many tails.
void BM_SurnameTableManySlashes(benchmark::State& state) {
  std::string slashes;
  for (int k = 1; k < 32000; ++k) slashes += "x/";
  std::vector<std::string> names;
  for (int n = 1; n <= 4; ++n) names.push_back("A /" + slashes + "y" + std::to_string(n));
  addPersons(state, names);
}
BENCHMARK(BM_SurnameTableManySlashes)->Unit(benchmark::kMillisecond);

// 40,000 distinct surnames, each after a person named "Ann /", whose key "/" every other key
// contains; with range 0, the distinct surnames alone.
void BM_SurnameTableContainedKey(benchmark::State& state) {
  std::vector<std::string> names;
  for (int n = 1; n <= 40000; ++n) {
    if (state.range(0) != 0) names.push_back("Ann /");
    names.push_back("Bo /Sur" + std::to_string(n) + "/");
  }
  addPersons(state, names);
}
BENCHMARK(BM_SurnameTableContainedKey)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("ann")
    ->Unit(benchmark::kMillisecond);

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
