// Room for open files: asked for before the workers start, it must leave the
// process's table of descriptors grown to it, since a table grown later,
// with threads sharing it, holds every opening up while it grows.
#include "platform/process.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace zarvok {
namespace {

// The slots of this process's table of descriptors, as the kernel counts them.
std::size_t DescriptorTableSize() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("FDSize:", 0) == 0) return std::stoul(line.substr(7));
  }
  return 0;
}

std::size_t OpenDescriptors() {
  DIR* listing = opendir("/proc/self/fd");
  std::size_t count = 0;
  while (readdir(listing) != nullptr) ++count;
  closedir(listing);
  return count;
}

TEST(ProcessTest, RoomForOpenFilesGrowsTheTableOfDescriptorsAtOnce) {
  const std::size_t before = DescriptorTableSize();
  ASSERT_GT(before, 0U);
  const std::size_t open_before = OpenDescriptors();
  const std::size_t wanted = before * 4;
  const std::size_t room = RoomForOpenFiles(wanted);
  const std::size_t expected = room < wanted ? room : wanted;
  if (expected <= before) GTEST_SKIP() << "the limit of open files leaves nothing to grow";
  EXPECT_GE(DescriptorTableSize(), expected);
  // Nothing it opened to grow the table is left open.
  EXPECT_EQ(OpenDescriptors(), open_before);
}

}  // namespace
}  // namespace zarvok
