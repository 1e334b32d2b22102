// The reader's buffer at its edges: the same file read through buffers of many sizes (down to a
// few bytes, where nearly every line and every record crosses a refill) must give the same
// lines, offsets and records as a plain reading of the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "engine/byte_scan.h"
#include "engine/line_source.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"
#include "support/utf16_text.h"

namespace tolven {
namespace {

constexpr std::size_t kBufferSizes[] = {16, 17, 61, 256, 1000, 4096, LineSource::kBufferSize};

// Runs the test body with the buffer searched by the processor's widest instructions (where
// it has them) and by the ones of every processor.
template <typename Body>
void withEveryInstructionSet(Body body) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide instructions" : "plain instructions");
    scan::useWide(wide);
    body();
  }
  scan::useWide(true);
}

struct Line {
  std::uint64_t offset;  // offset() before the line was read
  std::string text;
  bool operator==(const Line&) const = default;
};

// The lines of `bytes` by the rules of the line ends, worked out on the whole text at once.
std::vector<Line> plainLines(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t i = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::uint64_t before = 0;  // the first line's place is the very start, before the mark
  const std::size_t n = bytes.size();
  while (i < n) {
    std::size_t j = i;
    while (j < n && bytes[j] != '\n' && bytes[j] != '\r') ++j;
    lines.push_back({before, std::string(bytes.substr(i, std::min(j - i, LineSource::kMaxLine)))});
    if (j == n) break;
    if (bytes[j] == '\n') {
      ++j;
      if (j < n && bytes[j] == '\r') ++j;
    } else {
      std::size_t crs = 0;
      while (j < n && bytes[j] == '\r') {
        ++j;
        ++crs;
      }
      if (j < n && bytes[j] == '\n') {
        ++j;
      } else {
        for (std::size_t k = 1; k < crs; ++k) lines.push_back({j, ""});
      }
    }
    i = before = j;
  }
  return lines;
}

std::vector<Line> readLines(const std::string& path, std::size_t bufferSize) {
  LineSource source;
  EXPECT_TRUE(source.open(path, bufferSize));
  std::vector<Line> lines;
  std::string text;
  for (;;) {
    const std::uint64_t before = source.offset();
    if (!source.next(text)) break;
    lines.push_back({before, text});
  }
  EXPECT_TRUE(source.endOfFile());
  return lines;
}

// Text of short lines with every kind of line end, blanks, long lines and byte order marks.
std::string randomText(std::mt19937& random, std::size_t size) {
  static constexpr std::string_view kPieces[] = {
      "\n",          "\r",           "\r\n", "\n\r", "\r\r\n",       "\r\r",        " ",    "  ",
      "0 @I1@ INDI", "1 NAME A /B/", "x",    "REFN", "\xEF\xBB\xBF", "2 DATE 1900", "\n\n",
  };
  std::string text;
  while (text.size() < size) {
    const unsigned pick = random() % 40;
    if (pick < std::size(kPieces)) {
      text += kPieces[pick];
    } else if (pick == 39) {
      // Now and then a line far longer than any buffer, or just about the longest kept.
      const std::size_t length =
          random() % 2 == 0 ? 70000 + random() % 5000 : LineSource::kMaxLine - 2 + random() % 4;
      text += std::string(length, static_cast<char>('a' + random() % 26));
    } else {
      text += static_cast<char>('a' + random() % 26);
    }
  }
  return text;
}

// `text` with some of its small letters replaced by characters of two, three and four bytes
// of UTF-8 (and U+FEFF, the byte order mark, inside the text): the UTF-8 form of a text that a
// UTF-16 file holds.
std::string withUnicodeLetters(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    switch (c) {
      case 'o':
        out += "\xC3\xB6";  // o with two dots
        break;
      case 'q':
        out += "\xE2\x82\xAC";  // the euro sign
        break;
      case 'x':
        out += "\xF0\x9D\x84\x9E";  // beyond the 16-bit characters: a surrogate pair
        break;
      case 'j':
        out += "\xEF\xBB\xBF";
        break;
      default:
        out += c;
    }
  }
  return out;
}

