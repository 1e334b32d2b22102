// Which record numbers of file 1 are new to file 2.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/slot.h"

namespace tolven {

/// The first individual and family numbers that file 2 has not used, and the numbers below
/// them that it skips. A number is "in" a list when one of its entries equals it; 0 never is.
struct NewNumbering {
  static constexpr std::size_t kListCapacity = 998;

  RecordNumber firstNewIndividual = 0;
  RecordNumber firstNewFamily = 0;
  std::vector<RecordNumber> missingIndividuals;
  std::vector<RecordNumber> missingFamilies;

  NewNumbering() {
    missingIndividuals.reserve(kListCapacity);
    missingFamilies.reserve(kListCapacity);
  }

  static bool inList(const std::vector<RecordNumber>& list, RecordNumber n) {
    return n != 0 && std::find(list.begin(), list.end(), n) != list.end();
  }
};

}  // namespace tolven

namespace tolven {

struct Session;

/// Scans file 2 line by line for the first individual and family numbers it has not used and
/// for the numbers it skips. Returns 0 when they were found (file 2 is rewound), 1 when the
/// comparison must not go on (ESC, or file 2 without families).
int findNewNumbers(Session& session);

}  // namespace tolven
