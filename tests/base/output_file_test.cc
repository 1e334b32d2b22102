#include "base/output_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace tolven {
namespace {

// An output file is written in blocks of 64 KiB: the small writes of a command (a line at a
// time) reach the disk in few large writes.
TEST(OutputFileTest, SmallWritesWaitInA64KiBBuffer) {
  testutil::TempDir dir;
  ScriptedConsole console;
  const std::string path = dir.pathOf("tlv.mm");
  OutputFile file;
  ASSERT_TRUE(file.create(console, path.c_str(), "TLV.MM"));
  const std::string line(63, 'x');
  std::size_t written = 0;
  while (written + line.size() + 1 < 64 * 1024) {
    file.write(line);
    file.write("\n");
    written += line.size() + 1;
  }
  EXPECT_EQ(dir.read("tlv.mm").size(), 0u) << written << " bytes still in the buffer";
  for (int k = 0; k < 2; ++k) {
    file.write(line);
    file.write("\n");
    written += line.size() + 1;
  }
  EXPECT_GE(dir.read("tlv.mm").size(), 64u * 1024) << "a full buffer is written";
  ASSERT_TRUE(file.close(console));
  EXPECT_EQ(dir.read("tlv.mm").size(), written);
  EXPECT_EQ(console.output(), "");
}

// A command that begins its output anew: what was written (handed to the file or still in the
// buffer) goes, and the file holds only what follows.
TEST(OutputFileTest, RestartEmptiesTheFileAgain) {
  testutil::TempDir dir;
  ScriptedConsole console;
  for (std::size_t size : {std::size_t{10}, std::size_t{200 * 1024}}) {
    SCOPED_TRACE(size);
    OutputFile file;
    ASSERT_TRUE(file.create(console, dir.pathOf("tlv.mm").c_str(), "TLV.MM"));
    file.write(std::string(size, 'x'));
    ASSERT_TRUE(file.restart());
    file.write("head\n");
    ASSERT_TRUE(file.close(console));
    EXPECT_EQ(dir.read("tlv.mm"), "head\n");
  }
  OutputFile device;
  ASSERT_TRUE(device.create(console, "/dev/null", "NUL"));
  device.write(std::string(100 * 1024, 'x'));
  EXPECT_TRUE(device.restart());
  EXPECT_TRUE(device.close(console));
  EXPECT_FALSE(device.restart()) << "a closed file";
  EXPECT_EQ(console.output(), "");
}

// What the handler of a signal that ends the program does: every file emptied or created and
// not yet closed goes (through a symbolic link, the file it leads to is emptied); a closed
// file, a file only prepared and a device stay as they are.
TEST(OutputFileTest, UnfinishedFilesGoWhenASignalEndsTheProgram) {
  testutil::TempDir dir;
  ScriptedConsole console;
  for (const char* name : {"emptied.rsl", "prepared.mm", "target.ged"}) dir.write(name, "old\n");
  ASSERT_EQ(::symlink("target.ged", dir.pathOf("tlv.ged").c_str()), 0);
  auto path = [&](const char* name) { return dir.pathOf(name); };
  OutputFile created, emptied, linked, madeOnly, preparedOnly, closed, device;
  ASSERT_TRUE(created.create(console, path("created.err").c_str(), "CREATED.ERR"));
  ASSERT_TRUE(emptied.create(console, path("emptied.rsl").c_str(), "EMPTIED.RSL"));
  ASSERT_TRUE(linked.create(console, path("tlv.ged").c_str(), "TLV.GED"));
  ASSERT_TRUE(madeOnly.prepare(console, path("made.mm").c_str(), "MADE.MM"));
  ASSERT_TRUE(preparedOnly.prepare(console, path("prepared.mm").c_str(), "PREPARED.MM"));
  ASSERT_TRUE(closed.create(console, path("closed.lst").c_str(), "CLOSED.LST"));
  ASSERT_TRUE(device.create(console, "/dev/null", "NUL"));
  const std::string block(100 * 1024, 'x');  // more than a buffer: bytes reach the files
  for (OutputFile* file : {&created, &emptied, &linked, &closed, &device}) file->write(block);
  ASSERT_TRUE(closed.close(console));

  errno = EDOM;
  removeUnfinishedOutputFiles();
  EXPECT_EQ(errno, EDOM);
  for (const char* gone : {"created.err", "emptied.rsl", "made.mm"}) {
    EXPECT_FALSE(dir.exists(gone)) << gone;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(path("tlv.ged")));
  EXPECT_EQ(dir.read("target.ged"), "");
  EXPECT_EQ(dir.read("prepared.mm"), "old\n");
  EXPECT_EQ(dir.read("closed.lst"), block);
  EXPECT_TRUE(std::filesystem::exists("/dev/null"));
  EXPECT_EQ(console.output(), "");
}

}  // namespace
}  // namespace tolven
