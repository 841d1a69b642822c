// The page's module runs on one thread that never ends, so a thread_local's
// destructor (the remembered zone's days) never needs to run: the runtime's
// registration of it is kept as a no-op, which wasi-libc does not provide.
// The name is the C++ runtime's own, which the compiler calls.
extern "C" int __cxa_thread_atexit(  // NOLINT(bugprone-reserved-identifier)
    void (*)(void*), void*, void*) {
  return 0;
}
