// The event path runs on the host's audio thread and must not allocate. This executable replaces
// the global operator new (and, outside sanitizer builds, malloc) with counting versions; counting
// is switched on per thread only around the code under test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "midi/CustomMidiHandler.h"
#include "midi/MidiTestDoubles.h"
#include "support/CountingAllocator.h"

using testsupport::TAllocationCounter;

namespace {

constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t Control = 0xB0;

TEST(MidiAllocationTest, CounterSeesAllocations) {
  TAllocationCounter Counter;
  auto Probe = std::make_unique<int>(1);
  EXPECT_GE(Counter.Count(), 1);
  if (testsupport::CountsMalloc()) {
    void* volatile Raw = std::malloc(16);  // volatile: the pair must not be optimised away
    EXPECT_GE(Counter.Count(), 2);
    std::free(Raw);
  }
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
