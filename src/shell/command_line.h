// The program's command-line arguments: --help and --version; the program itself takes none.
#pragma once

#include <optional>

namespace tolven {

/// Handles the arguments of the program. Without arguments it returns nothing and the program
/// starts. "--help" shows the usage, "--version" the version, on standard output (exit code
/// 0); any other argument shows the usage on standard error (exit code 2). Returns the exit
/// code when the program is to end.
std::optional<int> handleArguments(int argc, const char* const* argv);

}  // namespace tolven
