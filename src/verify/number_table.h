// A table from record numbers to small values, sized by the numbers that a file uses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/slot.h"

namespace tolven {

/// Maps record numbers to values below kNone. The numbers up to a bound that grows with the
/// count of numbers stored sit in a plain array; numbers beyond it (the sparse twelve-digit
/// numbers of some web exports, or one stray large number) go into a hash table. Memory is
/// therefore proportional to the count of numbers stored, whatever their size.
class NumberTable {
 public:
  /// What `get` gives for a number that has no value.
  static constexpr std::uint32_t kNone = UINT32_MAX;

  /// The value stored for `number`, or kNone.
  std::uint32_t get(RecordNumber number) const {
    if (number < dense_.size()) return dense_[number];
    if (sparse_.empty()) return kNone;
    const auto it = sparse_.find(number);
    return it == sparse_.end() ? kNone : it->second;
  }

  /// Stores `value` (below kNone) for `number`, replacing an earlier value.
  void set(RecordNumber number, std::uint32_t value);

  /// The count of numbers that have a value.
  std::size_t size() const { return count_; }

  void clear();

  /// The entries of the plain array (each stored number takes one, and so does each unused
  /// number below the largest one that the array holds).
  std::size_t arrayEntries() const { return dense_.size(); }

  /// Calls fn(number, value) for every number that has a value, in ascending order.
  template <typename Fn>
  void forEachAscending(Fn fn) const {
    for (std::size_t n = 0; n < dense_.size(); ++n) {
      if (dense_[n] != kNone) fn(static_cast<RecordNumber>(n), dense_[n]);
    }
    std::vector<std::pair<RecordNumber, std::uint32_t>> rest(sparse_.begin(), sparse_.end());
    std::sort(rest.begin(), rest.end());
    for (const auto& [number, value] : rest) fn(number, value);
  }

 private:
  /// The array holds every number below its size; the hash table only numbers above it.
  std::vector<std::uint32_t> dense_;
  std::unordered_map<RecordNumber, std::uint32_t> sparse_;
  std::size_t count_ = 0;
};

}  // namespace tolven
