#include "engine/line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "testutil/temp_dir.h"

namespace tolven {
namespace {

using Lines = std::vector<std::string>;

// The size of the blocks the reader takes from the file at a time.
constexpr std::size_t kBlock = 256 * 1024;

Lines readAll(LineSource& source) {
  Lines lines;
  std::string line;
  while (source.next(line)) lines.push_back(line);
  return lines;
}

Lines readFile(const testutil::TempDir& dir, std::string_view bytes) {
  LineSource source;
  EXPECT_TRUE(source.open(dir.write("in.ged", bytes)));
  return readAll(source);
}

struct LineEndCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST(LineSourceTest, EachLineEndEndsOneLine) {
  const LineEndCase cases[] = {
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"LF CR", "a\n\rb\n\r", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"mixed", "a\nb\r\nc\rd\n\re", {"a", "b", "c", "d", "e"}},
      {"CR LF CR LF", "a\r\n\r\nb", {"a", "", "b"}},
      {"LF CR LF CR", "a\n\r\n\rb", {"a", "", "b"}},
      {"LF LF", "a\n\nb", {"a", "", "b"}},
      {"CR CR", "a\r\rb", {"a", "", "b"}},
      {"CR LF then CR", "a\r\n\rb", {"a", "", "b"}},
      {"LF CR then CR LF", "a\n\r\r\nb", {"a", "", "b"}},
      {"no final line end", "a\nlast", {"a", "last"}},
      {"only a line end", "\n", {""}},
      {"empty file", "", {}},
  };
  testutil::TempDir dir;
  for (const LineEndCase& c : cases) {
    EXPECT_EQ(readFile(dir, c.bytes), c.lines) << c.name;
  }
}

TEST(LineSourceTest, EndOfFileIsSetByTheReadThatReachesIt) {
  testutil::TempDir dir;
  LineSource source;
  std::string line;

  ASSERT_TRUE(source.open(dir.write("a.ged", "first\nlast")));
  ASSERT_TRUE(source.next(line));
  EXPECT_FALSE(source.endOfFile());
  ASSERT_TRUE(source.next(line));
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(source.endOfFile()) << "a last line without line end already reaches the end";
  EXPECT_FALSE(source.next(line));
  EXPECT_EQ(line, "last");

  ASSERT_TRUE(source.open(dir.write("b.ged", "first\nlast\r\n")));
  ASSERT_TRUE(source.next(line));
  ASSERT_TRUE(source.next(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(source.endOfFile());
  line = "kept";
  EXPECT_FALSE(source.next(line));
  EXPECT_EQ(line, "kept");
  EXPECT_TRUE(source.endOfFile());
  EXPECT_FALSE(source.next(line));
  EXPECT_TRUE(source.endOfFile());

  source.rewind();
  EXPECT_FALSE(source.endOfFile());
  ASSERT_TRUE(source.next(line));
  EXPECT_EQ(line, "first");
}

TEST(LineSourceTest, LongLineIsKeptToItsFirst65535Characters) {
  testutil::TempDir dir;
  // Lengths that straddle the limit, and one that runs over several blocks.
  for (std::size_t length :
       {std::size_t{65535}, std::size_t{65536}, std::size_t{70000}, 3 * kBlock + 17}) {
    std::string longLine;
    for (std::size_t k = 0; k < length; ++k) longLine += static_cast<char>('a' + k % 26);
    const Lines lines = readFile(dir, longLine + "\r\nnext\n");
    ASSERT_EQ(lines.size(), 2u) << length;
    EXPECT_EQ(lines[0], longLine.substr(0, LineSource::kMaxLine)) << length;
    EXPECT_EQ(lines[1], "next") << length;
  }
}

// Line ends whose first character is the last byte of a block.
TEST(LineSourceTest, LineEndSplitAcrossBlocks) {
  struct Case {
    const char* lineEnd;
    Lines after;  // the lines read after the one the line end closes
  };
  const Case cases[] = {
      {"\r\n", {"after"}},         {"\n\r", {"after"}}, {"\r\r", {"", "after"}},
      {"\n\n", {"", "after"}},     {"\r", {"after"}},   {"\n", {"after"}},
      {"\r\n\r\n", {"", "after"}},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    std::string bytes;
    Lines expected;
    const std::string filler(99, 'x');
    while (bytes.size() + 2 * (filler.size() + 1) < kBlock) {
      bytes += filler + "\n";
      expected.push_back(filler);
    }
    const std::string boundaryLine(kBlock - 1 - bytes.size(), 'y');
    bytes += boundaryLine + c.lineEnd + "after\n";
    expected.push_back(boundaryLine);
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    ASSERT_EQ(bytes[kBlock - 1], c.lineEnd[0]);
    EXPECT_EQ(readFile(dir, bytes), expected) << ::testing::PrintToString(std::string(c.lineEnd));
  }
}

TEST(LineSourceTest, LineEndAtTheVeryEndOfABlockSizedFile) {
  testutil::TempDir dir;
  for (const char* lineEnd : {"\r", "\n"}) {
    const std::string line(kBlock - 1, 'z');
    LineSource source;
    ASSERT_TRUE(source.open(dir.write("in.ged", line + lineEnd)));
    std::string read;
    ASSERT_TRUE(source.next(read));
    EXPECT_EQ(read.size(), LineSource::kMaxLine);
    EXPECT_FALSE(source.next(read));
    EXPECT_TRUE(source.endOfFile());
  }
}

TEST(LineSourceTest, LoneCrFileOfManyLines) {
  constexpr int kLines = 300000;
  std::string bytes;
  for (int k = 0; k < kLines; ++k) bytes += "2 PLAC " + std::to_string(k) + "\r";
  testutil::TempDir dir;
  LineSource source;
  ASSERT_TRUE(source.open(dir.write("cr.ged", bytes)));
  std::string line;
  int count = 0;
  while (source.next(line) && line == "2 PLAC " + std::to_string(count)) ++count;
  EXPECT_EQ(count, kLines) << "line " << count << " read as " << line;
  EXPECT_TRUE(source.endOfFile());
}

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
