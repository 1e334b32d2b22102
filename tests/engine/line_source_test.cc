/*
 * Checks how a LineSource cuts a file into lines. Bytes are written to a temporary file, a reader
 * opens it, and next() is called until it gives false; the lines gathered are compared with the
 * expected ones. The cases cover the kinds of line end, the end-of-file flag, the length limit,
 * the byte order mark and line ends on the edge of a block. Where one reader serves several steps,
 * open() and rewind() must each bring back the state of a fresh start.
 */
#include "engine/line_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_dir.h"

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

// Uses a new reader for each call, so no flag or buffered byte of one case reaches the next,
// although the cases all write the same file name.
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

// CR LF and LF CR each count as one end, and so does a run of CRs closed by an LF. A run of CRs
// without an LF ends a line at each CR: three of them between a and b give two empty lines. Ends
// are paired from the left, so LF CR CR LF is two ends with one empty line between them.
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
      {"CR CR LF", "a\r\r\nb\r\r\n", {"a", "b"}},
      {"CR CR CR LF", "a\r\r\r\nb", {"a", "b"}},
      {"CR CR CR", "a\r\r\rb", {"a", "", "", "b"}},
      {"CR CR at the end", "a\r\r", {"a", ""}},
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

  // Opening another file on the same reader has to clear the flag that the first file left set.
  ASSERT_TRUE(source.open(dir.write("b.ged", "first\nlast\r\n")));
  ASSERT_TRUE(source.next(line));
  ASSERT_TRUE(source.next(line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(source.endOfFile());
  // A marker value: a call that gives false must leave the caller's string as it was.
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
    // The letters run in a cycle of 26, so a kept part that is shifted by a few characters does
    // not match.
    for (std::size_t k = 0; k < length; ++k) longLine += static_cast<char>('a' + k % 26);
    const Lines lines = readFile(dir, longLine + "\r\nnext\n");
    ASSERT_EQ(lines.size(), 2u) << length;
    EXPECT_EQ(lines[0], longLine.substr(0, LineSource::kMaxLine)) << length;
    // The characters past the limit are dropped up to the line end and must not come back as a
    // line of their own.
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
      {"\r\n", {"after"}},         {"\n\r", {"after"}},   {"\r\r", {"", "after"}},
      {"\n\n", {"", "after"}},     {"\r", {"after"}},     {"\n", {"after"}},
      {"\r\n\r\n", {"", "after"}}, {"\r\r\n", {"after"}}, {"\r\r\r", {"", "", "after"}},
  };
  testutil::TempDir dir;
  for (const Case& c : cases) {
    std::string bytes;
    Lines expected;
    const std::string filler(99, 'x');
    // Lines of 100 bytes fill the block to 262000 bytes, and 143 times y then brings the text to
    // 262143. The line end thus starts at index 262143, the last of the block, and its other
    // characters fall into the next one. The last line stays far below the length limit, so it is
    // not cut.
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

TEST(LineSourceTest, ByteOrderMarkAtTheStartIsPassedOver) {
  const std::string bom = "\xEF\xBB\xBF";
  // Only a whole mark at the very start is dropped; two of its three bytes, or a mark further on,
  // are text. The cut short literals are split because an a right after \xBB would be taken as one
  // more hex digit.
  const LineEndCase cases[] = {
      {"before the first line", bom + "0 @I1@ INDI\n1 SEX F\n", {"0 @I1@ INDI", "1 SEX F"}},
      {"alone", bom, {}},
      {"before a line end", bom + "\r\nnext", {"", "next"}},
      {"further on", "a\n" + bom + "b", {"a", bom + "b"}},
      {"cut short",
       "\xEF\xBB"
       "a",
       {"\xEF\xBB"
        "a"}},
  };
  testutil::TempDir dir;
  for (const LineEndCase& c : cases) {
    EXPECT_EQ(readFile(dir, c.bytes), c.lines) << c.name;
  }
  LineSource source;
  ASSERT_TRUE(source.open(dir.write("bom.ged", bom + "first\n")));
  std::string line;
  ASSERT_TRUE(source.next(line));
  source.rewind();
  ASSERT_TRUE(source.next(line));
  EXPECT_EQ(line, "first") << "passed over after a rewind as well";
}

TEST(LineSourceTest, LineEndAtTheVeryEndOfABlockSizedFile) {
  testutil::TempDir dir;
  for (const char* lineEnd : {"\r", "\n"}) {
    // With its line end the file is exactly one block long. After a CR the reader has to look for
    // an LF in a next block that does not exist, and must not make an empty line of that.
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
  // Counts the lines and is also the number expected in the next one, so the loop stops at the
  // first line that differs and the message below names it.
  int count = 0;
  while (source.next(line) && line == "2 PLAC " + std::to_string(count)) ++count;
  EXPECT_EQ(count, kLines) << "line " << count << " read as " << line;
  EXPECT_TRUE(source.endOfFile());
}

}  // namespace
}  // namespace tolven
