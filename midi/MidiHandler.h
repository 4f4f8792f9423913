// Generic MIDI handler: a sample-accurate event queue with a channel and key-range filter,
// the controller logic with its assignment table, and MIDI learn.
//
// Threads: QueueEvent, DispatchEvents, AdvanceEvents and everything they call run on the host's
// audio thread and never allocate, lock or wait. The editor panel writes the learn state and
// target and calls ResetAssignments from the user-interface thread; those fields and every
// table entry are relaxed atomics, so each read or write is a whole 32-bit value.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "model/Parameters.h"

// Reads and saves the controller assignment table.
class TAssignmentStore {
 public:
  virtual ~TAssignmentStore() = default;
  // Fills all 128 entries (-1 = unassigned).
  virtual bool ReadAssignments(std::int32_t (&Table)[128]) = 0;
  // Called on the audio thread after learn/unlearn; must not block.
  virtual void WriteAssignments(const std::int32_t (&Table)[128]) = 0;
  // Asks the user, deletes the custom file.
  virtual void DeleteCustomAssignments() = 0;
  // User-interface thread: writes out what WriteAssignments handed over; false when that failed.
  virtual bool FlushPendingWrites() { return true; }
};

// One pending event, the bytes of a VST MIDI event.
struct TQueuedMidiEvent {
  std::int32_t Frame;  // sample frame, relative to the current block, at which it takes effect
  std::uint8_t Status;
  std::uint8_t Data1;
  std::uint8_t Data2;
  std::uint8_t Data3;
  std::uint8_t Detune;  // kept with the event, not used
  std::uint32_t Delivery = 0;  // which of the host's deliveries brought it
};

class TMidiHandler {
 public:
  static constexpr int ControllerCount = 128;
  // The parameters a controller can drive, 0..ParameterCount-1; table entries outside that
  // range count as unassigned.
  static constexpr std::int32_t ParameterCount = kNumParams;
  // Pending events the queue holds; events queued beyond this are dropped.
  static constexpr std::int32_t EventCapacity = 4096;

  enum : std::int32_t { LearnOff = 0, LearnOn = 1, UnlearnOn = 2 };

  // Takes ownership of Store (nullptr: every controller unassigned, nothing saved) and loads
  // the assignment table from it.
  explicit TMidiHandler(std::unique_ptr<TAssignmentStore> Store);
  virtual ~TMidiHandler();

  TMidiHandler(const TMidiHandler&) = delete;
  TMidiHandler& operator=(const TMidiHandler&) = delete;

  // --- Event queue (audio thread) ---

  // A new delivery of the host's events begins; its events are handled after the events of
  // earlier deliveries that are due at the same frame.
  void BeginDelivery() { ++FDelivery; }
  // Filters one event by channel and key range and queues it in time order. The plug-in walks
  // the host's event list from last to first, so of the events of one delivery due at the same
  // frame the host's first is handled first.
  virtual void QueueEvent(std::int32_t Frame, std::uint8_t Status, std::uint8_t Data1,
                          std::uint8_t Data2, std::uint8_t Data3, std::uint8_t Detune);
  // Handles the top event while it is due at Frame; answers the frame of the event now on top,
  // or 0 when the queue is empty. The queue is in time order, so every due event is handled.
  virtual std::int32_t DispatchEvents(std::int32_t Frame);
  // Moves every queued event back by the length of the block just processed.
  virtual void AdvanceEvents(std::int32_t SampleFrames);
  // Discards every queued event.
  void ClearEvents();

  std::int32_t PendingEvents() const { return FTop + 1; }
  // Events refused because the queue was full, since construction.
  std::uint64_t DroppedEvents() const { return FDroppedEvents.load(std::memory_order_relaxed); }

  // --- Filter settings ---

  // 0 = every channel, 1..16 = only that channel; values outside 0..16 are clamped.
  void SetMidiChannel(std::int32_t Channel);
  std::int32_t MidiChannel() const { return FMidiChannel.load(std::memory_order_relaxed); }

  // --- MIDI learn (any thread) ---

  // Clears the learn target and sets the state (0 off, 1 learn, 2 unlearn).
  void SetLearnState(std::int32_t State);
  void SetLearnTarget(std::int32_t Target);
  std::int32_t LearnState() const { return FLearnState.load(std::memory_order_relaxed); }
  std::int32_t LearnTarget() const { return FLearnTarget.load(std::memory_order_relaxed); }
  // Parameter index that Controller drives as stored in the table, -1 for a controller number
  // outside 0..127.
  std::int32_t Assignment(int Controller) const;

  // Fills the table from the store (all -1 without one); learn state 0, no target.
  virtual void LoadAssignments();
  // User-interface thread: saves learnt assignments that the audio thread handed over.
  bool FlushAssignmentWrites() { return FLearnFile ? FLearnFile->FlushPendingWrites() : true; }
  // Deletes the custom assignments (the store asks the user first), then reloads.
  virtual void ResetAssignments();

  // Controller handling, learning and unlearning. Controller numbers outside 0..127 are ignored.
  virtual void ControlChange(std::int32_t Controller, std::int32_t Value);

  static bool IsAssignableController(std::int32_t Controller);

 protected:
  // Acts on one event that has become due; the generic version passes pressure, controller,
  // program change and pitch bend messages to their hooks (notes have no handler here).
  virtual void HandleEvent(const TQueuedMidiEvent& Event);

  // Hooks, empty here.
  virtual void Aftertouch(std::int32_t Value);
  virtual void PitchBend(std::int32_t Data1, std::int32_t Data2);
  virtual void ModWheel(std::int32_t Value);
  virtual void Breath(std::int32_t Value);
  virtual void Expression(std::int32_t Value);
  virtual void SoftPedal(std::int32_t Value);
  // Called for a controller message of a controller bound to a parameter.
  virtual void AssignedControl(std::int32_t Controller, std::int32_t Value);
  virtual void ProgramChange(std::int32_t Program);

  static bool IsParameterIndex(std::int32_t Index) { return Index >= 0 && Index < ParameterCount; }

  std::atomic<std::int32_t> FLearnState{LearnOff};
  std::atomic<std::int32_t> FLearnTarget{-1};
  std::int32_t FLowKey = 0;    // lowest note number that is queued
  std::int32_t FHighKey = 127;  // highest note number that is queued
  std::atomic<std::int32_t> FMidiChannel{0};

  // The queue is a stack in preallocated storage, sorted so that FEvents[FTop] is the next event
  // due: by frame, then by delivery, then by the host's order within a delivery.
  std::unique_ptr<TQueuedMidiEvent[]> FEvents;
  std::int32_t FTop = -1;
  std::uint32_t FDelivery = 0;
  std::atomic<std::uint64_t> FDroppedEvents{0};

  std::atomic<std::int32_t> FAssignments[ControllerCount];
  std::unique_ptr<TAssignmentStore> FLearnFile;

 private:
  void LearnController(std::int32_t Controller, std::int32_t Current);
  void UnlearnController(std::int32_t Controller);
  void SaveAssignments();
};
