/*
 * Plays the console's part from queues that a test fills beforehand, and records writes twice:
 * bare in output_, with colour marks in transcript_. Counted polls stand in for time, so a key
 * press arrives at a repeatable point of a run.
 */
#include "support/scripted_console.h"

#include <sys/stat.h>

#include "base/paths.h"

namespace tolven {

void ScriptedConsole::emit(int colour, std::string_view text) {
  // A mark appears only when text is written in a new colour.
  if (colour != shownColour_) {
    transcript_ += "{" + std::to_string(colour) + "}";
    shownColour_ = colour;
  }
  transcript_ += text;
  output_ += text;
}

bool ScriptedConsole::readLine(std::string& line, std::size_t maxChars) {
  if (lines_.empty()) return false;
  line = lines_.front().substr(0, maxChars);
  lines_.pop_front();
  return true;
}

bool ScriptedConsole::keyWaiting() {
  ++polls_;
  // Only the front key is tested: one queued for poll 3 behind one for poll 5 waits for its turn.
  return !keys_.empty() && keys_.front().first <= polls_;
}

int ScriptedConsole::readKey() {
  if (keys_.empty()) return 0;
  int key = keys_.front().second;
  keys_.erase(keys_.begin());
  return key;
}

std::optional<std::uint64_t> ScriptedConsole::fileSize(const std::string& path) {
  return fileSizeOf(path);
}

std::optional<std::string> ScriptedConsole::findProgramFile(const std::string& name) {
  if (isReadableFile(name)) return name;
  for (const std::string& dir : searchPath_) {
    if (isReadableFile(dir + "/" + name)) return dir + "/" + name;
  }
  return std::nullopt;
}

}  // namespace tolven
