#include "shell/working_file.h"

#include "base/help.h"
#include "base/open_inputs.h"
#include "base/paths.h"
#include "base/silent_console.h"
#include "base/text.h"
#include "shell/session.h"

namespace tolven {

namespace {

const char* const kDefaultPaths[] = {"\\geneal\\gedcom\\morvo-1.ged",
                                     "\\geneal\\gedcom\\morvo-2.ged"};

// The path without its directories: everything up to the last "/" or "\" removed.
std::string withoutDirectories(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Opens the file that `typed` names into `slot`, shown as `path`; says "Error opening file
// NAME" and returns false when it cannot be opened. `path` is the name as the program shows it;
// `typed` keeps the case the user typed, which is tried first when the file is looked up.
bool openTypedPath(Console& console, GedFileSlot& slot, std::string typed, std::string path) {
  if (!contains(path, ".GED")) {
    path += ".GED";
    typed += ".GED";
  }
  slot.path = path;

  const std::optional<std::string> found = resolvePath(typed);
  const std::optional<std::uint64_t> size = found ? console.fileSize(*found) : std::nullopt;
  slot.fileSize = size.value_or(0);
  if (!found || !isReadableFile(*found) || !slot.open(*found)) {
    console.say<"Error opening file %s\n">(path.c_str());
    return false;
  }
  slot.openedPath = *found;
  slot.displayName = withoutDirectories(path);
  return true;
}

// True when the opened file holds an individual record: read from its first line by the
// records' first lines, without a word.
bool holdsIndividual(GedFileSlot& slot) {
  SilentConsole quiet;
  if (!positionSlot(slot, RecordPlace{})) return false;
  for (;;) {
    if (headLineKind(slot.currentLine()) == RecordKind::kIndividual) return true;
    if (readToRecordLine(quiet, slot) != RecordLineRead::kFound) return false;
  }
}

}  // namespace

int enterWorkingFile(Session& session, int slotIndex) {
  Console& console = session.console;
  GedFileSlot& slot = session.slot(slotIndex);
  if (slotIndex == 0) session.slot(0).fileSize = session.slot(1).fileSize = 0;
  for (;;) {
    console.say(slotIndex == 0 ? "1. Enter path to the newest .GED or ?: "
                               : "2. Enter path to the oldest .GED or ?: ");
    std::string typed;
    console.ask(typed, kPathChars, PromptKind::kPath);
    if (typed == "q") return 0;
    if (slotIndex == 0 && typed.empty()) return 0;
    if (!typed.empty() && typed[0] == '?') {
      showHelpBlock(console, HELP_TWO_FILES);
      continue;
    }
    if (typed == "1") typed = kDefaultPaths[0];
    if (typed == "2") typed = kDefaultPaths[1];

    std::string path = typed;
    upperCase(path);
    if (slotIndex == 1 && path.empty()) {
      path = session.slot(0).path;
      typed = session.slot(0).openedPath;
    }
    if (!openTypedPath(console, slot, typed, path)) continue;
    // No output file may ever be written over a working file, whatever name reaches it.
    if (const std::optional<FileIdentity> identity = slot.identity()) {
      registerOpenInput(slotIndex, *identity);
    }
    rewindSlot(console, slot);
    return 1;
  }
}

bool enterBaseFile(Session& session) {
  Console& console = session.console;
  GedFileSlot& slot = session.slot(2);
  for (;;) {
    console.say("Path of the copy you sent out (base): ");
    std::string typed;
    console.ask(typed, kPathChars, PromptKind::kPath);
    if (typed.empty() || typed == "q") return false;
    if (typed[0] == '?') {
      showHelpBlock(console, HELP_BASE_FILE);
      continue;
    }
    std::string path = typed;
    upperCase(path);
    if (!openTypedPath(console, slot, typed, path)) continue;
    // The same file as one of the other two, under whatever name, would make the merge a
    // comparison of two files: most likely a slip of the keyboard.
    const std::optional<FileIdentity> identity = slot.identity();
    const bool working =
        identity ? identity == session.slot(0).identity() || identity == session.slot(1).identity()
                 : slot.path == session.slot(0).path || slot.path == session.slot(1).path;
    if (working) {
      console.say<"The copy you sent out must be a third file, not %s or %s\n">(
          session.slot(0).displayName.c_str(), session.slot(1).displayName.c_str());
      continue;
    }
    if (!holdsIndividual(slot)) {
      console.say<"%s holds no individual: this is probably not a GEDCOM file\n">(
          slot.displayName.c_str());
      continue;
    }
    if (identity) registerOpenInput(2, *identity);
    rewindSlot(console, slot);
    return true;
  }
}

}  // namespace tolven
