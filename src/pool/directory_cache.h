// The output directories of one archive's run, each opened once and held:
// every entry that lands in a directory, from any worker, has its file made
// from the same handle, so no path is walked again per entry and a link put
// in a level's place afterwards cannot redirect a file.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/disk_interface.h"
#include "util/thread_annotations.h"

namespace zarvok {

// A directory chain as its opening left it; it does not change once handed out.
struct HeldDirectory {
  // Null when the chain failed. Its CreateFile may be called from several
  // threads at once.
  std::unique_ptr<OutputDirectory> directory;
  Status status;             // why it failed
  std::string failed_level;  // and the path of the level that did
};

class DirectoryCache {
 public:
  // Enough for the directories an archive's workers go between, well below
  // any limit of open files.
  static constexpr std::size_t kDefaultCapacity = 256;

  // Directories below `root` on `disk`; at most `capacity` are held open
  // while no worker has them.
  DirectoryCache(DiskInterface* disk, std::string root, std::size_t capacity = kDefaultCapacity);
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  // The directory `relative` ('/' between its pieces, "" for the root), held
  // for as long as the caller keeps the pointer. It is opened through
  // DiskInterface::OpenDirectory the first time it is asked for; the same
  // directory asked for again, in any spelling of one OutputKey (on Windows
  // in any case), gets the same handle, from any thread (one that
  // asks while another opens it waits for that opening). A chain that failed
  // gives the same failure to every later request in the run.
  std::shared_ptr<const HeldDirectory> Open(std::string_view relative);

 private:
  struct Slot {
    std::once_flag opened;
    HeldDirectory held;
  };
  using Order = std::list<std::pair<std::string, std::shared_ptr<Slot>>>;

  // Closes the least recently used directories beyond the capacity that no
  // worker holds; ones that are held stay open while they are.
  void Trim() REQUIRES(mutex_);
  // A chain that failed moves to failed_, where it holds no handle.
  void NoteFailed(const std::string& relative, const std::shared_ptr<Slot>& slot);

  DiskInterface* const disk_;
  const std::string root_;
  const std::size_t capacity_;

  // The pointers handed out share the slots: the workers own what they hold
  // outside the lock, and a slot's handle closes with its last holder.
  Mutex mutex_;
  Order order_ GUARDED_BY(mutex_);  // most recently asked for first
  std::unordered_map<std::string, Order::iterator> open_ GUARDED_BY(mutex_);
  std::unordered_map<std::string, std::shared_ptr<Slot>> failed_ GUARDED_BY(mutex_);
};

}  // namespace zarvok
