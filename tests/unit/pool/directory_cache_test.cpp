#include "pool/directory_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_disk.h"
#include "support/files.h"
#include "util/path.h"

namespace zarvok {
namespace {

namespace fs = std::filesystem;
using testing::FakeDisk;

using Strings = std::vector<std::string>;

TEST(DirectoryCacheTest, EachDirectoryIsOpenedOnceAndItsHandleReused) {
  FakeDisk disk;
  DirectoryCache cache(&disk, "/out");
  const std::shared_ptr<const HeldDirectory> first = cache.Open("sound/a");
  const std::shared_ptr<const HeldDirectory> other = cache.Open("sound/b");
  const std::shared_ptr<const HeldDirectory> again = cache.Open("sound/a");
  EXPECT_EQ(first.get(), again.get());
  EXPECT_NE(first.get(), other.get());
  ASSERT_TRUE(first->directory);
  EXPECT_EQ(disk.opened_directories, (Strings{"sound/a", "sound/b"}));
  EXPECT_TRUE(disk.closed_directories.empty());
}

// One directory in the spellings that reach it is one handle: on Windows
// "S" and "s" too, as the pool's queue and path conflicts take them.
TEST(DirectoryCacheTest, SpellingsOfOneDirectoryShareOneHandle) {
  FakeDisk disk;
  DirectoryCache cache(&disk, "/out");
  const std::shared_ptr<const HeldDirectory> first = cache.Open("S/a");
  EXPECT_EQ(cache.Open("S/./a").get(), first.get());
  EXPECT_EQ(cache.Open("S//a").get(), first.get());
  const std::shared_ptr<const HeldDirectory> folded = cache.Open("s/A");
  EXPECT_EQ(folded.get() == first.get(), kWindowsFileNames);
  EXPECT_EQ(disk.opened_directories, kWindowsFileNames ? Strings{"S/a"} : (Strings{"S/a", "s/A"}));
}

TEST(DirectoryCacheTest, TheLeastRecentlyUsedBeyondTheBoundIsClosedUnlessHeld) {
  FakeDisk disk;
  DirectoryCache cache(&disk, "/out", 2);
  cache.Open("a");
  cache.Open("b");
  cache.Open("a");  // b is now the least recently used
  cache.Open("c");
  EXPECT_EQ(disk.closed_directories, (Strings{"/out/b"}));
  cache.Open("b");  // opened again; a goes
  EXPECT_EQ(disk.closed_directories, (Strings{"/out/b", "/out/a"}));

  // Held by a worker, c stays open though it is the oldest; the next goes.
  const std::shared_ptr<const HeldDirectory> held = cache.Open("c");
  cache.Open("b");
  cache.Open("d");
  EXPECT_EQ(disk.closed_directories, (Strings{"/out/b", "/out/a", "/out/b"}));
  EXPECT_EQ(disk.opened_directories, (Strings{"a", "b", "c", "b", "d"}));
}

// With every handle held, the cache lets go of the oldest, which closes only
// with its last holder.
TEST(DirectoryCacheTest, AHandleTheCacheGaveUpWhileHeldClosesWithItsHolder) {
  FakeDisk disk;
  DirectoryCache cache(&disk, "/out", 1);
  std::shared_ptr<const HeldDirectory> held = cache.Open("a");
  cache.Open("b");
  EXPECT_EQ(disk.closed_directories, Strings{});
  cache.Open("c");
  EXPECT_EQ(disk.closed_directories, (Strings{"/out/b"}));
  held.reset();
  EXPECT_EQ(disk.closed_directories, (Strings{"/out/b", "/out/a"}));
  cache.Open("a");
  EXPECT_EQ(disk.opened_directories, (Strings{"a", "b", "c", "a"}));
}

TEST(DirectoryCacheTest, AChainThatFailedGivesTheSameFailureToEveryLaterRequest) {
  FakeDisk disk;
  disk.refused_directories.insert("/out/sound/bad");
  DirectoryCache cache(&disk, "/out", 1);
  const std::shared_ptr<const HeldDirectory> failed = cache.Open("sound/bad/deep");
  EXPECT_FALSE(failed->directory);
  EXPECT_EQ(failed->failed_level, "/out/sound/bad");
  EXPECT_EQ(failed->status.reason(), "Permission denied");
  cache.Open("x");
  cache.Open("y");  // past the bound: the failure is not one of the handles
  disk.refused_directories.clear();
  const std::shared_ptr<const HeldDirectory> later = cache.Open("sound/bad/deep");
  EXPECT_EQ(later.get(), failed.get());
  EXPECT_EQ(disk.opened_directories, (Strings{"sound/bad/deep", "x", "y"}));
}

// A disk whose first open waits until the test lets it go on, with other
// threads asking for the same directory meanwhile.
class GatedDisk : public FakeDisk {
 public:
  std::unique_ptr<OutputDirectory> OpenDirectory(const std::string& root, std::string_view relative,
                                                 Status* status,
                                                 std::string* failed_level) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++opens_;
      entered_.notify_all();
      released_.wait(lock, [this] { return open_; });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return FakeDisk::OpenDirectory(root, relative, status, failed_level);
  }
  void WaitForAnOpen() {
    std::unique_lock<std::mutex> lock(mutex_);
    entered_.wait(lock, [this] { return opens_ > 0; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    released_.notify_all();
  }
  int opens() {
    std::lock_guard<std::mutex> lock(mutex_);
    return opens_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable entered_;
  std::condition_variable released_;
  int opens_ = 0;
  bool open_ = false;
};

TEST(DirectoryCacheTest, WorkersAskingAtOnceShareOneOpening) {
  GatedDisk disk;
  DirectoryCache cache(&disk, "/out");
  constexpr int kWorkers = 4;
  std::vector<std::shared_ptr<const HeldDirectory>> got(kWorkers);
  std::vector<std::thread> workers;
  workers.emplace_back([&] { got[0] = cache.Open("sound"); });
  disk.WaitForAnOpen();  // the first is in the middle of opening it
  for (int i = 1; i < kWorkers; ++i) workers.emplace_back([&, i] { got[i] = cache.Open("sound"); });
  disk.Release();
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(disk.opens(), 1);
  for (const auto& held : got) EXPECT_EQ(held.get(), got[0].get());
}

// The real disk: a link put in the place of a held directory, after it was
// opened, does not take the files made later.
TEST(DirectoryCacheTest, ALinkPlantedInAHeldDirectorysPlaceRedirectsNothing) {
  std::string pattern = (fs::temp_directory_path() / "zarvok-cache-XXXXXX").string();
  const fs::path root = mkdtemp(pattern.data());
  fs::create_directory(root / "elsewhere");
  {
    DirectoryCache cache(&RealDisk(), root.string());
    auto write = [&cache](const char* name) {
      const std::shared_ptr<const HeldDirectory> held = cache.Open("sound");
      ASSERT_TRUE(held->directory);
      Status status;
      std::unique_ptr<OutputFile> file = held->directory->CreateFile(name, &status);
      ASSERT_TRUE(file);
      CommitOutcome outcome = CommitOutcome::kKept;
      EXPECT_TRUE(file->Commit(std::nullopt, &outcome).ok());
    };
    write("one.wav");
    fs::rename(root / "sound", root / "moved");
    fs::create_directory_symlink(root / "elsewhere", root / "sound");
    write("two.wav");
  }
  EXPECT_TRUE(fs::exists(root / "moved" / "one.wav"));
  EXPECT_TRUE(fs::exists(root / "moved" / "two.wav"));
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace zarvok
