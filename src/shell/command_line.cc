/*
 * Decides from the arguments whether the interactive program starts at all. An empty result lets
 * it start; otherwise the result is the exit code, 0 for text shown, 1 for a failed write and 2
 * for a bad argument.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <cstring>

namespace tolven {

namespace {

const char kUsage[] =
    "Usage: tolven [--help | --version]\n"
    "\n"
    "TOLVEN compares two copies of a GEDCOM family database: the newest copy and an\n"
    "older one. It reports the records that were deleted or changed and writes the\n"
    "new records into a GEDCOM file of their own. It also verifies, searches,\n"
    "displays, lists and translates a file. It never changes its input files.\n"
    "\n"
    "TOLVEN is interactive: started without arguments, it asks for the paths of the\n"
    "two files, then reads commands at the prompt \"Enter command: \" (\"?\" lists\n"
    "them, \"Q\" quits).\n"
    "\n"
    "It writes its results into the current directory:\n"
    "  tlv.mm   the comparison reports (commands C and N)\n"
    "  tlv.ged  the new records of a comparison (C) or a translated file (T)\n"
    "  tlv.err  the findings of the verification (V)\n"
    "  tlv.lst  the listings (L)\n"
    "  tlv.rsl  the Roots Surname List file (R)\n"
    "\n"
    "The manual is the file tolven.txt, installed beside the program.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and end\n"
    "  --version  show the version of TOLVEN and end\n";

// Writes `text` to `stream`; false when it could not be written.
bool show(std::FILE* stream, const char* text) {
  // The flush matters because fputs may only fill the buffer; a full disk or closed output would
  // otherwise go unnoticed here.
  return std::fputs(text, stream) >= 0 && std::fflush(stream) == 0;
}

}  // namespace

std::optional<int> handleArguments(int argc, const char* const* argv) {
  if (argc <= 1) return std::nullopt;
  // All arguments are checked before one is obeyed, so "--help x" prints no help on standard
  // output and returns 2.
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--help") != 0 && std::strcmp(argv[k], "--version") != 0) {
      std::fprintf(stderr, "tolven: unknown argument '%s'\n\n", argv[k]);
      show(stderr, kUsage);
      return 2;
    }
  }
  // The first argument decides: "--version --help" shows the version.
  const bool help = std::strcmp(argv[1], "--help") == 0;
  if (!show(stdout, help ? kUsage : "tolven " TOLVEN_VERSION "\n")) {
    std::fputs("tolven: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace tolven
