/*
 * Holds the fast byte scanners to slow, obvious answers: tags in lines, line ends in a buffer,
 * places of a text and leading digits. Tags are first checked against a table written by hand,
 * then on generated texts where the plain form or a look at each byte gives the expected result.
 * useWide is a switch that outlasts the call, so a test that needs a given form sets it
 * beforehand. Generated input starts from fixed states, so a failing round comes back on the next
 * run.
 */
#include "engine/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"

namespace tolven::scan {
namespace {

struct TagCase {
  std::string line;
  unsigned tags;
};

// A tag counts wherever its level, blank and letters stand together, and longer words count too:
// "21 BIRT" holds "1 BIRT" from its second character, and "1 OCCUPATION" gives kOccu. The level
// belongs to the tag, so "1 SOUR" and "2 BIRT" give 0. kHasQ needs no level, just a capital Q.
const TagCase kTagCases[] = {
    {"", 0},
    {"1 FAMS @F1@", kFam},
    {"1 FAM", kFam},
    {"1 FA", 0},
    {"2 SOUR @S1@", kSour},
    {"1 SOUR Bible", 0},
    {"2 BIRT", 0},
    {"1 CHR", kChr},
    {"1 CHRA", kChr},
    {"1 CHIL @I2@", kChil},
    {"1 BAPM", kBap},
    {"1 BIRT", kBirt},
    {"1 BURI", kBuri},
    {"1 DEAT Y", kDeat},
    {"2 DATE 1 DEC 1900", 0},
    {"1 OCCU Farmer", kOccu},
    {"1 HUSB @I1@", kHusb},
    {"1 WIFE @I2@", kWife},
    {"3 QUAY 2", kHasQ},
    {"1 NOTE see 1 BIRT and 2 SOUR", kBirt | kSour},
    {"21 BIRT", kBirt},
    {"1 NOTE ends in 1 HUSB", kHusb},
    {"1 NOTE ends in 1 HUS", 0},
    {"1 NOTE ends in 1 ", 0},
    {"0 @I1@ INDI", 0},
    {" 1 FAMS", kFam},
    {"1 NOTE Quincy 2 SOURCE 1 WIFE 1 OCCUPATION", kHasQ | kSour | kWife | kOccu},
};

TEST(LineTagsTest, TagsAnywhereInTheLine) {
  for (const TagCase& c : kTagCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lineTagsPlain(c.line), c.tags);
    EXPECT_EQ(lineTags(c.line), c.tags);
  }
}

// Texts made of pieces of tags, levels, blanks and line ends, the same for every run.
class Pieces {
 public:
  std::string next(std::size_t pieces) {
    static const char* const kPieces[] = {"1 ",  "2 ",   "FAM",  "BIRT", "SOUR", "CHR",  "CHIL",
                                          "BAP", "OCCU", "HUSB", "WIFE", "DEAT", "BURI", "Q",
                                          "x",   " ",    "1",    "2",    "\n",   "\n",   "DATE"};
    std::string text;
    for (std::size_t k = 0; k < pieces; ++k) {
      // Unsigned arithmetic wraps, which the sequence relies on. The low bits of such a generator
      // repeat after short runs, so the index below is taken after dropping 33 of them. The state
      // lives on between calls, so a call goes on where the last one stopped.
      state_ = state_ * 6364136223846793005u + 1442695040888963407u;
      text += kPieces[(state_ >> 33) % std::size(kPieces)];
    }
    return text;
  }

  std::string record(std::size_t lines) {
    static const char* const kLines[] = {
        "0 @I1@ INDI", "1 NAME Ann /Lee/", "1 BIRT",      "2 DATE 12 MAR 1900", "2 SOUR @S1@",
        "3 PAGE p. 4", "1 FAMS @F2@",      "1 CHR",       "2 PLAC Boston",      "1 OCCU Smith",
        "1 SEX F",     "2 CONT 1 DEAT",    "1 NOTE Quay", "1 DEAT Y",           "2 CONT"};
    std::string text = "0 @I1@ INDI";
    for (std::size_t k = 0; k < lines; ++k) {
      state_ = state_ * 6364136223846793005u + 1442695040888963407u;
      text += '\n';
      text += kLines[(state_ >> 33) % std::size(kLines)];
    }
    return text;
  }

 private:
  std::uint64_t state_ = 12345;
};

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t from = 0;;) {
    const std::size_t end = text.find('\n', from);
    // At the last line `end` is npos and the count comes out huge; substr cuts it to what is left.
    // An empty text gives one empty line, and a text ending in a line end gives an empty last one.
    // The views point into `text`, which must outlive them.
    lines.push_back(text.substr(from, end - from));
    if (end == std::string_view::npos) return lines;
    from = end + 1;
  }
}

