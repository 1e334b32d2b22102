// Start-up and the command loop.
#pragma once

namespace tolven {

class Console;
struct Session;

/// Runs the whole program on a console; returns its exit code.
int runProgram(Console& console);

/// Start-up: banner, help-file check, the two working files, the size check, the buffers.
void startUp(Session& session);

/// Reads and runs commands until the program ends.
[[noreturn]] void commandLoop(Session& session);

}  // namespace tolven