TEST(ReadBufferTest, EveryBufferSizeGivesTheLinesOfThePlainReading) {
  testutil::TempDir dir;
  std::mt19937 random(7);
  withEveryInstructionSet([&] {
    for (int round = 0; round < 12; ++round) {
      const std::string bytes = randomText(random, round < 6 ? 3000 : 300000);
      const std::string path = dir.write("in.ged", bytes);
      const std::vector<Line> expected = plainLines(bytes);
      for (std::size_t size : kBufferSizes) {
        EXPECT_EQ(readLines(path, size), expected) << "round " << round << ", buffer " << size;
      }
    }
  });
}

TEST(ReadBufferTest, SeekGoesBackAndOnWithinTheBufferAndBeyondIt) {
  testutil::TempDir dir;
  std::mt19937 random(11);
  const std::string bytes = randomText(random, 200000);
  const std::string path = dir.write("in.ged", bytes);
  const std::vector<Line> lines = plainLines(bytes);
  for (std::size_t size : kBufferSizes) {
    LineSource source;
    ASSERT_TRUE(source.open(path, size));
    std::string text;
    std::size_t last = 0;
    for (int step = 0; step < 600; ++step) {
      // Every other seek goes a few lines back or on from the last one: a place whose line
      // ends have just been found, as when records are taken one by one from an index.
      std::size_t k = random() % lines.size();
      if (step % 2 == 1) {
        k = std::min(lines.size() - 1, last + random() % 40 - std::min<std::size_t>(last, 20));
      }
      last = k;
      // The empty lines of a run of CRs have the place where the run ends, which is the place
      // of the line after them: a seek there reads that line.
      if (k + 1 < lines.size() && lines[k + 1].offset == lines[k].offset) continue;
      ASSERT_TRUE(source.seek(lines[k].offset));
      for (std::size_t j = k; j < std::min(k + 5, lines.size()); ++j) {
        ASSERT_TRUE(source.next(text)) << "buffer " << size << ", line " << j;
        ASSERT_EQ(text, lines[j].text) << "buffer " << size << ", line " << j;
      }
    }
  }
}

// A UTF-16 file, either byte order, reads as its UTF-8 form: the same lines at the same
// offsets (those of the converted text) through every buffer size, and a seek to any of them,
// near or far (back past the conversion's checkpoints too), reads on from there.
TEST(ReadBufferTest, Utf16FilesReadAsTheirUtf8Form) {
  testutil::TempDir dir;
  std::mt19937 random(13);
  for (int round = 0; round < 6; ++round) {
    // With a byte order mark, or without one after "0 HEAD".
    const std::string head = round % 3 == 2 ? "0 HEAD\n" : "\xEF\xBB\xBF";
    const std::string text =
        head + withUnicodeLetters(randomText(random, round < 3 ? 3000 : 400000));
    const std::vector<Line> lines = plainLines(text);
    for (bool bigEndian : {false, true}) {
      SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
      const std::string path = dir.write("in.ged", testutil::utf16Of(text, bigEndian, false));
      for (std::size_t size : kBufferSizes) {
        EXPECT_EQ(readLines(path, size), lines) << "round " << round << ", buffer " << size;
        LineSource source;
        ASSERT_TRUE(source.open(path, size));
        EXPECT_TRUE(source.convertsUtf16());
        std::string line;
        for (int step = 0; step < 100; ++step) {
          std::size_t k = random() % lines.size();
          if (k + 1 < lines.size() && lines[k + 1].offset == lines[k].offset) continue;
          ASSERT_TRUE(source.seek(lines[k].offset));
          for (std::size_t j = k; j < std::min(k + 3, lines.size()); ++j) {
            ASSERT_TRUE(source.next(line)) << "buffer " << size << ", line " << j;
            ASSERT_EQ(line, lines[j].text) << "buffer " << size << ", line " << j;
          }
        }
      }
    }
  }
}

