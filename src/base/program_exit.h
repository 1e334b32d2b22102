// Ending the program from anywhere: the exception that runProgram turns into the exit code.
#pragma once

namespace tolven {

/// Thrown to end the program with an exit code; caught by runProgram.
struct ProgramExit {
  int code;
};

[[noreturn]] inline void endProgram(int code) {
  throw ProgramExit{code};
}

}  // namespace tolven
