#include "verify/number_table.h"

namespace tolven {

namespace {

// The array never grows beyond this many entries per number stored (or the floor below), so a
// file that numbers its records 1, 2, 3, ... stays in the array and a few large numbers do not
// make it huge.
constexpr std::size_t kEntriesPerNumber = 8;
constexpr std::size_t kDenseFloor = 4096;

}  // namespace

void NumberTable::set(RecordNumber number, std::uint32_t value) {
  if (number >= dense_.size()) {
    const std::size_t bound = std::max(kDenseFloor, kEntriesPerNumber * (count_ + 1));
    if (number < bound) {
      // Grow by doubling, within the bound, and take over the numbers that the hash table held
      // below the new size.
      const std::size_t size =
          std::min(bound, std::max(static_cast<std::size_t>(number) + 1, 2 * dense_.size()));
      dense_.resize(size, kNone);
      for (auto it = sparse_.begin(); it != sparse_.end();) {
        if (it->first < size) {
          dense_[it->first] = it->second;
          it = sparse_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  if (number < dense_.size()) {
    if (dense_[number] == kNone) ++count_;
    dense_[number] = value;
    return;
  }
  if (sparse_.insert_or_assign(number, value).second) ++count_;
}

void NumberTable::clear() {
  dense_.clear();
  sparse_.clear();
  count_ = 0;
}

}  // namespace tolven