// A GEDCOM file of many records in every shape the loader meets: long and lower-case tags,
// leading blanks, REFN lines and lines that become one through the normalisation, notes with
// continuation lines, long records, long lines, all four line ends.
std::string randomGedcom(std::mt19937& random, int records) {
  static constexpr std::string_view kLines[] = {
      "1 NAME Ann /Lee/",   "1 SEX F",        "1 BIRT",          "2 DATE 12 DEC 1925",
      "2 PLAC Boston, MA",  "1 _MARNM Smith", "1 birt",          "   2 DATE 1900",
      "1 REFN 17",          "1 refnab 18",    "1 NOTE a REFN b", "2 CONT more",
      "2 CONC less",        "1 FAMS @F2@",    "1 _uidxyz 12",    "1 OCCU Smith",
      "2 NOTE deeper",      "  1 REFN 19",    "1 TITL Sir",      "1 sex m",
      "1 occupation Smith", "1 email a@b",    "2 _Link x",
  };
  static constexpr std::string_view kEnds[] = {"\n", "\r\n", "\r", "\n\r", "\r\r\n"};
  std::string text = "0 HEAD\n1 SOUR TEST\n";
  auto end = [&] { return kEnds[random() % 100 < 85 ? 0 : random() % std::size(kEnds)]; };
  for (int r = 1; r <= records; ++r) {
    text += "0 @" + std::string(r % 7 == 0 ? "F" : "I") + std::to_string(r) + "@ " +
            (r % 7 == 0 ? "FAM" : "INDI");
    text += end();
    const int count = random() % 50 == 0 ? 200 + static_cast<int>(random() % 140)
                                         : static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) {
      if (random() % 400 == 0) {
        text += "1 NOTE " + std::string(3000 + random() % 80000, 'n');
      } else {
        text += kLines[random() % std::size(kLines)];
      }
      text += end();
    }
  }
  return text + "0 TRLR\n";
}

struct Loaded {
  std::string recordId;
  RecordNumber recordNumber;
  std::vector<std::string> lines;
  std::string refn;
  std::string personName;
  std::uint64_t lineNumber;
  bool operator==(const Loaded&) const = default;
};

Loaded loaded(const GedFileSlot& slot) {
  const Record& record = slot.record();
  Loaded l{record.id(), record.number(), {}, record.refn(), record.personName(), slot.lineNumber()};
  for (std::size_t k = 0; k < record.lineCount(); ++k) l.lines.emplace_back(record.line(k));
  EXPECT_EQ(record.line(record.lineCount()), "") << "past the end";
  return l;
}

class RecordBufferTest : public ::testing::Test {
 protected:
  GedFileSlot& open(const std::string& path, std::size_t bufferSize) {
    slot_ = std::make_unique<GedFileSlot>();
    EXPECT_TRUE(slot_->open(path, bufferSize));
    slot_->displayName = "FAMILY.GED";
    rewindSlot(console, *slot_);
    return *slot_;
  }

  std::vector<Loaded> loadAll(const std::string& path, std::size_t bufferSize, bool notes) {
    GedFileSlot& slot = open(path, bufferSize);
    std::vector<Loaded> records;
    while (!loadRecord(console, slot, notes)) records.push_back(loaded(slot));
    records.push_back(loaded(slot));
    return records;
  }

  ScriptedConsole console;
  std::unique_ptr<GedFileSlot> slot_;
};

TEST_F(RecordBufferTest, EveryBufferSizeLoadsTheSameRecords) {
  testutil::TempDir dir;
  std::mt19937 random(3);
  for (int round = 0; round < 4; ++round) {
    const std::string path = dir.write("family.ged", randomGedcom(random, 600));
    for (bool notes : {true, false}) {
      const std::vector<Loaded> expected = loadAll(path, LineSource::kBufferSize, notes);
      ASSERT_GT(expected.size(), 600u);
      withEveryInstructionSet([&] {
        for (std::size_t size : kBufferSizes) {
          EXPECT_TRUE(loadAll(path, size, notes) == expected)
              << "round " << round << ", buffer " << size << ", notes " << notes;
        }
      });
    }
  }
}

