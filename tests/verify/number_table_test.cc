#include "verify/number_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace tolven {
namespace {

// Numbers of every size, stored in any order and some of them twice, come back as a plain
// map of them gives them: by number, and in ascending order.
TEST(NumberTableTest, BehavesAsAMap) {
  std::mt19937_64 random(7);
  std::vector<RecordNumber> numbers;
  for (RecordNumber n = 0; n < 3000; ++n) numbers.push_back(n);
  for (int k = 0; k < 300; ++k) {
    numbers.push_back(3000 + random() % 100000);              // beyond the array at first
    numbers.push_back(152733931767ULL + random() % 1000000);  // twelve digits
  }
  numbers.push_back(UINT64_MAX);
  numbers.push_back(5000);
  std::shuffle(numbers.begin(), numbers.end(), random);

  NumberTable table;
  std::map<RecordNumber, std::uint32_t> expected;
  std::uint32_t value = 0;
  for (RecordNumber n : numbers) {
    table.set(n, value);
    expected[n] = value++;
  }
  EXPECT_EQ(table.size(), expected.size());
  for (const auto& [n, v] : expected) EXPECT_EQ(table.get(n), v) << n;
  for (RecordNumber n : {RecordNumber{3000000}, RecordNumber{152733931766}, UINT64_MAX - 1}) {
    if (!expected.contains(n)) {
      EXPECT_EQ(table.get(n), NumberTable::kNone) << n;
    }
  }

  std::vector<std::pair<RecordNumber, std::uint32_t>> walked;
  table.forEachAscending([&](RecordNumber n, std::uint32_t v) { walked.emplace_back(n, v); });
  EXPECT_EQ(walked, (std::vector<std::pair<RecordNumber, std::uint32_t>>(expected.begin(),
                                                                         expected.end())));

  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.get(5000), NumberTable::kNone);
}

// The array grows with the count of numbers stored, never with the size of the largest one.
TEST(NumberTableTest, MemoryFollowsTheCountOfNumbers) {
  NumberTable sparse;
  for (RecordNumber n = 1; n <= 14; ++n) sparse.set(152733931760ULL + n, 1);
  sparse.set(UINT64_MAX, 1);
  EXPECT_EQ(sparse.arrayEntries(), 0u);

  NumberTable dense;
  for (RecordNumber n = 1; n <= 100000; ++n) dense.set(n, 1);
  EXPECT_GT(dense.arrayEntries(), 100000u);
  EXPECT_LE(dense.arrayEntries(), 800008u);
  dense.set(1000000000, 1);  // one far number stays out of the array
  EXPECT_LE(dense.arrayEntries(), 800016u);
  EXPECT_EQ(dense.get(1000000000), 1u);
}

}  // namespace
}  // namespace tolven
