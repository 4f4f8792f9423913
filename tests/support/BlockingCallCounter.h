// Counts, per thread, the calls that can make a thread wait or enter the kernel: the pthread
// lock, condition and semaphore functions, syscall(), and the C library's wrappers of the
// system calls a plug-in might make (file and stream I/O, sleeping and yielding, mapping
// memory, random bytes). Linking the zul5_blocking_call_counter object library into a test
// executable (with its symbols exported) replaces these functions with counting versions that
// forward to the C library's; code in the executable and libraries it loads bind to them.
//
// What this cannot see: system calls the C library makes internally without going through an
// exported wrapper (for example inside malloc), and inline system call instructions. The
// thread's voluntary context switches (ThreadUsage) cover any wait in the kernel, whichever way
// it was entered, including a page fault that reads a page back in.
#pragma once

namespace testsupport {

// Counts the calling thread's lock and system calls while it lives.
class TBlockingCallCounter {
 public:
  TBlockingCallCounter();
  ~TBlockingCallCounter();
  TBlockingCallCounter(const TBlockingCallCounter&) = delete;
  TBlockingCallCounter& operator=(const TBlockingCallCounter&) = delete;
  long Locks() const;
  long SystemCalls() const;
};

// The calling thread's counts so far, from the kernel.
struct TThreadUsage {
  long VoluntarySwitches;    // times it blocked in the kernel
  long InvoluntarySwitches;  // times it was pre-empted
  long MajorFaults;          // page faults that had to read a page in (the thread waits for it)
};
TThreadUsage ThreadUsage();

}  // namespace testsupport
