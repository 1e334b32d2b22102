// libFuzzer target: the whole program, in-process on a scripted console, on arbitrary file
// bytes. The first bytes of an input choose a row of the command table (the command and its
// answers) and how it is run; the rest are the file bytes.
//
//   byte 0   the row: its index modulo the number of rows
//   byte 1   flags: 1 file 2 is a different file (the rest split in two by byte 4), else
//            a copy of file 1 or file 1 itself as the row says; 2 the NOTE flag is toggled
//            first; 4 the command works on file 2 (prefix "2"); 8 ESC is pressed at the
//            poll given by byte 3; 16 a "?" is answered before the answer chosen by byte 2;
//            32 the manual is out of reach; 64 the console counts as a terminal
//   byte 2   which answer the "?" comes before
//   byte 3   the poll at which ESC is pressed (from 1)
//   byte 4   where file 2 begins: after that many line-end bytes (CR or LF) of the rest, or
//            at its end when it has fewer
//
// The files are written once per input into a scratch directory of this process (under
// /dev/shm when it can be used), which is also the current directory where the outputs go.
// With TOLVEN_FUZZ_LIST_ROWS set, the target lists the rows by their index and ends.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/program_exit.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "shell/shell.h"
#include "support/command_scripts.h"
#include "support/scripted_console.h"

namespace {

constexpr std::size_t kHeaderBytes = 5;
constexpr const char* kOutputs[] = {"tlv.mm",  "tlv.ged", "tlv.err",
                                    "tlv.lst", "tlv.rsl", "tlv.mrg"};

std::string gScratch;

void removeScratch() {
  std::error_code ignored;
  if (!gScratch.empty()) std::filesystem::remove_all(gScratch, ignored);
}

void writeFile(const char* name, std::string_view bytes) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The engine on its own, beside the commands: every record of file 1 loaded and its fields
// extracted, places too.
void walkRecords(tolven::Console& console, bool noteLinesRead) {
  tolven::GedFileSlot slot;
  if (!slot.open("a.ged")) std::abort();
  slot.displayName = "A.GED";
  try {
    tolven::rewindSlot(console, slot);
    while (!tolven::loadRecord(console, slot, noteLinesRead)) {
      tolven::extractFields(slot.record(), true);
    }
  } catch (const tolven::ProgramExit&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::getenv("TOLVEN_FUZZ_LIST_ROWS") != nullptr) {
    const auto& rows = tolven::testutil::commandScripts();
    for (std::size_t k = 0; k < rows.size(); ++k) std::printf("%zu %s\n", k, rows[k].name);
    std::exit(0);
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp != nullptr ? tmp : "/tmp";
  std::string pattern = base + "/tolven-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr || ::chdir(pattern.c_str()) != 0) std::abort();
  gScratch = pattern;
  std::atexit(removeScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tolven::testutil::CommandScript;
  using tolven::testutil::SecondFile;
  std::uint8_t header[kHeaderBytes] = {};
  for (std::size_t k = 0; k < kHeaderBytes && k < size; ++k) header[k] = data[k];
  const std::size_t skip = size < kHeaderBytes ? size : kHeaderBytes;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + skip, size - skip);

  const auto& rows = tolven::testutil::commandScripts();
  const CommandScript& row = rows[header[0] % rows.size()];
  const std::uint8_t flags = header[1];

  for (const char* output : kOutputs) ::unlink(output);
  std::string_view file1 = bytes;
  std::string_view file2 = bytes;
  const bool split = (flags & 1) != 0;
  if (split) {
    std::size_t cut = 0;
    for (int ends = 0; cut < bytes.size() && ends < header[4]; ++cut) {
      if (bytes[cut] == '\r' || bytes[cut] == '\n') ++ends;
    }
    file1 = bytes.substr(0, cut);
    file2 = bytes.substr(cut);
  }
  writeFile("a.ged", file1);
  if (row.second == SecondFile::kCopyAndBase) writeFile("c.ged", file1);
  std::string secondPath = "b.ged";
  if (split || row.second == SecondFile::kOther) {
    writeFile("b.ged", file2);
  } else if (row.second == SecondFile::kCopy || row.second == SecondFile::kCopyAndBase) {
    writeFile("b.ged", file1);
  } else {
    secondPath.clear();
  }
  if ((flags & 32) != 0) {
    ::unlink("tolven.txt");
  } else {
    writeFile("tolven.txt", "manual\n");
  }

  tolven::ScriptedConsole console;
  console.setClock(1700000000, 1);
  console.setInteractive((flags & 64) != 0);
  console.typeLine("a.ged");
  console.typeLine(secondPath);
  const std::string_view second = secondPath.empty() ? file1 : file2;
  if (second.size() > file1.size()) console.typeLine("y");
  if ((flags & 2) != 0) console.typeLine("!");
  for (std::size_t k = 0; k < row.lines.size(); ++k) {
    std::string line = row.lines[k];
    if (k == 0 && (flags & 4) != 0) line.insert(0, "2");
    if ((flags & 16) != 0 && k == header[2] % row.lines.size()) console.typeLine("?");
    console.typeLine(line);
  }
  if ((flags & 8) != 0) console.pressKeyAtPoll(header[3] + 1, tolven::kEscKey);

  // The program's own ends (the end of the typed lines, a fatal message) come back as its
  // exit code; anything else that leaves it is a finding.
  try {
    tolven::runProgram(console);
  } catch (const tolven::ProgramExit&) {
  }
  tolven::ScriptedConsole quiet;
  walkRecords(quiet, (flags & 2) == 0);
  return 0;
}
