#include "compare/record_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tolven {
namespace {

RecordKey keyOf(RecordKind kind, RecordNumber number) {
  RecordKey key;
  key.kind = kind;
  key.number = number;
  return key;
}

// Enough entries that they fill the blocks kept on their own and several regions after them
// (and the tables by number pass 1 MiB): each key is found again with what was stored in its
// entry, and an entry stays where it was while more are added; after clear() the index is as
// new.
TEST(RecordIndexTest, ManyEntriesKeepTheirPlacesAndAreFoundAgain) {
  constexpr std::uint32_t kCount = 300'000;
  RecordIndex index;
  for (int round = 0; round < 2; ++round) {
    std::vector<RecordIndex::Entry*> entries;
    for (std::uint32_t n = 1; n <= kCount; ++n) {
      // Individuals and families in turn, and a few numbers far above the rest.
      const RecordKind kind = n % 2 == 0 ? RecordKind::kIndividual : RecordKind::kFamily;
      const RecordNumber number = n % 1000 == 0 ? RecordNumber{1} << 40 | n : n;
      const auto [entry, added] = index.add(keyOf(kind, number));
      ASSERT_TRUE(added) << n;
      entry->place.offset = 7 * static_cast<std::uint64_t>(n);
      entry->extent = n;
      entries.push_back(entry);
    }
    EXPECT_EQ(index.size(), kCount);
    EXPECT_FALSE(index.add(keyOf(RecordKind::kFamily, 1)).second);
    EXPECT_EQ(index.find(keyOf(RecordKind::kIndividual, 1)), nullptr);
    EXPECT_EQ(index.find(keyOf(RecordKind::kOther, 2)), nullptr);
    for (std::uint32_t n = 1; n <= kCount; ++n) {
      const RecordKind kind = n % 2 == 0 ? RecordKind::kIndividual : RecordKind::kFamily;
      const RecordNumber number = n % 1000 == 0 ? RecordNumber{1} << 40 | n : n;
      RecordIndex::Entry* entry = index.find(keyOf(kind, number));
      ASSERT_EQ(entry, entries[n - 1]) << n;
      ASSERT_EQ(&index.at(n - 1), entry) << n;
      EXPECT_EQ(entry->place.offset, 7 * static_cast<std::uint64_t>(n));
      EXPECT_EQ(entry->extent, n);
      EXPECT_EQ(entry->marks & RecordIndex::kMetInFile1, 0);
    }
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_EQ(index.find(keyOf(RecordKind::kIndividual, 2)), nullptr);
  }
}

// A file out of order may begin with numbers far beyond the reach of the tables by number:
// they go to the hash table, and a table that later grows over them takes them in. Each key is
// found once, wherever it went, and a second add of it finds its entry.
TEST(RecordIndexTest, HighNumbersMetFirstAreFoundOnceAsTheTablesGrow) {
  RecordIndex index;
  std::vector<RecordNumber> numbers;
  for (RecordNumber n = 0; n < 2000; ++n) numbers.push_back(200'000 - 7 * n);
  for (RecordNumber n = 1; n < 100'000; ++n) numbers.push_back(n);
  for (RecordNumber n = 0; n < 2000; ++n) numbers.push_back(250'000 + n);
  std::vector<RecordIndex::Entry*> entries;
  for (const RecordNumber number : numbers) {
    for (const RecordKind kind : {RecordKind::kIndividual, RecordKind::kFamily}) {
      const auto [entry, added] = index.add(keyOf(kind, number));
      ASSERT_TRUE(added) << number;
      entry->extent = static_cast<std::uint32_t>(number);
      entries.push_back(entry);
    }
  }
  std::size_t k = 0;
  for (const RecordNumber number : numbers) {
    for (const RecordKind kind : {RecordKind::kIndividual, RecordKind::kFamily}) {
      ASSERT_EQ(index.find(keyOf(kind, number)), entries[k]) << number;
      const auto [again, added] = index.add(keyOf(kind, number));
      EXPECT_FALSE(added) << number;
      EXPECT_EQ(again, entries[k]) << number;
      EXPECT_EQ(again->extent, number);
      ++k;
    }
  }
  EXPECT_EQ(index.size(), entries.size());
  for (const RecordNumber absent :
       {RecordNumber{100'000}, RecordNumber{199'999}, RecordNumber{300'000}}) {
    EXPECT_EQ(index.find(keyOf(RecordKind::kIndividual, absent)), nullptr) << absent;
  }
}

// Told how many entries are to come, the index keeps a high number met first in the table of
// its kind (not in the hash table), and finds it there as it finds every other.
TEST(RecordIndexTest, EntriesExpectedLetHighNumbersMetFirstIntoTheTables) {
  for (const bool told : {false, true}) {
    SCOPED_TRACE(told);
    RecordIndex index;
    if (told) index.expect(50'000);
    RecordIndex::Entry* high = index.add(keyOf(RecordKind::kIndividual, 100'000)).first;
    EXPECT_EQ((high->marks & RecordIndex::kByNumber) != 0, told);
    for (RecordNumber n = 1; n <= 1'000; ++n) index.add(keyOf(RecordKind::kIndividual, n));
    EXPECT_EQ(index.find(keyOf(RecordKind::kIndividual, 100'000)), high);
    EXPECT_NE(index.find(keyOf(RecordKind::kIndividual, 500)), nullptr);
    EXPECT_EQ(index.find(keyOf(RecordKind::kIndividual, 99'999)), nullptr);
  }
}

}  // namespace
}  // namespace tolven
