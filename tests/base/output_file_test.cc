#include "base/output_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testutil/scripted_console.h"
#include "testutil/temp_dir.h"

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

}  // namespace
}  // namespace tolven
