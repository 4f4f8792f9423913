// Behaviour of the plug-in's MIDI handler: filtering, key notes, sample-accurate timing,
// assigned controllers and MIDI learn.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "midi/CustomMidiHandler.h"
#include "midi/MidiTestDoubles.h"

namespace {

// Status bytes with the channel bits at zero, so OR-ing a channel 0 to 15 into the low nibble
// addresses that channel, as ChannelFilterTest does.
constexpr std::uint8_t NoteOff = 0x80;
constexpr std::uint8_t NoteOn = 0x90;
constexpr std::uint8_t Control = 0xB0;
// Key notes that MakeHandler gives every handler it builds; KeyNoteTest sets its own per case.
constexpr std::uint8_t LeftNote = 60;
constexpr std::uint8_t RightNote = 62;

// Expected key level for a velocity: Value / 127 in double, then rounded to float, e.g. 64 gives
// about 0.50394. The note tests compare with EXPECT_EQ, so the handler's level must round to
// exactly this float.
float Velocity(int Value) { return static_cast<float>(Value / 127.0); }

// Controllers with a fixed meaning, which are never learnt and never drive a parameter.
bool IsBuiltInController(int Controller) {
  // Controllers the tests expect never to be learnt and never to drive a parameter; 120 to 127 are
  // the channel mode messages of the MIDI standard. A linear search is enough for these 26
  // entries.
  static const std::vector<int> BuiltIn = {0,  1,  2,  6,  11, 32,  38,  64,  66,  67,  68,
                                           69, 96, 97, 98, 99, 100, 101, 120, 121, 122, 123,
                                           124, 125, 126, 127};
  return std::find(BuiltIn.begin(), BuiltIn.end(), Controller) != BuiltIn.end();
}

// Not derived from a gtest class, so each test class can mix it with ::testing::Test or with
// ::testing::TestWithParam<T>.
class MidiHandlerFixture {
 protected:
  // Members with initialisers are built before this body runs, so Log and Plugin already exist
  // when MakeHandler hands them to the handler.
  MidiHandlerFixture() { MakeHandler(); }

  // Builds a new handler, which reads the store's current table.
  void MakeHandler() {
    // Assigning a new handler destroys the previous one; the new store shares Log, so the handler
    // starts from whatever table Log holds at this moment. The key notes are set again so every
    // rebuilt handler listens to the same notes.
    Handler = std::make_unique<TCustomMidiHandler>(&Plugin,
                                                   std::make_unique<TMemoryAssignmentStore>(Log));
    Handler->SetKeyNoteLeft(LeftNote);
    Handler->SetKeyNoteRight(RightNote);
  }

  // Marks the log as holding a table, overwrites only the listed controllers and rebuilds the
  // handler so it loads that table. Entries are written as given, which lets tests pass values
  // such as 1000 or INT_MIN that name no parameter.
  void UseFileTable(std::initializer_list<std::pair<int, std::int32_t>> Entries) {
    Log->HasTable = true;
    for (const auto& [Controller, Parameter] : Entries) Log->Table[Controller] = Parameter;
    MakeHandler();
  }

  // Queues one message at frame 0 and handles it.
  void Send(std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) {
    // Frame 0 together with DispatchEvents(0) makes the message take effect at once, before the
    // next assertion.
    Handler->QueueEvent(0, Status, Data1, Data2, 0, 0);
    Handler->DispatchEvents(0);
  }

