#include "pool/directory_cache.h"

#include "names/output_key.h"

namespace zarvok {
namespace {

// Failures hold no handle, only their words; so many are remembered for the
// same lines at every -j, and any beyond are tried again when asked for.
constexpr std::size_t kMostFailures = 16384;

}  // namespace

DirectoryCache::DirectoryCache(DiskInterface* disk, std::string root, std::size_t capacity)
    : disk_(disk), root_(std::move(root)), capacity_(capacity == 0 ? 1 : capacity) {}

std::shared_ptr<const HeldDirectory> DirectoryCache::Open(std::string_view relative) {
  // Keyed as the pool's queue and path conflicts compare paths: on Windows
  // "S" and "s" are one folder, opened once as every other is.
  const std::string key = OutputKey(relative);
  std::shared_ptr<Slot> slot;
  {
    MutexLock lock(mutex_);
    const auto failed = failed_.find(key);
    if (failed != failed_.end()) return {failed->second, &failed->second->held};
    const auto found = open_.find(key);
    if (found != open_.end()) {
      order_.splice(order_.begin(), order_, found->second);
      slot = found->second->second;
    } else {
      slot = std::make_shared<Slot>();
      order_.emplace_front(key, slot);
      open_.emplace(key, order_.begin());
      Trim();
    }
  }
  // Opened outside the lock, so that other directories are not held up; a
  // thread that asks for this one meanwhile waits here for the same result.
  bool opened_here = false;
  std::call_once(slot->opened, [&] {
    opened_here = true;
    HeldDirectory& held = slot->held;
    held.directory = disk_->OpenDirectory(root_, relative, &held.status, &held.failed_level);
  });
  if (opened_here && !slot->held.directory) NoteFailed(key, slot);
  return {slot, &slot->held};
}

void DirectoryCache::NoteFailed(const std::string& relative, const std::shared_ptr<Slot>& slot) {
  MutexLock lock(mutex_);
  const auto found = open_.find(relative);
  if (found != open_.end() && found->second->second == slot) {
    order_.erase(found->second);
    open_.erase(found);
  }
  if (failed_.size() < kMostFailures) failed_.emplace(relative, slot);
}

void DirectoryCache::Trim() {
  auto candidate = order_.end();
  while (order_.size() > capacity_ && candidate != order_.begin()) {
    --candidate;
    // Only the cache holds it (none can take it meanwhile: that takes the lock).
    if (candidate->second.use_count() == 1) {
      open_.erase(candidate->first);
      candidate = order_.erase(candidate);
    }
  }
  // All held by workers: the oldest leaves the cache now and closes with its
  // last holder, which keeps the handles open to the capacity plus the workers.
  while (order_.size() > capacity_) {
    open_.erase(order_.back().first);
    order_.pop_back();
  }
}

}  // namespace zarvok
