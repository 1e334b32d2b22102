// The GEDCOM flavour of the program that the written records are meant for.
#pragma once

namespace tolven {

/// The destination programs. Any other value writes records without rewriting them; 0 means
/// that none has been chosen yet.
enum DestinationStyle : int {
  kNoStyle = 0,
  kPafStyle = 1,
  kBrothersKeeperStyle = 2,
};

}  // namespace tolven
