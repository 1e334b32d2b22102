// Which record numbers of file 1 are new to file 2: found by the comparison, used by the
// record writer.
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
