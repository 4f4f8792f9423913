/*
 * Replaces the pthread lock, condition-wait and semaphore-wait functions and a set of C library
 * system-call wrappers with versions that bump a thread-local counter and then forward to the
 * definition they shadow, found through dlsym with RTLD_NEXT. Counting is on only while a
 * TBlockingCallCounter lives on the calling thread: its constructor zeroes both counters and
 * switches counting on, its destructor switches it off, and Locks and SystemCalls read the current
 * values. Each forwarder resolves its real function once, into a function-local static.
 * ThreadUsage is separate and asks the kernel for the thread's resource usage.
 */
#include "BlockingCallCounter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace {

// Thread-local, so calls made on other threads never change this thread's counts.
thread_local bool tCounting = false;
thread_local long tLocks = 0;
thread_local long tSystemCalls = 0;

void CountLock() {
  if (tCounting) ++tLocks;
}
void CountSystemCall() {
  if (tCounting) ++tSystemCalls;
}

// The C library's own function of the same name.
template <typename F>
F Real(const char* name) {
  // RTLD_NEXT searches the objects loaded after this one, so it finds the function this
  // replacement shadows; looking the name up globally would find the replacement itself and
  // recurse.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Each replacement looks the real function up once; the first calls happen at start-up, before
// any thread counts.
#define ZUL5_FORWARD(counter, ret, name, params, args)                       \
  extern "C" ret name params {                                               \
    counter();                                                               \
    static const auto real = Real<ret(*) params>(#name);                     \
    return real args;                                                        \
  }

// Every call counts once whether or not it waits: an uncontended lock, a failed trylock and a
// condition wait each add one.
ZUL5_FORWARD(CountLock, int, pthread_mutex_lock, (pthread_mutex_t * m), (m))
ZUL5_FORWARD(CountLock, int, pthread_mutex_trylock, (pthread_mutex_t * m), (m))
ZUL5_FORWARD(CountLock, int, pthread_mutex_timedlock, (pthread_mutex_t * m, const struct timespec* t), (m, t))
ZUL5_FORWARD(CountLock, int, pthread_rwlock_rdlock, (pthread_rwlock_t * l), (l))
ZUL5_FORWARD(CountLock, int, pthread_rwlock_wrlock, (pthread_rwlock_t * l), (l))
ZUL5_FORWARD(CountLock, int, pthread_spin_lock, (pthread_spinlock_t * l), (l))
ZUL5_FORWARD(CountLock, int, pthread_cond_wait, (pthread_cond_t * c, pthread_mutex_t* m), (c, m))
ZUL5_FORWARD(CountLock, int, pthread_cond_timedwait,
             (pthread_cond_t * c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))
ZUL5_FORWARD(CountLock, int, sem_wait, (sem_t * s), (s))
ZUL5_FORWARD(CountLock, int, sem_timedwait, (sem_t * s, const struct timespec* t), (s, t))

ZUL5_FORWARD(CountSystemCall, ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
ZUL5_FORWARD(CountSystemCall, ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
ZUL5_FORWARD(CountSystemCall, int, close, (int fd), (fd))
ZUL5_FORWARD(CountSystemCall, FILE*, fopen, (const char* p, const char* m), (p, m))
ZUL5_FORWARD(CountSystemCall, int, fflush, (FILE * f), (f))
ZUL5_FORWARD(CountSystemCall, int, nanosleep, (const struct timespec* r, struct timespec* rem), (r, rem))
ZUL5_FORWARD(CountSystemCall, int, clock_nanosleep,
             (clockid_t c, int f, const struct timespec* r, struct timespec* rem), (c, f, r, rem))
ZUL5_FORWARD(CountSystemCall, int, usleep, (useconds_t u), (u))
ZUL5_FORWARD(CountSystemCall, int, sched_yield, (), ())
ZUL5_FORWARD(CountSystemCall, void*, mmap, (void* a, size_t n, int p, int f, int fd, off_t o), (a, n, p, f, fd, o))
ZUL5_FORWARD(CountSystemCall, int, munmap, (void* a, size_t n), (a, n))
ZUL5_FORWARD(CountSystemCall, int, mprotect, (void* a, size_t n, int p), (a, n, p))
ZUL5_FORWARD(CountSystemCall, ssize_t, getrandom, (void* b, size_t n, unsigned f), (b, n, f))

// open, openat and syscall take variable arguments; the extra ones are passed on as they came.
extern "C" int open(const char* path, int flags, ...) {
  // Counted before forwarding, so a call that fails still counts.
  CountSystemCall();
  va_list list;
  va_start(list, flags);
  // The mode is fetched as an int-sized value and forwarded whatever the flags are; the real open
  // reads it from its own variadic list.
  const auto mode = static_cast<mode_t>(va_arg(list, int));
  va_end(list);
  static const auto real = Real<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
  CountSystemCall();
  va_list list;
  va_start(list, flags);
  const auto mode = static_cast<mode_t>(va_arg(list, int));
  va_end(list);
  static const auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  return real(dir, path, flags, mode);
}

extern "C" long syscall(long number, ...) {
  CountSystemCall();
  va_list list;
  va_start(list, number);
  long a[6];
  // Six longs are fetched, the most arguments a Linux system call takes, and all six are handed
  // on; the real syscall uses as many as the number needs.
  for (long& arg : a) arg = va_arg(list, long);
  va_end(list);
  static const auto real = Real<long (*)(long, ...)>("syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

#undef ZUL5_FORWARD

namespace testsupport {

// Counts are zeroed before counting starts, so a second counter on the same thread restarts both
// counts from zero.
TBlockingCallCounter::TBlockingCallCounter() {
  tLocks = 0;
  tSystemCalls = 0;
  tCounting = true;
}

TBlockingCallCounter::~TBlockingCallCounter() { tCounting = false; }

// Reads the calling thread's variable, so calling this from another thread returns that thread's
// counts.
long TBlockingCallCounter::Locks() const { return tLocks; }
long TBlockingCallCounter::SystemCalls() const { return tSystemCalls; }

TThreadUsage ThreadUsage() {
  rusage usage{};
  // These are totals since the thread started, not since any counter was made; to measure a span,
  // take two readings and subtract.
  getrusage(RUSAGE_THREAD, &usage);
  return {usage.ru_nvcsw, usage.ru_nivcsw, usage.ru_majflt};
}

}  // namespace testsupport
