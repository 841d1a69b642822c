// Clang's thread-safety annotations, and a mutex, a scoped lock and a
// condition variable that carry them, so that -Wthread-safety checks which
// fields are touched with which lock held. Other compilers see plain code.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ZARVOK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZARVOK_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) ZARVOK_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY ZARVOK_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) ZARVOK_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) ZARVOK_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) ZARVOK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) ZARVOK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) ZARVOK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) ZARVOK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS ZARVOK_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace zarvok {

class CondVar;

// std::mutex, known to the analysis as a lock.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds `mutex` from construction to destruction; Unlock and Lock let a
// holder step out of it for a while (to do work that needs no lock).
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mutex_.Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() {
    held_ = false;
    mutex_.Unlock();
  }
  void Lock() ACQUIRE() {
    mutex_.Lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// A condition variable over Mutex: Wait is called with the mutex held, and
// returns with it held again.
class CondVar {
 public:
  void Wait(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();  // still held: the caller's lock owns it
  }
  void NotifyOne() { condition_.notify_one(); }
  void NotifyAll() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

}  // namespace zarvok
