// A mutex that clang's -Wthread-safety knows, so that the state it guards is
// marked GUARDED_BY and checked at compile time.
#pragma once

#include <mutex>

#if defined(__clang__)
#define ZARVOK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZARVOK_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) ZARVOK_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY ZARVOK_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) ZARVOK_THREAD_ANNOTATION(guarded_by(x))
#define ACQUIRE(...) ZARVOK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZARVOK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define REQUIRES(...) ZARVOK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))

namespace zarvok {

class CAPABILITY("mutex") Mutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Holds `mutex` for as long as it lives.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() RELEASE() { mutex_->Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* mutex_;
};

}  // namespace zarvok