  // Shared with every store the fixture creates, so write counts and tables outlive handler
  // rebuilds and stay readable after the handler owns its store.
  std::shared_ptr<TStoreLog> Log = std::make_shared<TStoreLog>();
  // Declared before Handler, so it is destroyed after the handler that holds a pointer to it.
  TRecordingPlugin Plugin;
  std::unique_ptr<TCustomMidiHandler> Handler;
};

class CustomMidiHandlerTest : public MidiHandlerFixture, public ::testing::Test {};

// --- Channel filter ---

class ChannelFilterTest : public MidiHandlerFixture, public ::testing::TestWithParam<int> {};

// Setting 0 accepts every channel, and a setting of 1 to 16 accepts only channel Setting - 1 in
// the status nibble; e.g. setting 3 accepts 0x92 and 0xB2 only. The table binds controller 7 to
// parameter 1, so an accepted controller message adds exactly one parameter call.
TEST_P(ChannelFilterTest, QueuesOnlyTheSelectedChannel) {
  const int Setting = GetParam();
  UseFileTable({{7, 1}});
  Handler->SetMidiChannel(Setting);
  for (std::uint8_t Channel = 0; Channel < 16; ++Channel) {
    SCOPED_TRACE("message channel " + std::to_string(Channel));
    const bool Accepted = Setting == 0 || Channel == Setting - 1;
    // Counts taken before each pair of messages, so every channel is checked on its own growth of
    // the recordings.
    const std::size_t LevelsBefore = Plugin.LeftLevels.size();
    const std::size_t CallsBefore = Plugin.ParameterCalls.size();
    Send(static_cast<std::uint8_t>(NoteOn | Channel), LeftNote, 100);
    Send(static_cast<std::uint8_t>(Control | Channel), 7, 64);
    EXPECT_EQ(Plugin.LeftLevels.size() - LevelsBefore, Accepted ? 1u : 0u);
    EXPECT_EQ(Plugin.ParameterCalls.size() - CallsBefore, Accepted ? 1u : 0u);
  }
}

// Range's end is exclusive: settings 0 to 16.
INSTANTIATE_TEST_SUITE_P(AllSettings, ChannelFilterTest, ::testing::Range(0, 17));

// With 40 clamped to 16, channel 16 (nibble 0x0F) is heard and velocity 127 gives 1.0. With -3
// clamped to 0, every channel is heard, and the velocity-0 note on, read as a note off, drops the
// level from 1.0 to 0.
TEST_F(CustomMidiHandlerTest, ChannelSettingOutsideRangeIsClamped) {
  Handler->SetMidiChannel(40);
  Send(NoteOn | 0x0F, LeftNote, 127);
  EXPECT_EQ(Plugin.KeyLeft, 1.0f);
  Handler->SetMidiChannel(-3);
  Send(NoteOn | 0x03, LeftNote, 0);
  EXPECT_EQ(Plugin.KeyLeft, 0.0f);
}

// --- Key notes ---

struct TNoteMessage {
  std::uint8_t Status;
  std::uint8_t Note;
  std::uint8_t Data2;
};

struct TNoteCase {
  const char* Name;
  std::uint8_t KeyLeft;
  std::uint8_t KeyRight;
  // Written straight into the plugin before the messages, so the same-note cases can show that the
  // right level is left untouched.
  float InitialRight;  // level an earlier note left on the right key
  std::vector<TNoteMessage> Messages;
  float ExpectedLeft;
  float ExpectedRight;
};

// gtest prints the case's name instead of its bytes when a case fails.
void PrintTo(const TNoteCase& Case, std::ostream* Out) { *Out << Case.Name; }

class KeyNoteTest : public MidiHandlerFixture, public ::testing::TestWithParam<TNoteCase> {};

TEST_P(KeyNoteTest, SetsKeyLevels) {
  const TNoteCase& Case = GetParam();
  Handler->SetKeyNoteLeft(Case.KeyLeft);
  Handler->SetKeyNoteRight(Case.KeyRight);
  Plugin.KeyRight = Case.InitialRight;
  for (const TNoteMessage& Message : Case.Messages) Send(Message.Status, Message.Note, Message.Data2);
  EXPECT_EQ(Plugin.KeyLeft, Case.ExpectedLeft);
  EXPECT_EQ(Plugin.KeyRight, Case.ExpectedRight);
}

// Velocity 200 is expected to clamp to 1.0, and note 188 (60 + 128) to match neither key.
// NoNoteCounting shows that one note off ends two note ons. LastNoteOnWins uses channel 6 while
// the fixture never sets a channel, so the default setting hears it. With both keys on note 60,
// only the left level follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyNoteTest,
    ::testing::Values(
        TNoteCase{"Velocity127", 60, 62, 0.0f, {{NoteOn, 60, 127}}, 1.0f, 0.0f},
        TNoteCase{"Velocity64", 60, 62, 0.0f, {{NoteOn, 60, 64}}, Velocity(64), 0.0f},
        TNoteCase{"Velocity0IsNoteOff", 60, 62, 0.0f, {{NoteOn, 60, 100}, {NoteOn, 60, 0}}, 0.0f, 0.0f},
        TNoteCase{"NoteOff", 60, 62, 0.0f, {{NoteOn, 60, 100}, {NoteOff, 60, 64}}, 0.0f, 0.0f},
        TNoteCase{"NoNoteCounting", 60, 62, 0.0f,
                  {{NoteOn, 60, 100}, {NoteOn, 60, 90}, {NoteOff, 60, 0}}, 0.0f, 0.0f},
        TNoteCase{"LastNoteOnWins", 60, 62, 0.0f, {{NoteOn, 60, 100}, {NoteOn | 0x05, 60, 30}},
                  Velocity(30), 0.0f},
        TNoteCase{"RightKey", 60, 62, 0.0f, {{NoteOn, 62, 50}}, 0.0f, Velocity(50)},
        TNoteCase{"RightKeyNoteOff", 60, 62, 0.0f, {{NoteOn, 62, 50}, {NoteOff, 62, 0}}, 0.0f, 0.0f},
        TNoteCase{"SameNoteOnlyLeftFollowsOn", 60, 60, 0.25f, {{NoteOn, 60, 100}}, Velocity(100),
                  0.25f},
        TNoteCase{"SameNoteOnlyLeftFollowsOff", 60, 60, 0.25f, {{NoteOn, 60, 100}, {NoteOff, 60, 0}},
                  0.0f, 0.25f},
        TNoteCase{"OtherNoteIgnored", 60, 62, 0.0f, {{NoteOn, 61, 100}, {NoteOn, 63, 100}}, 0.0f,
                  0.0f},
        TNoteCase{"OtherNoteOffKeepsLevel", 60, 62, 0.0f, {{NoteOn, 60, 100}, {NoteOff, 61, 0}},
                  Velocity(100), 0.0f},
        TNoteCase{"PressureOnKeyNoteIgnored", 60, 62, 0.0f, {{0xA0, 60, 100}}, 0.0f, 0.0f},
        TNoteCase{"MalformedVelocityStaysInRange", 60, 62, 0.0f, {{NoteOn, 60, 200}}, 1.0f, 0.0f},
        TNoteCase{"MalformedNoteNumberMatchesNoKey", 60, 62, 0.0f, {{NoteOn, 60 + 128, 100}}, 0.0f,
                  0.0f}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// 64 / 127 = 0.503937..., within 1e-5 of the figure checked.
TEST_F(CustomMidiHandlerTest, Velocity64GivesAboutHalf) {
  Send(NoteOn, LeftNote, 64);
  EXPECT_NEAR(Plugin.KeyLeft, 0.50394, 1e-5);
}

// --- Timing: sample-accurate dispatch across blocks ---

struct THostEvent {
  // Index of the block before which Deliver queues this event; Frame is counted from that block's
  // start and may lie past its end.
  int DeliveredBeforeBlock;
  std::int32_t Frame;
  std::uint8_t Id;  // sent as the velocity of a note on on the left key note
};

struct TEffect {
  int Block;
  // Position passed to the DispatchEvents call that produced the level, i.e. the start of the
  // sub-block.
  std::int32_t Frame;  // frame before which the event was handled
  int Id;
  // Defaulted so whole vectors of effects can be compared with EXPECT_EQ.
  bool operator==(const TEffect&) const = default;
};

struct TTimingCase {
  const char* Name;
  // Frame count of each block, processed in order.
  std::vector<std::int32_t> Blocks;
  std::vector<THostEvent> Events;
  std::vector<TEffect> Expected;
  // For each block, the sub-block start positions RunBlock is expected to produce.
  std::vector<std::vector<std::int32_t>> SubBlockStarts;
};

void PrintTo(const TEffect& Effect, std::ostream* Out) {
  *Out << "{block " << Effect.Block << ", frame " << Effect.Frame << ", id " << Effect.Id << "}";
}

void PrintTo(const TTimingCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TimingTest : public MidiHandlerFixture, public ::testing::TestWithParam<TTimingCase> {
 protected:
  // Hands one delivery to the handler the way processEvents does: from the last entry to the first.
  void Deliver(int Block, const std::vector<THostEvent>& Events) {
    // Opens a new delivery before queueing; the reversed loop feeds the host's list from its last
    // entry to its first.
    Handler->BeginDelivery();
    for (auto Event = Events.rbegin(); Event != Events.rend(); ++Event)
      if (Event->DeliveredBeforeBlock == Block)
        Handler->QueueEvent(Event->Frame, NoteOn, LeftNote, Event->Id, 0, 0);
  }

  // Cuts one block into sub-blocks at event positions exactly as the audio callback does.
  std::vector<std::int32_t> RunBlock(int Block, std::int32_t Frames) {
    // DispatchEvents(Position) handles the events due at Position and returns the frame of the
    // next pending one. A return at or before Position, or past the block, means none falls later
    // in this block, so the rest of the block is one sub-block.
    std::vector<std::int32_t> Starts;
    std::int32_t Position = 0;
    while (Position < Frames) {
      const std::size_t Before = Plugin.LeftLevels.size();
      std::int32_t Length = Handler->DispatchEvents(Position) - Position;
      for (std::size_t Index = Before; Index < Plugin.LeftLevels.size(); ++Index) {
        // Turns each new left level back into the id sent as velocity: id 4 gives 4 / 127 as a
        // float, times 127 is about 4.0, rounded to 4.
        const auto Level = static_cast<double>(Plugin.LeftLevels[Index]);
        Effects.push_back({Block, Position, static_cast<int>(std::lround(Level * 127.0))});
      }
      if (Length <= 0 || Length >= Frames - Position) Length = Frames - Position;
      Starts.push_back(Position);
      Position += Length;
    }
    // Moves pending frames back by the block length; an event at 300 after a 256-frame block waits
    // at 44.
    Handler->AdvanceEvents(Frames);
    return Starts;
  }

  std::vector<TEffect> Effects;
};

// Each block gets its delivery and then its sub-blocks, in that order. Checking PendingEvents at
// the end shows no event was left behind.
TEST_P(TimingTest, EventsTakeEffectAtTheirFrame) {
  const TTimingCase& Case = GetParam();
  std::vector<std::vector<std::int32_t>> Starts;
  for (std::size_t Block = 0; Block < Case.Blocks.size(); ++Block) {
    Deliver(static_cast<int>(Block), Case.Events);
    Starts.push_back(RunBlock(static_cast<int>(Block), Case.Blocks[Block]));
  }
  EXPECT_EQ(Effects, Case.Expected);
  EXPECT_EQ(Starts, Case.SubBlockStarts);
  EXPECT_EQ(Handler->PendingEvents(), 0);
}

// 300 in a 256-frame block becomes 44 in the next one. In the short-block case it becomes 44,
// which is not reached in 32 frames, then 12 in the third block. A frame equal to the block length
// goes to frame 0 of the next block. Two events at frame 10 share one sub-block, and -5 is handled
// at 0. A carried 44 falls between a new delivery's 0 and 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimingTest,
    ::testing::Values(
        TTimingCase{"CarryOverToNextBlock",
                    {256, 64},
                    {{0, 0, 1}, {0, 10, 2}, {0, 10, 3}, {0, 300, 4}},
                    {{0, 0, 1}, {0, 10, 2}, {0, 10, 3}, {1, 44, 4}},
                    {{0, 10}, {0, 44}}},
        TTimingCase{"CarryOverThroughShortBlock",
                    {256, 32, 64},
                    {{0, 300, 1}},
                    {{2, 12, 1}},
                    {{0}, {0}, {0, 12}}},
        TTimingCase{"EventAtBlockEndGoesToNextBlock",
                    {256, 256},
                    {{0, 256, 1}},
                    {{1, 0, 1}},
                    {{0}, {0}}},
        TTimingCase{"EventsOutOfOrderAreHandledInTimeOrder",
                    {256},
                    {{0, 100, 1}, {0, 10, 2}},
                    {{0, 10, 2}, {0, 100, 1}},
                    {{0, 10, 100}}},
        TTimingCase{"NegativeFrameHandledAtOnce",
                    {64},
                    {{0, -5, 1}, {0, 3, 2}},
                    {{0, 0, 1}, {0, 3, 2}},
                    {{0, 3}}},
        TTimingCase{"NewDeliveryMergesWithACarriedEvent",
                    {256, 256},
                    {{0, 300, 1}, {1, 0, 2}, {1, 100, 3}},
                    {{1, 0, 2}, {1, 44, 1}, {1, 100, 3}},
                    {{0}, {0, 44, 100}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A host that delivers twice before one block: every event in time order, and at the same frame
// the earlier delivery first, each delivery in the host's order.
TEST_F(CustomMidiHandlerTest, TwoDeliveriesBeforeOneBlockAreHandledInTimeOrder) {
  // Like TimingTest::Deliver without the block filter: each call is a separate delivery fed in
  // reverse.
  auto deliver = [&](const std::vector<std::pair<std::int32_t, std::uint8_t>>& Events) {
    Handler->BeginDelivery();
    for (auto Event = Events.rbegin(); Event != Events.rend(); ++Event)
      Handler->QueueEvent(Event->first, NoteOn, LeftNote, Event->second, 0, 0);
  };
  // Frame 50 holds ids 1 and 5 from the first delivery and 4 from the second, so the expected
  // order is 3, 1, 5, 4, 2.
  deliver({{50, 1}, {200, 2}, {50, 5}});
  deliver({{10, 3}, {50, 4}});
  // Nothing is due at 0, so the call returns 10. The returns then chain 10 → 50 → 200, and 0 once
  // the queue is empty.
  EXPECT_EQ(Handler->DispatchEvents(0), 10);
  EXPECT_EQ(Handler->DispatchEvents(10), 50);
  EXPECT_EQ(Handler->DispatchEvents(50), 200);
  EXPECT_EQ(Handler->DispatchEvents(200), 0);
  EXPECT_EQ(Plugin.LeftLevels,
            (std::vector<float>{Velocity(3), Velocity(1), Velocity(5), Velocity(4), Velocity(2)}));
}

TEST_F(CustomMidiHandlerTest, FarOffEventsDoNotWrapAround) {
  // Three advances of 1000 take this frame to INT_MIN + 10 - 3000, below the int32 range in exact
  // arithmetic. The test expects it to stay in the past and be handled at once, rather than wrap
  // to a far-future frame.
  Handler->QueueEvent(INT_MIN + 10, NoteOn, LeftNote, 1, 0, 0);
  Handler->QueueEvent(INT_MAX, NoteOn, LeftNote, 2, 0, 0);
  for (int Block = 0; Block < 3; ++Block) Handler->AdvanceEvents(1000);
  // INT_MAX - 3000 is the other event after the same three advances, still far ahead.
  EXPECT_EQ(Handler->DispatchEvents(0), INT_MAX - 3000);  // the far past at once, the far future waits
  Handler->DispatchEvents(INT_MAX - 3000);
  EXPECT_EQ(Plugin.LeftLevels, (std::vector<float>{Velocity(1), Velocity(2)}));
}

TEST_F(CustomMidiHandlerTest, ClearEventsDiscardsPendingEvents) {
  Handler->QueueEvent(5, NoteOn, LeftNote, 100, 0, 0);
  Handler->QueueEvent(0, NoteOn, LeftNote, 100, 0, 0);
  Handler->ClearEvents();
  // With nothing pending, DispatchEvents returns 0 and handles nothing.
  EXPECT_EQ(Handler->DispatchEvents(1000), 0);
  EXPECT_TRUE(Plugin.LeftLevels.empty());
}

// --- Queue capacity ---

TEST_F(CustomMidiHandlerTest, FullQueueDropsNewEventsAndKeepsPendingOnes) {
  constexpr int Extra = 100;
  const int Total = TMidiHandler::EventCapacity + Extra;
  // Ids run 1 to 127 and repeat, never 0, so no note on reads as a note off.
  auto IdOf = [](int Index) { return static_cast<std::uint8_t>(Index % 127 + 1); };
  for (int Index = 0; Index < Total; ++Index)
    Handler->QueueEvent(0, NoteOn, LeftNote, IdOf(Index), 0, 0);
  // Only the first EventCapacity events are kept; the last Extra of them are counted as dropped.
  EXPECT_EQ(Handler->PendingEvents(), TMidiHandler::EventCapacity);
  EXPECT_EQ(Handler->DroppedEvents(), static_cast<std::uint64_t>(Extra));

  Handler->DispatchEvents(0);
  // Every accepted event is handled once, newest first; none was overwritten by a dropped one.
  ASSERT_EQ(Plugin.LeftLevels.size(), static_cast<std::size_t>(TMidiHandler::EventCapacity));
  // All events are at frame 0 and in one delivery, so they are expected back newest first: entry 0
  // carries the id of the last accepted event.
  for (int Handled = 0; Handled < TMidiHandler::EventCapacity; ++Handled)
    ASSERT_EQ(Plugin.LeftLevels[Handled], Velocity(IdOf(TMidiHandler::EventCapacity - 1 - Handled)))
        << "handled event " << Handled;

  // Dispatching emptied the queue, so a new event is accepted again.
  Handler->QueueEvent(0, NoteOff, LeftNote, 0, 0, 0);
  EXPECT_EQ(Handler->PendingEvents(), 1);
  Handler->DispatchEvents(0);
  EXPECT_EQ(Plugin.KeyLeft, 0.0f);
}

// --- Assigned controllers ---

struct TControllerValueCase {
  std::uint8_t Value;
  float Expected;
};

class AssignedControllerTest : public MidiHandlerFixture,
                               public ::testing::TestWithParam<TControllerValueCase> {};

TEST_P(AssignedControllerTest, SetsParameterFromValue) {
  UseFileTable({{7, 1}});
  Send(Control, 7, GetParam().Value);
  ASSERT_EQ(Plugin.ParameterCalls.size(), 1u);
  EXPECT_EQ(Plugin.ParameterCalls[0].Index, 1);
  EXPECT_EQ(Plugin.ParameterCalls[0].Value, GetParam().Expected);
}

// Values are expected as Value / 128, except that 127 and above give 1.0: 1 → 0.0078125, 64 → 0.5,
// 126 → 0.984375, 200 → 1.0.
INSTANTIATE_TEST_SUITE_P(Values, AssignedControllerTest,
                         ::testing::Values(TControllerValueCase{0, 0.0f},
                                           TControllerValueCase{1, 0.0078125f},
                                           TControllerValueCase{64, 0.5f},
                                           TControllerValueCase{126, 0.984375f},
                                           TControllerValueCase{127, 1.0f},
                                           TControllerValueCase{200, 1.0f}));

TEST_F(CustomMidiHandlerTest, TableEntriesThatNameNoParameterAreIgnored) {
  // Parameter 19, 1000, -5 and INT_MIN are all rejected, so 19 must not name a parameter here.
  // Controller 11 is bound to a valid parameter but is never sent.
  UseFileTable({{7, 19}, {8, 1000}, {9, -5}, {10, INT_MIN}, {11, 3}});
  for (std::uint8_t Controller = 7; Controller <= 10; ++Controller) Send(Control, Controller, 100);
  EXPECT_TRUE(Plugin.ParameterCalls.empty());

  // Such an entry counts as unassigned, so learning may bind the controller.
  Handler->SetLearnState(TMidiHandler::LearnOn);
  Handler->SetLearnTarget(2);
  Send(Control, 7, 64);
  EXPECT_EQ(Handler->Assignment(7), 2);
  ASSERT_EQ(Plugin.ParameterCalls.size(), 1u);
  EXPECT_EQ(Plugin.ParameterCalls[0].Index, 2);
}

// Data bytes above 127 are expected to be dropped before lookup and learning: no call, no write,
// and the learn target kept. Assignment answers -1 for indices outside 0 to 127.
TEST_F(CustomMidiHandlerTest, ControllerNumbersAbove127AreIgnored) {
  UseFileTable({{7, 1}});
  Handler->SetLearnState(TMidiHandler::LearnOn);
  Handler->SetLearnTarget(2);
  for (int Controller : {128, 128 + 7, 200, 255}) Send(Control, static_cast<std::uint8_t>(Controller), 64);
  EXPECT_TRUE(Plugin.ParameterCalls.empty());
  EXPECT_EQ(Log->Writes, 0);
  EXPECT_EQ(Handler->LearnTarget(), 2);
  EXPECT_EQ(Handler->Assignment(128), -1);
  EXPECT_EQ(Handler->Assignment(-1), -1);
}

// Messages other than notes and controllers do nothing, program change included.
void PrintTo(const TNoteMessage& Message, std::ostream* Out) {
  *Out << "status " << int{Message.Status} << ", data " << int{Message.Note} << " " << int{Message.Data2};
}

class IgnoredMessageTest : public MidiHandlerFixture,
                           public ::testing::TestWithParam<TNoteMessage> {};

TEST_P(IgnoredMessageTest, HasNoEffect) {
  // Controller 60 (the left key note) is bound to 1, 0 to 2 and 3 to 4. A handler that took the
  // data byte of a pressure, pitch bend or program change for a controller number would move a
  // parameter; it would also use up learn target 5.
  UseFileTable({{LeftNote, 1}, {0, 2}, {3, 4}});
  Handler->SetLearnState(TMidiHandler::LearnOn);
  Handler->SetLearnTarget(5);
  Send(GetParam().Status, GetParam().Note, GetParam().Data2);
  EXPECT_TRUE(Plugin.ParameterCalls.empty());
  EXPECT_TRUE(Plugin.ProgramCalls.empty());
  EXPECT_EQ(Plugin.DisplayUpdates, 0);
  EXPECT_TRUE(Plugin.LeftLevels.empty());
  EXPECT_EQ(Plugin.KeyRight, 0.0f);
  EXPECT_EQ(Log->Writes, 0);
  EXPECT_EQ(Handler->LearnTarget(), 5);
}

INSTANTIATE_TEST_SUITE_P(Messages, IgnoredMessageTest,
                         ::testing::Values(TNoteMessage{0xC0, 3, 0},       // program change
                                           TNoteMessage{0xC0, 0, 0},
                                           TNoteMessage{0xA0, LeftNote, 100},  // poly pressure
                                           TNoteMessage{0xD0, 3, 0},       // channel pressure
                                           TNoteMessage{0xE0, 0, 64},      // pitch bend
                                           TNoteMessage{0xF8, 0, 0},       // clock
                                           TNoteMessage{0xF0, 3, 3},
                                           TNoteMessage{0x00, LeftNote, 100}));

// --- Controllers with a fixed meaning ---

TEST_F(CustomMidiHandlerTest, OnlyAssignableControllersAreLearnt) {
  // The target is set again before every controller because a successful learn clears it.
  // ExpectedWrites grows by one per learnable controller, since each binding saves the table once.
  Handler->SetLearnState(TMidiHandler::LearnOn);
  int ExpectedWrites = 0;
  for (int Controller = 0; Controller < 128; ++Controller) {
    SCOPED_TRACE("controller " + std::to_string(Controller));
    Handler->SetLearnTarget(4);
    Plugin.ParameterCalls.clear();
    Send(Control, static_cast<std::uint8_t>(Controller), 64);
    if (IsBuiltInController(Controller)) {
      EXPECT_EQ(Handler->Assignment(Controller), -1);
      EXPECT_EQ(Handler->LearnTarget(), 4);
      EXPECT_TRUE(Plugin.ParameterCalls.empty());
    } else {
      ++ExpectedWrites;
      EXPECT_EQ(Handler->Assignment(Controller), 4);
      EXPECT_EQ(Handler->LearnTarget(), -1);
      ASSERT_EQ(Plugin.ParameterCalls.size(), 1u);
      EXPECT_EQ(Plugin.ParameterCalls[0].Index, 4);
    }
    EXPECT_EQ(Log->Writes, ExpectedWrites);
  }
}

// A table from a file is used without validation, so it may bind built-in controllers too.
TEST_F(CustomMidiHandlerTest, BuiltInControllersNeverDriveAParameter) {
  // Every controller is bound to 5. In all three learn states, built-in controllers at values 0,
  // 64 and 127 must move nothing and write nothing, and unlearning must not remove their binding
  // either.
  Log->HasTable = true;
  Log->Table.fill(5);
  MakeHandler();
  for (std::int32_t State : {TMidiHandler::LearnOff, TMidiHandler::LearnOn, TMidiHandler::UnlearnOn}) {
    Handler->SetLearnState(State);
    for (int Controller = 0; Controller < 128; ++Controller) {
      if (!IsBuiltInController(Controller)) continue;
      SCOPED_TRACE("state " + std::to_string(State) + ", controller " + std::to_string(Controller));
      Handler->SetLearnTarget(3);
      for (std::uint8_t Value : {std::uint8_t{0}, std::uint8_t{64}, std::uint8_t{127}})
        Send(Control, static_cast<std::uint8_t>(Controller), Value);
      EXPECT_EQ(Handler->Assignment(Controller), 5);
    }
  }
  EXPECT_TRUE(Plugin.ParameterCalls.empty());
  EXPECT_EQ(Log->Writes, 0);
  // The key level stays 0, so none of these controllers changed the left key either.
  EXPECT_EQ(Plugin.KeyLeft, 0.0f);
}

// --- MIDI learn ---

TEST_F(CustomMidiHandlerTest, LearningBindsTargetAndMovesParameter) {
  // 100 / 128 = 0.78125. After binding, learning stays on and the target is cleared.
  Handler->SetLearnState(TMidiHandler::LearnOn);
  Handler->SetLearnTarget(1);
  Send(Control, 7, 100);
  EXPECT_EQ(Handler->Assignment(7), 1);
  EXPECT_EQ(Log->Writes, 1);
  EXPECT_EQ(Log->LastWritten[7], 1);
  ASSERT_EQ(Plugin.ParameterCalls.size(), 1u);
  EXPECT_EQ(Plugin.ParameterCalls[0].Index, 1);
  EXPECT_EQ(Plugin.ParameterCalls[0].Value, 0.78125f);
  EXPECT_EQ(Handler->LearnState(), TMidiHandler::LearnOn);
  EXPECT_EQ(Handler->LearnTarget(), -1);

  // Learning stays on: the next control and controller form the next pair.
  Handler->SetLearnTarget(3);
  // LastWritten holds the whole table as last saved, so controller 7 still shows 1 after the
  // second write.
  Send(Control, 9, 0);
  EXPECT_EQ(Handler->Assignment(9), 3);
  EXPECT_EQ(Handler->Assignment(7), 1);
  EXPECT_EQ(Log->Writes, 2);
  EXPECT_EQ(Log->LastWritten[7], 1);
  EXPECT_EQ(Log->LastWritten[9], 3);
}

TEST_F(CustomMidiHandlerTest, LearningWithoutTargetLearnsNothing) {
  UseFileTable({{8, 2}});
  Handler->SetLearnTarget(1);
  Handler->SetLearnState(TMidiHandler::LearnOn);  // switching learning on clears the target
  Send(Control, 7, 100);
  Send(Control, 8, 64);
  EXPECT_EQ(Handler->Assignment(7), -1);
  EXPECT_EQ(Log->Writes, 0);
  // A bound controller still drives its parameter.
  ASSERT_EQ(Plugin.ParameterCalls.size(), 1u);
  EXPECT_EQ(Plugin.ParameterCalls[0].Index, 2);
  // 64 / 128 = 0.5 for controller 8, bound to 2 from the file.
  EXPECT_EQ(Plugin.ParameterCalls[0].Value, 0.5f);
}

// A bound controller keeps its binding and moves its own parameter, while target 1 waits for the
// next unbound controller.
TEST_F(CustomMidiHandlerTest, BoundControllerIsNotRebound) {
  UseFileTable({{7, 2}});
  Handler->SetLearnState(TMidiHandler::LearnOn);
  Handler->SetLearnTarget(1);
  Send(Control, 7, 100);
  EXPECT_EQ(Handler->Assignment(7), 2);
  EXPECT_EQ(Handler->LearnTarget(), 1);
  EXPECT_EQ(Log->Writes, 0);
  ASSERT_EQ(Plugin.ParameterCalls.size(), 1u);
  EXPECT_EQ(Plugin.ParameterCalls[0].Index, 2);

  // The target waits for an unbound controller.
  Send(Control, 8, 64);
  EXPECT_EQ(Handler->Assignment(8), 1);
  EXPECT_EQ(Handler->LearnTarget(), -1);
  EXPECT_EQ(Log->Writes, 1);
  ASSERT_EQ(Plugin.ParameterCalls.size(), 2u);
  EXPECT_EQ(Plugin.ParameterCalls[1].Index, 1);
}

TEST_F(CustomMidiHandlerTest, UnlearningRemovesBindingWithoutMovingParameter) {
  UseFileTable({{7, 2}, {9, 4}});
  // Unlearning clears the binding and saves once. It sends no parameter value, and a second
  // unlearn of an unbound controller writes nothing.
  Handler->SetLearnState(TMidiHandler::UnlearnOn);
  Send(Control, 7, 100);
  EXPECT_EQ(Handler->Assignment(7), -1);
  EXPECT_EQ(Log->Writes, 1);
  EXPECT_EQ(Log->LastWritten[7], -1);
  EXPECT_EQ(Log->LastWritten[9], 4);
  EXPECT_TRUE(Plugin.ParameterCalls.empty());

  // Unbound controllers are not affected and nothing more is written.
  Send(Control, 7, 100);
  Send(Control, 8, 100);
  EXPECT_EQ(Log->Writes, 1);
  EXPECT_EQ(Handler->Assignment(9), 4);
  EXPECT_EQ(Handler->LearnState(), TMidiHandler::UnlearnOn);
}

// Turning learning off drops the target, so the unbound controller 8 stays unbound.
TEST_F(CustomMidiHandlerTest, SwitchingLearnOnAndOffChangesNothing) {
  UseFileTable({{7, 2}});
  Handler->SetLearnState(TMidiHandler::LearnOn);
  Handler->SetLearnTarget(1);
  Handler->SetLearnState(TMidiHandler::LearnOff);
  Send(Control, 8, 100);
  EXPECT_EQ(Handler->LearnTarget(), -1);
  EXPECT_EQ(Handler->Assignment(8), -1);
  EXPECT_EQ(Handler->Assignment(7), 2);
  EXPECT_EQ(Log->Writes, 0);
}

TEST_F(CustomMidiHandlerTest, ResetReloadsTableAfterDeletingCustomAssignments) {
  // TableAfterDelete is the table the store offers once the custom assignments are deleted.
  // ResetAssignments is expected to delete once, load that table, turn learning off and clear the
  // target set before it.
  Log->TableAfterDelete[9] = 3;  // the factory table
  Handler->SetLearnState(TMidiHandler::LearnOn);
  Handler->SetLearnTarget(1);
  Send(Control, 7, 100);
  ASSERT_EQ(Handler->Assignment(7), 1);
  Handler->SetLearnTarget(2);

  Handler->ResetAssignments();
  EXPECT_EQ(Log->Deletes, 1);
  EXPECT_EQ(Handler->Assignment(7), -1);
  EXPECT_EQ(Handler->Assignment(9), 3);
  EXPECT_EQ(Handler->LearnState(), TMidiHandler::LearnOff);
  EXPECT_EQ(Handler->LearnTarget(), -1);
}

// Built with no store: every controller starts unbound, learning works in memory only, and a reset
// clears what was learnt.
TEST(MidiHandlerWithoutStoreTest, StartsUnassignedAndLearnsInMemory) {
  TRecordingPlugin Plugin;
  TCustomMidiHandler Handler(&Plugin);
  for (int Controller = 0; Controller < 128; ++Controller) EXPECT_EQ(Handler.Assignment(Controller), -1);
  EXPECT_EQ(Handler.LearnState(), TMidiHandler::LearnOff);
  EXPECT_EQ(Handler.LearnTarget(), -1);

  Handler.SetLearnState(TMidiHandler::LearnOn);
  Handler.SetLearnTarget(6);
  Handler.QueueEvent(0, Control, 20, 127, 0, 0);
  Handler.DispatchEvents(0);
  EXPECT_EQ(Handler.Assignment(20), 6);
  ASSERT_EQ(Plugin.ParameterCalls.size(), 1u);
  EXPECT_EQ(Plugin.ParameterCalls[0].Value, 1.0f);

  Handler.ResetAssignments();
  EXPECT_EQ(Handler.Assignment(20), -1);
}

}  // namespace
