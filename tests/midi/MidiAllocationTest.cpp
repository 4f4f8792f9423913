// The event path runs on the host's audio thread and must not allocate. This executable replaces
// the global operator new (and, outside sanitizer builds, malloc) with counting versions; counting
// is switched on per thread only around the code under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "midi/CustomMidiHandler.h"
#include "midi/MidiTestDoubles.h"

namespace {

thread_local bool CountingOn = false;
thread_local long Allocations = 0;

void CountAllocation() {
  if (CountingOn) ++Allocations;
}

class TAllocationCounter {
 public:
  TAllocationCounter() {
    Allocations = 0;
    CountingOn = true;
  }
  ~TAllocationCounter() { CountingOn = false; }
  long Count() const { return Allocations; }
};

}  // namespace

void* operator new(std::size_t Size) {
  CountAllocation();
  if (void* Block = std::malloc(Size == 0 ? 1 : Size)) return Block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, std::size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, std::size_t) noexcept { std::free(Block); }

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define ZUL5_COUNT_MALLOC 1
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t Size) {
  CountAllocation();
  return __libc_malloc(Size);
}
void* calloc(std::size_t Count, std::size_t Size) {
  CountAllocation();
  return __libc_calloc(Count, Size);
}
void* realloc(void* Block, std::size_t Size) {
  CountAllocation();
  return __libc_realloc(Block, Size);
}
}
#endif

namespace {

constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t Control = 0xB0;

TEST(MidiAllocationTest, CounterSeesAllocations) {
  TAllocationCounter Counter;
  auto Probe = std::make_unique<int>(1);
  EXPECT_GE(Counter.Count(), 1);
#ifdef ZUL5_COUNT_MALLOC
  void* Raw = std::malloc(16);
  EXPECT_GE(Counter.Count(), 2);
  std::free(Raw);
#endif
}

TEST(MidiAllocationTest, EventPathDoesNotAllocate) {
  auto Log = std::make_shared<TStoreLog>();
  Log->HasTable = true;
  Log->Table[7] = 1;
  TRecordingPlugin Plugin;
  TCustomMidiHandler Handler(&Plugin, std::make_unique<TMemoryAssignmentStore>(Log));
  Handler.SetKeyNoteLeft(60);
  Handler.SetKeyNoteRight(62);

  TAllocationCounter Counter;
  // A block of notes and controllers spread over several host blocks.
  for (int Event = 0; Event < 200; ++Event) {
    const std::uint8_t Status = Event % 3 == 0 ? Control : NoteOn;
    const std::uint8_t Data1 = static_cast<std::uint8_t>(Status == Control ? 7 : 60 + Event % 4);
    Handler.QueueEvent(Event * 7, Status, Data1, static_cast<std::uint8_t>(Event % 128), 0, 0);
  }
  for (int Block = 0; Block < 4; ++Block) {
    std::int32_t Position = 0;
    while (Position < 512) {
      std::int32_t Length = Handler.DispatchEvents(Position) - Position;
      if (Length <= 0 || Length >= 512 - Position) Length = 512 - Position;
      Position += Length;
    }
    Handler.AdvanceEvents(512);
  }
  // Learning and unlearning save the table through the store.
  Handler.SetLearnState(TMidiHandler::LearnOn);
  Handler.SetLearnTarget(3);
  Handler.ControlChange(20, 64);
  Handler.SetLearnState(TMidiHandler::UnlearnOn);
  Handler.ControlChange(20, 64);
  // Overflowing the queue drops events without growing it.
  for (int Event = 0; Event < TMidiHandler::EventCapacity + 10; ++Event)
    Handler.QueueEvent(0, NoteOn, 60, 100, 0, 0);
  Handler.DispatchEvents(0);

  EXPECT_EQ(Counter.Count(), 0);
  EXPECT_EQ(Log->Writes, 2);
  EXPECT_EQ(Handler.DroppedEvents(), 10u);
  EXPECT_FALSE(Plugin.ParameterCalls.empty());
  EXPECT_FALSE(Plugin.LeftLevels.empty());
}

}  // namespace
