// The conversion of UTF-16 files to UTF-8: which files are UTF-16, the conversion of code
// units (surrogates, cut input, short room), and the reading of a file with its checkpoints.
#include "engine/utf16_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"
#include "support/utf16_text.h"

namespace tolven {
namespace {

using testutil::utf16Bytes;
using testutil::utf16Of;

constexpr Utf16Order kOrders[] = {Utf16Order::kLittleEndian, Utf16Order::kBigEndian};

bool big(Utf16Order order) {
  return order == Utf16Order::kBigEndian;
}

std::optional<Utf16Order> orderOf(std::string_view head) {
  return utf16OrderOf(reinterpret_cast<const unsigned char*>(head.data()), head.size());
}

TEST(Utf16InputTest, FilesAreUtf16ByTheirByteOrderMarkOrTheirHeadLine) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string head;
    std::optional<Utf16Order> order;
  } cases[] = {
      {"little-endian mark", "\xFF\xFE"s + "0\0 \0"s, Utf16Order::kLittleEndian},
      {"big-endian mark", "\xFE\xFF"s + "\0000\0 "s, Utf16Order::kBigEndian},
      {"a mark alone", "\xFF\xFE", Utf16Order::kLittleEndian},
      {"little-endian head line", "0\0 \0H\0E\0A\0D\0"s, Utf16Order::kLittleEndian},
      {"big-endian head line", "\0000\0 \0H\0E\0A\0D"s, Utf16Order::kBigEndian},
      {"head line cut short", "0\0 \0H\0E\0A\0"s, std::nullopt},
      {"another line", "0\0 \0@\0I\0"s, std::nullopt},
      {"8-bit head line", "0 HEAD\n1 CHAR", std::nullopt},
      {"UTF-8 mark",
       "\xEF\xBB\xBF"
       "0 HEAD\n",
       std::nullopt},
      {"one byte", "\xFF", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(orderOf(c.head), c.order) << c.name;
}

struct DecodeCase {
  const char* name;
  std::u16string units;
  std::size_t extraBytes;  // bytes of a code unit cut off behind the units
  bool atEnd;
  std::size_t room;
  std::string utf8;  // what is written
  std::size_t unitsRead;
};

TEST(Utf16InputTest, CodeUnitsBecomeUtf8) {
  const DecodeCase cases[] = {
      {"ASCII", u"0 HEAD\r\n", 0, false, 64, "0 HEAD\r\n", 8},
      {"two-byte letters", u"M\u00FCller \u00DF", 0, false, 64, "M\xC3\xBCller \xC3\x9F", 8},
      {"three-byte letters", u"\u20AC\u4E2D", 0, false, 64, "\xE2\x82\xAC\xE4\xB8\xAD", 2},
      {"byte order mark", u"\uFEFF0", 0, false, 64,
       "\xEF\xBB\xBF"
       "0",
       2},
      {"NUL", std::u16string(1, u'\0') + u"a", 0, false, 64, std::string(1, '\0') + "a", 2},
      {"surrogate pair", u"a\U0001D11Eb", 0, false, 64,
       "a\xF0\x9D\x84\x9E"
       "b",
       4},
      {"high surrogate, then a letter", u"a\xD834z", 0, false, 64, "a\xEF\xBF\xBDz", 3},
      {"two high surrogates", u"\xD834\xD834\xDD1E", 0, false, 64, "\xEF\xBF\xBD\xF0\x9D\x84\x9E",
       3},
      {"low surrogate alone", u"a\xDD1E", 0, false, 64, "a\xEF\xBF\xBD", 2},
      {"high surrogate last, more to come", u"a\xD834", 0, false, 64, "a", 1},
      {"high surrogate last, at the end", u"a\xD834", 0, true, 64, "a\xEF\xBF\xBD", 2},
      {"high surrogate, then a cut unit", u"a\xD834", 1, true, 64, "a\xEF\xBF\xBD", 2},
      {"a cut unit", u"ab", 1, true, 64, "ab", 2},
      {"room for part of a run", u"abcdefghijklmnopqrst", 0, false, 11, "abcdefghijk", 11},
      {"no room for a letter", u"ab\u20AC", 0, false, 4, "ab", 2},
      {"no room for a pair", u"\U0001D11E", 0, false, 3, "", 0},
      {"room for the pair", u"\U0001D11E", 0, false, 4, "\xF0\x9D\x84\x9E", 2},
      {"no room", u"a", 0, false, 0, "", 0},
  };
  for (const Utf16Order order : kOrders) {
    for (const DecodeCase& c : cases) {
      const std::string in = utf16Bytes(c.units, big(order)) + std::string(c.extraBytes, 'x');
      std::string out(c.room, '\0');
      const Utf16Step step = decodeUtf16(order, reinterpret_cast<const unsigned char*>(in.data()),
                                         in.size(), out.data(), c.room, c.atEnd);
      out.resize(step.written);
      EXPECT_EQ(out, c.utf8) << c.name << (big(order) ? ", big-endian" : ", little-endian");
      EXPECT_EQ(step.read, 2 * c.unitsRead) << c.name;
    }
  }
}

// Well-formed UTF-8 with runs of ASCII of every length between characters of every size.
std::string randomUtf8(std::mt19937& random, std::size_t size) {
  static constexpr std::string_view kLetters[] = {
      "\xC3\xA9",         "\xC3\x9F",     "\xE2\x82\xAC",     "\xEF\xBB\xBF",
      "\xF0\x9D\x84\x9E", "\xE4\xB8\xAD", "\xF4\x8F\xBF\xBF", std::string_view("\0", 1)};
  std::string text;
  while (text.size() < size) {
    const std::size_t run = random() % 4 == 0 ? random() % 200 : random() % 20;
    for (std::size_t k = 0; k < run; ++k) text += static_cast<char>(' ' + random() % 95);
    text += kLetters[random() % std::size(kLetters)];
  }
  return text;
}

// A well-formed text, converted in pieces of any size into rooms of any size, comes out whole:
// the run of ASCII at a time and the characters cut at a piece's or a room's end.
TEST(Utf16InputTest, ConversionInPiecesGivesTheWholeText) {
  std::mt19937 random(17);
  for (const Utf16Order order : kOrders) {
    for (int round = 0; round < 20; ++round) {
      const std::string text = randomUtf8(random, 5000);
      const std::string in = utf16Of(text, big(order), false);
      const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
      std::string out;
      std::size_t at = 0;
      while (at < in.size()) {
        const std::size_t piece = std::min(in.size() - at, 1 + random() % 64);
        const std::size_t room = 4 + random() % 40;
        char buffer[64];
        const Utf16Step step =
            decodeUtf16(order, bytes + at, piece, buffer, room, at + piece == in.size());
        ASSERT_LE(step.written, room);
        ASSERT_LE(step.read, piece);
        out.append(buffer, step.written);
        at += step.read;
        // A piece too short for its character is made longer the next time.
        if (step.read == 0) {
          ASSERT_LT(piece, 4u);
        }
      }
      ASSERT_EQ(out, text) << "round " << round;
    }
  }
}

class Utf16InputFileTest : public ::testing::Test {
 protected:
  // Opens `bytes` as a file (closed at the end of the test).
  int open(std::string_view bytes) {
    fd_ = ::open(dir_.write("in.ged", bytes).c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    return fd_;
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  ~Utf16InputFileTest() override { close(); }

  // Reads `input` on to its end, in reads of 1 to `mostRoom` bytes.
  std::string readRest(Utf16Input& input, std::size_t mostRoom) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = input.read(buffer, 1 + random_() % mostRoom);
      EXPECT_GE(n, 0);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

  testutil::TempDir dir_;
  int fd_ = -1;
  std::mt19937 random_{23};
};

// A file of several checkpoints read through, then read again from places far apart and near
// to each other, in the middle of a character too.
TEST_F(Utf16InputFileTest, SeeksGoBackAndOnToAnyPlaceOfTheText) {
  for (const Utf16Order order : kOrders) {
    const std::string text = randomUtf8(random_, 5 * Utf16Input::kCheckpointBytes);
    Utf16Input input(open(utf16Of(text, big(order), false)), order);
    ASSERT_EQ(readRest(input, 4096), text);
    EXPECT_GE(input.checkpointCount(), text.size() / Utf16Input::kCheckpointBytes);
    EXPECT_LE(input.checkpointCount(), 1 + text.size() / Utf16Input::kCheckpointBytes);
    for (int step = 0; step < 200; ++step) {
      const std::size_t at = random_() % (text.size() + 1);
      ASSERT_TRUE(input.seek(at));
      const std::string expected = text.substr(at, 3000);
      std::string read;
      char buffer[64];
      while (read.size() < expected.size()) {
        const ssize_t n = input.read(buffer, 1 + random_() % sizeof buffer);
        ASSERT_GT(n, 0);
        read.append(buffer, static_cast<std::size_t>(n));
      }
      ASSERT_EQ(read.substr(0, expected.size()), expected) << "at " << at;
    }
    EXPECT_FALSE(input.endedInsideCharacter());
    close();
  }
}

TEST_F(Utf16InputFileTest, AnOddByteAtTheEndIsPassedOverAndTold) {
  const std::string text = randomUtf8(random_, 300000);
  for (const Utf16Order order : kOrders) {
    Utf16Input input(open(utf16Of(text, big(order), false) + "\x0A"), order);
    const std::string read = readRest(input, 4096);
    EXPECT_TRUE(input.endedInsideCharacter());
    EXPECT_EQ(read, text);
    close();
  }
}

}  // namespace
}  // namespace tolven
