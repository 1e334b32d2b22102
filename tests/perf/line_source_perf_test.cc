// Reading speed of the line reader: wall-clock comparisons, run on their own (label perf) and
// never under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/line_source.h"
#include "testutil/temp_dir.h"

namespace tolven {
namespace {

// The fastest of three readings of a whole file; `count` is the number of lines read.
std::chrono::duration<double> bestReadingTime(const std::string& path, std::size_t& count) {
  std::chrono::duration<double> best{1e9};
  for (int run = 0; run < 3; ++run) {
    LineSource source;
    EXPECT_TRUE(source.open(path));
    std::string line;
    count = 0;
    const auto start = std::chrono::steady_clock::now();
    while (source.next(line)) ++count;
    best = std::min<std::chrono::duration<double>>(best, std::chrono::steady_clock::now() - start);
  }
  return best;
}

TEST(LineSourceTest, LoneCrLinesAreReadAsFastAsLfLines) {
  // Empty lines, one byte each: as many lines to a block as there can be. A reader that
  // searched the rest of the block for an LF on every CR line would be many times slower.
  constexpr std::size_t kLines = 1024 * 1024;
  testutil::TempDir dir;
  std::size_t lfCount = 0;
  std::size_t crCount = 0;
  const auto lf = bestReadingTime(dir.write("lf.ged", std::string(kLines, '\n')), lfCount);
  const auto cr = bestReadingTime(dir.write("cr.ged", std::string(kLines, '\r')), crCount);
  EXPECT_EQ(lfCount, kLines);
  EXPECT_EQ(crCount, kLines);
  EXPECT_LT(cr.count(), 4 * lf.count() + 0.1)
      << "LF " << lf.count() << " s, CR " << cr.count() << " s";
}

}  // namespace
}  // namespace tolven