TEST_F(RecordBufferTest, ReferenceNumbersOfChangedLinesAndOfLinesAsTheyStand) {
  testutil::TempDir dir;
  // " REFN " stands in the second line only after the normalisation; in the third it stands
  // in the file but not after it (the leading blank goes); the fourth holds it in its value.
  const std::string path = dir.write("family.ged",
                                     "0 @I1@ INDI\n1 refnab 7\n"
                                     "0 @I2@ INDI\n REFN 8\n"
                                     "0 @I3@ INDI\n1 NOTE see REFN 9\n"
                                     "0 @I4@ INDI\n1 SEX M\n0 TRLR\n");
  for (std::size_t size : kBufferSizes) {
    GedFileSlot& slot = open(path, size);
    std::vector<std::string> refns;
    while (!loadRecord(console, slot, true)) refns.push_back(slot.record().refn());
    EXPECT_EQ(refns, (std::vector<std::string>{"7", "", "see REFN 9", ""})) << size;
  }
}

TEST_F(RecordBufferTest, RecordContainsAgreesWithALookAtEveryLine) {
  testutil::TempDir dir;
  std::mt19937 random(5);
  const std::string path = dir.write("family.ged", randomGedcom(random, 400));
  withEveryInstructionSet([&] {
    for (std::string_view target : {"REFN", " REFN ", "1 _MAR", "DATE 1900", "Smith", "n", "nnnn",
                                    "1 BIRT", "@F2@", "Sir\n", "zzz", "1 SEX M"}) {
      for (std::size_t size : kBufferSizes) {
        GedFileSlot& slot = open(path, size);
        TextFinder finder{std::string(target)};
        int records = 0;
        while (!loadRecord(console, slot, size % 2 == 0)) {
          bool expected = false;
          for (std::size_t k = 0; k < slot.record().lineCount(); ++k)
            expected |= contains(slot.record().line(k), target);
          ASSERT_EQ(slot.record().contains(finder), expected)
              << target << ", buffer " << size << ", record " << slot.record().id();
          ++records;
        }
        EXPECT_EQ(records, 400);
      }
    }
  });
}

TEST_F(RecordBufferTest, RecordsFoundAgainAtTheirPlaces) {
  testutil::TempDir dir;
  std::mt19937 random(9);
  const std::string path = dir.write("family.ged", randomGedcom(random, 500));
  for (std::size_t size : kBufferSizes) {
    GedFileSlot& slot = open(path, size);
    std::vector<RecordPlace> places;
    std::vector<Loaded> records;
    for (;;) {
      places.push_back(nextRecordPlace(slot));
      if (loadRecord(console, slot, true)) break;
      records.push_back(loaded(slot));
    }
    // Back and forth, near and far: the lines that the normalisation changed in the buffer
    // read the same again.
    std::size_t k = 0;
    for (int step = 0; step < 400; ++step) {
      k = step % 3 == 0 ? random() % records.size() : (k + 1) % records.size();
      ASSERT_TRUE(positionSlot(slot, places[k]));
      ASSERT_FALSE(loadRecord(console, slot, true));
      ASSERT_TRUE(loaded(slot) == records[k]) << "buffer " << size << ", record " << k;
    }
  }
}