// The tags of a text's lines against the look at the whole text, in both forms, on every
// length and at every place of the wide form's blocks.
TEST(LineTagsTest, TagsBeyondLineStartsAgreesWithTheLines) {
  Pieces pieces;
  int beyond = 0;
  int within = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text = pieces.next(static_cast<std::size_t>(round % 60));
    // Every other text is made of whole lines, as a record's are, most with no tag past their
    // starts.
    if (round % 2 == 1) text = pieces.record(static_cast<std::size_t>(round % 23));
    bool beyondStarts = false;
    for (std::string_view line : linesOf(text)) {
      SCOPED_TRACE(std::string(line));
      const unsigned tags = lineTagsPlain(line);
      ASSERT_EQ(lineTags(line), tags);
      // Dropping the first character breaks a tag at the line's start, so what is still found
      // stands further on: "21 BIRT" leaves "1 BIRT", while "1 BIRT" leaves nothing. Q is masked
      // out because the condition below counts it at any place, the first included. substr(1) on
      // an empty view would throw.
      const unsigned inner = line.empty() ? 0u : lineTagsPlain(line.substr(1)) & ~kHasQ;
      if ((tags & kHasQ) != 0 || inner != 0) {
        beyondStarts = true;
      } else {
        ASSERT_EQ(lineStartTags(line), tags);
      }
    }
    SCOPED_TRACE(text);
    (beyondStarts ? beyond : within)++;
    ASSERT_EQ(tagsBeyondLineStartsPlain(text), beyondStarts);
    useWide(true);
    ASSERT_EQ(tagsBeyondLineStarts(text), beyondStarts);
  }
  // Both outcomes must turn up often among the 4000 rounds, or a function with one fixed answer
  // could pass.
  EXPECT_GT(beyond, 1000);
  EXPECT_GT(within, 1000);
}

// Bytes with line ends and pieces of a text here and there, the same for every run.
std::string scanBytes(std::size_t size, std::uint64_t seed) {
  static const char kAlphabet[] = "\n\r REFNab1@";
  std::string bytes(size, ' ');
  for (char& c : bytes) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    c = kAlphabet[(seed >> 33) % (sizeof kAlphabet - 1)];
  }
  return bytes;
}

// The line ends listed 64 bytes at a time from every place of a buffer, against a look at
// each byte, in both forms.
TEST(ScanTest, LineEndsInBothForms) {
  for (std::size_t size : {64u, 65u, 127u, 200u, 1000u, 4096u}) {
    // A block that starts below `size` is read whole and may reach up to 63 bytes past it; the
    // extra 64 keep that inside the buffer.
    const std::string bytes = scanBytes(size + 64, size);
    for (std::size_t from = 0; from < 70 && from < size; ++from) {
      SCOPED_TRACE(std::to_string(size) + " from " + std::to_string(from));
      std::vector<std::uint32_t> expected;
      // Blocks are counted from `from`, not from the buffer's start: with size 65, starting at 1
      // ends at 65 after one block, starting at 0 ends at 128 after two.
      std::size_t end = from;
      while (end < size) end += 64;
      for (std::size_t k = from; k < end; ++k) {
        if (bytes[k] == '\n' || bytes[k] == '\r') expected.push_back(static_cast<std::uint32_t>(k));
      }
      for (bool wide : {false, true}) {
        std::vector<std::uint32_t> out(size + 64 + 4);
        std::size_t at = from;
        const std::size_t count =
            wide ? (useWide(true), listLineEnds(bytes.data(), at, size, out.data()))
                 : listLineEndsPlain(bytes.data(), at, size, out.data());
        out.resize(count);
        EXPECT_EQ(out, expected) << (wide ? "wide" : "plain");
        EXPECT_EQ(at, end);
      }
    }
  }
}

// A text's places listed from every place of a buffer, a few at a time, against a search of
// each place, in both forms.
TEST(ScanTest, TextInBothForms) {
  for (std::string_view text : {" REFN ", "R", "ab", "1@", "  a", "REFNREFN"}) {
    const Needle needle(text);
    for (std::size_t size : {40u, 100u, 1000u}) {
      const std::string bytes = scanBytes(size, size + text.size());
      const std::size_t places = size - text.size() + 1;
      std::vector<std::size_t> expected;
      for (std::size_t k = 0; k < places; ++k) {
        if (bytes.compare(k, text.size(), text) == 0) expected.push_back(k);
      }
      for (bool wide : {false, true}) {
        for (std::size_t room : {1u, 3u, 64u}) {
          SCOPED_TRACE(std::string(text) + ", " + std::to_string(size) + ", room " +
                       std::to_string(room) + (wide ? ", wide" : ", plain"));
          useWide(wide);
          std::vector<std::size_t> found;
          std::size_t at = 0;
          while (at < places) {
            std::vector<std::size_t> out(room);
            const std::size_t count =
                wide ? listText(bytes.data(), places, at, needle, out.data(), room)
                     : listTextPlain(bytes.data(), places, at, needle, out.data(), room);
            found.insert(found.end(), out.begin(), out.begin() + static_cast<long>(count));
            // A list that is not full means no match is left. A full one may have stopped early,
            // so the next call goes on from `at`, which this call has moved.
            if (count < room) break;
          }
          EXPECT_EQ(found, expected);
        }
      }
      useWide(true);
    }
  }
}

TEST(ScanTest, LeadingDigitsReadAsReadDigits) {
  const std::string digits19 = "1234567890123456789";
  // Nineteen digits always fit in 64 bits, twenty may not: the last two texts are the largest
  // value that fits and the one after it.
  for (const std::string& text :
       {std::string(""), std::string("12@"), std::string("x12"), std::string("0012"), digits19,
        digits19 + "0", digits19 + "99@", std::string(25, '9'), std::string("18446744073709551615"),
        std::string("18446744073709551616")}) {
    EXPECT_EQ(leadingDigits(text), readDigits(text)) << text;
  }
}

}  // namespace
}  // namespace tolven::scan
