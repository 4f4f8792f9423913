/*
 * Replaces the global operator new and delete and, on glibc outside the address and thread
 * sanitizers, malloc, calloc and realloc, with versions that count into a thread-local total while
 * a TAllocationCounter lives on the calling thread. Each new form allocates with malloc or
 * aligned_alloc, so every delete form releases with free. CountsMalloc reports which of the two
 * builds was compiled.
 */
#include "CountingAllocator.h"

#include <stdlib.h>

#include <cstdlib>
#include <new>

namespace {

thread_local bool tCounting = false;
thread_local long tAllocations = 0;

void CountAllocation() {
  if (tCounting) ++tAllocations;
}

void* CountedAlloc(std::size_t size) {
  CountAllocation();
  // Zero is raised to one because operator new must return a distinct non-null pointer, and
  // malloc(0) may return null, which would throw here.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* CountedAlignedAlloc(std::size_t size, std::align_val_t alignment) {
  CountAllocation();
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment; for 100 bytes at 64 this gives
  // (100 + 63) / 64 * 64 = 128, and a zero size becomes one alignment unit.
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* block = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  CountAllocation();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  CountAllocation();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment) { return CountedAlignedAlloc(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return CountedAlignedAlloc(size, alignment); }
// Sizes and alignments are ignored because free releases blocks from both malloc and
// aligned_alloc.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

// The sanitizers bring their own allocator; interposing malloc beneath them is not possible.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ZUL5_COUNT_MALLOC 1
extern "C" {
// glibc's internal entry points; the replacements call these rather than malloc so they do not
// call themselves.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) {
  CountAllocation();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  CountAllocation();
  return __libc_calloc(count, size);
}
// Each call counts, including ones that shrink a block.
void* realloc(void* block, std::size_t size) {
  CountAllocation();
  return __libc_realloc(block, size);
}
}
#endif

namespace testsupport {

TAllocationCounter::TAllocationCounter() {
  tAllocations = 0;
  tCounting = true;
}

TAllocationCounter::~TAllocationCounter() { tCounting = false; }

long TAllocationCounter::Count() const { return tAllocations; }

bool CountsMalloc() {
#if defined(ZUL5_COUNT_MALLOC)
  return true;
#else
  return false;
#endif
}

}  // namespace testsupport