// The records of a UTF-16 file, either byte order, are those of its UTF-8 form, at the same
// places, through every buffer size: loaded in a walk, found by a text, and loaded again at
// their places (both files taken to the same places one after another).
TEST_F(RecordBufferTest, Utf16FilesLoadTheRecordsOfTheirUtf8Form) {
  testutil::TempDir dir;
  std::mt19937 random(15);
  const std::string gedcom = withUnicodeLetters(randomGedcom(random, 500));
  TextFinder finder{"B\xC3\xB6st\xC3\xB6n"};
  struct Walk {
    std::vector<Loaded> records;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint64_t> lineNumbers;
    std::vector<bool> holdsText;
  };
  auto walk = [&](GedFileSlot& slot, bool notes) {
    rewindSlot(console, slot);
    Walk w;
    for (;;) {
      const RecordPlace place = nextRecordPlace(slot);
      const bool end = loadRecord(console, slot, notes);
      w.records.push_back(loaded(slot));
      w.offsets.push_back(place.offset);
      w.lineNumbers.push_back(place.lineNumber);
      w.holdsText.push_back(slot.record().contains(finder));
      if (end) break;
    }
    return w;
  };
  for (bool mark : {true, false}) {
    // With a byte order mark, or without one (the file begins "0 HEAD").
    const std::string text = (mark ? "\xEF\xBB\xBF" : "") + gedcom;
    const std::string plainPath = dir.write("plain.ged", text);
    for (bool bigEndian : {false, true}) {
      const std::string path = dir.write("family.ged", testutil::utf16Of(text, bigEndian, false));
      for (std::size_t size : kBufferSizes) {
        for (bool notes : {true, false}) {
          SCOPED_TRACE(testing::Message()
                       << (bigEndian ? "big-endian" : "little-endian") << ", mark " << mark
                       << ", buffer " << size << ", notes " << notes);
          GedFileSlot plain;
          ASSERT_TRUE(plain.open(plainPath, size));
          GedFileSlot& slot = open(path, size);
          const Walk expected = walk(plain, notes);
          ASSERT_GT(expected.records.size(), 500u);
          const Walk got = walk(slot, notes);
          ASSERT_TRUE(got.records == expected.records);
          ASSERT_EQ(got.offsets, expected.offsets);
          ASSERT_EQ(got.lineNumbers, expected.lineNumbers);
          ASSERT_EQ(got.holdsText, expected.holdsText);
          for (int step = 0; step < 60; ++step) {
            const std::size_t k = random() % (expected.records.size() - 1);
            const RecordPlace place{expected.offsets[k], expected.lineNumbers[k]};
            ASSERT_TRUE(positionSlot(plain, place));
            ASSERT_TRUE(positionSlot(slot, place));
            ASSERT_FALSE(loadRecord(console, plain, notes));
            ASSERT_FALSE(loadRecord(console, slot, notes));
            ASSERT_TRUE(loaded(slot) == loaded(plain)) << "record " << k;
            ASSERT_EQ(loaded(slot).lines, expected.records[k].lines) << "record " << k;
          }
        }
      }
    }
  }
}

TEST_F(RecordBufferTest, LinesPastTheRecordAreEmptyOnceTheReaderGaveUpTheirBytes) {
  testutil::TempDir dir;
  std::string bytes = "0 @I1@ INDI\n1 NAME A /B/\n1 SEX F\n1 BIRT\n2 DATE 1900\n";
  for (int k = 2; k < 3000; ++k) bytes += "0 @I" + std::to_string(k) + "@ INDI\n";
  const std::string path = dir.write("family.ged", bytes + "0 TRLR\n");
  // A buffer that holds the first record whole, and far less than the file.
  GedFileSlot& slot = open(path, 4096);
  ASSERT_FALSE(loadRecord(console, slot, true));
  ASSERT_EQ(slot.record().lineCount(), 5u);
  EXPECT_EQ(slot.record().line(3), "1 BIRT");
  while (!loadRecord(console, slot, true)) {
  }
  EXPECT_EQ(slot.record().line(3), "");
  EditableRecord lines(slot.record());
  lines.append("1 REFN 5");
  EXPECT_EQ(lines.line(1), "1 REFN 5") << "a line added after the end starts empty";
  EXPECT_EQ(lines.line(3), "");
}

TEST_F(RecordBufferTest, LoadedRecordOutlivesARewind) {
  testutil::TempDir dir;
  const std::string path = dir.write(
      "family.ged", "0 @I1@ INDI\n1 NAME A /B/\n1 _MARNM C\n1 occupation D\n0 @I2@ INDI\n0 TRLR\n");
  for (std::size_t size : kBufferSizes) {
    GedFileSlot& slot = open(path, size);
    ASSERT_FALSE(loadRecord(console, slot, true));
    rewindSlot(console, slot);
    readLine(slot);
    EXPECT_EQ(loaded(slot).lines,
              (std::vector<std::string>{"0 @I1@ INDI", "1 NAME A /B/", "1 _MARNM C", "1 OCCU D"}))
        << size;
  }
}

}  // namespace
}  // namespace tolven
