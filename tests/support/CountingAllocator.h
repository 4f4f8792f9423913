// Counts heap allocations of the calling thread. Linking the counting_allocator object library
// into a test executable replaces the global operator new and delete and, outside sanitizer
// builds, malloc, calloc and realloc; libraries the test loads with dlopen bind to them too.
#pragma once

namespace testsupport {

// Counts the allocations of the calling thread while it lives.
class TAllocationCounter {
 public:
  TAllocationCounter();
  ~TAllocationCounter();
  TAllocationCounter(const TAllocationCounter&) = delete;
  TAllocationCounter& operator=(const TAllocationCounter&) = delete;
  long Count() const;
};

// True when malloc, calloc and realloc are counted as well (not under the sanitizers).
bool CountsMalloc();

}  // namespace testsupport
