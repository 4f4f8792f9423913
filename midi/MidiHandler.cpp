#include "midi/MidiHandler.h"

#include <algorithm>
#include <limits>

#include "midi/MidiStatus.h"

namespace {

using namespace midi_status;

constexpr std::int32_t MaxChannel = 16;
constexpr std::int32_t MaxDataValue = 127;

constexpr auto Relaxed = std::memory_order_relaxed;

// Whether a queued event is handled before one that arrives now: an earlier frame, or the same
// frame from an earlier delivery. Within a delivery the plug-in queues the host's last event
// first, so an arriving event of the same delivery and frame comes before the queued ones.
bool HandledBefore(const TQueuedMidiEvent& Queued, const TQueuedMidiEvent& Arriving) {
  return Queued.Frame < Arriving.Frame || (Queued.Frame == Arriving.Frame && Queued.Delivery != Arriving.Delivery);
}

}  // namespace

TMidiHandler::TMidiHandler(std::unique_ptr<TAssignmentStore> Store)
    : FEvents(std::make_unique<TQueuedMidiEvent[]>(EventCapacity)), FLearnFile(std::move(Store)) {
  for (auto& Entry : FAssignments) Entry.store(-1, Relaxed);
  LoadAssignments();
}

TMidiHandler::~TMidiHandler() { ClearEvents(); }

// --- Event queue ---

void TMidiHandler::QueueEvent(std::int32_t Frame, std::uint8_t Status, std::uint8_t Data1,
                              std::uint8_t Data2, std::uint8_t Data3, std::uint8_t Detune) {
  const std::int32_t Channel = FMidiChannel.load(Relaxed);
  if (Channel > 0 && (Status & kChannelMask) != Channel - 1) return;

  const std::uint8_t Type = Status & kTypeMask;
  if ((Type == kNoteOff || Type == kNoteOn) && (Data1 < FLowKey || Data1 > FHighKey)) return;

  // A full queue refuses the newest event rather than overwrite a pending one.
  if (FTop + 1 >= EventCapacity) {
    FDroppedEvents.store(FDroppedEvents.load(Relaxed) + 1, Relaxed);
    return;
  }
  const TQueuedMidiEvent Arriving{Frame, Status, Data1, Data2, Data3, Detune, FDelivery};
  // Below the events handled before it. In the usual case, one delivery in time order, that is
  // the top: nothing moves.
  std::int32_t Below = FTop;
  while (Below >= 0 && HandledBefore(FEvents[Below], Arriving)) --Below;
  std::copy_backward(&FEvents[Below + 1], &FEvents[FTop + 1], &FEvents[FTop + 2]);
  FEvents[Below + 1] = Arriving;
  ++FTop;
}

std::int32_t TMidiHandler::DispatchEvents(std::int32_t Frame) {
  while (FTop >= 0 && Frame >= FEvents[FTop].Frame) {
    // Take the event off the queue before acting on it, so a hook may queue events safely.
    const TQueuedMidiEvent Event = FEvents[FTop];
    --FTop;
    HandleEvent(Event);
  }
  return FTop >= 0 ? FEvents[FTop].Frame : 0;
}

void TMidiHandler::AdvanceEvents(std::int32_t SampleFrames) {
  if (SampleFrames <= 0) return;
  // Saturate so that an event waiting under a far-off one can never wrap around.
  constexpr std::int64_t Lowest = std::numeric_limits<std::int32_t>::min();
  for (std::int32_t Index = 0; Index <= FTop; ++Index) {
    const std::int64_t Moved = std::int64_t{FEvents[Index].Frame} - SampleFrames;
    FEvents[Index].Frame = static_cast<std::int32_t>(std::max(Moved, Lowest));
  }
}

void TMidiHandler::ClearEvents() { FTop = -1; }

void TMidiHandler::SetMidiChannel(std::int32_t Channel) {
  FMidiChannel.store(std::clamp(Channel, std::int32_t{0}, MaxChannel), Relaxed);
}

// --- Event handling ---

void TMidiHandler::HandleEvent(const TQueuedMidiEvent& Event) {
  switch (Event.Status & kTypeMask) {
    case kPolyPressure:
      Aftertouch(Event.Data2);
      break;
    case kChannelPressure:
      Aftertouch(Event.Data1);
      break;
    case kControlChange:
      ControlChange(Event.Data1, Event.Data2);
      break;
    case kProgramChange:
      ProgramChange(Event.Data1);
      break;
    case kPitchBend:
      PitchBend(Event.Data1, Event.Data2);
      break;
    default:  // notes: this handler sounds no voices
      break;
  }
}

bool TMidiHandler::IsAssignableController(std::int32_t Controller) {
  if (Controller < 0 || Controller >= ControllerCount) return false;
  switch (Controller) {
    case 0: case 1: case 2: case 6: case 11: case 32: case 38:  // bank select, wheels, data entry
    case 64: case 66: case 67: case 68: case 69:                 // pedals, legato, hold 2
      return false;
    default:
      // 96..101: data increment/decrement and parameter numbers; 120..127: channel mode.
      return !(Controller >= 96 && Controller <= 101) && Controller < 120;
  }
}

void TMidiHandler::ControlChange(std::int32_t Controller, std::int32_t Value) {
  if (Controller < 0 || Controller >= ControllerCount) return;
  Value = std::clamp(Value, std::int32_t{0}, MaxDataValue);

  if (!IsAssignableController(Controller)) {
    // Sustain, sostenuto, legato, hold 2 and all notes off only concern sounding voices, of which
    // this handler has none; the other built-in controllers without a hook do nothing.
    switch (Controller) {
      case 1: ModWheel(Value); break;
      case 2: Breath(Value); break;
      case 11: Expression(Value); break;
      case 67: SoftPedal(Value); break;
      default: break;
    }
    return;
  }

  const std::int32_t Current = FAssignments[Controller].load(Relaxed);
  const std::int32_t State = FLearnState.load(Relaxed);
  if (State == LearnOn) {
    LearnController(Controller, Current);
  } else if (State == UnlearnOn && IsParameterIndex(Current)) {
    UnlearnController(Controller);
  }

  // The message that completes a learn already moves the parameter; an unlearning one does not.
  if (IsParameterIndex(FAssignments[Controller].load(Relaxed))) AssignedControl(Controller, Value);
}

// A bound controller is never rebound: it keeps its parameter and the target stays set.
void TMidiHandler::LearnController(std::int32_t Controller, std::int32_t Current) {
  std::int32_t Target = FLearnTarget.load(Relaxed);
  if (!IsParameterIndex(Target) || IsParameterIndex(Current)) return;
  FAssignments[Controller].store(Target, Relaxed);
  SaveAssignments();
  // Clear the target only if the panel has not chosen another one meanwhile.
  FLearnTarget.compare_exchange_strong(Target, -1, Relaxed);
}

void TMidiHandler::UnlearnController(std::int32_t Controller) {
  FAssignments[Controller].store(-1, Relaxed);
  SaveAssignments();
}

// --- Assignments ---

void TMidiHandler::SetLearnState(std::int32_t State) {
  FLearnTarget.store(-1, Relaxed);
  FLearnState.store(State, Relaxed);
}

void TMidiHandler::SetLearnTarget(std::int32_t Target) { FLearnTarget.store(Target, Relaxed); }

std::int32_t TMidiHandler::Assignment(int Controller) const {
  if (Controller < 0 || Controller >= ControllerCount) return -1;
  return FAssignments[Controller].load(Relaxed);
}

void TMidiHandler::LoadAssignments() {
  std::int32_t Table[ControllerCount];
  std::fill(std::begin(Table), std::end(Table), -1);
  if (FLearnFile) FLearnFile->ReadAssignments(Table);
  for (int Controller = 0; Controller < ControllerCount; ++Controller)
    FAssignments[Controller].store(Table[Controller], Relaxed);
  FLearnState.store(LearnOff, Relaxed);
  FLearnTarget.store(-1, Relaxed);
}

void TMidiHandler::ResetAssignments() {
  if (FLearnFile) FLearnFile->DeleteCustomAssignments();
  LoadAssignments();
}

void TMidiHandler::SaveAssignments() {
  if (!FLearnFile) return;
  std::int32_t Table[ControllerCount];
  for (int Controller = 0; Controller < ControllerCount; ++Controller)
    Table[Controller] = FAssignments[Controller].load(Relaxed);
  FLearnFile->WriteAssignments(Table);
}

// --- Empty hooks ---

void TMidiHandler::Aftertouch(std::int32_t) {}
void TMidiHandler::PitchBend(std::int32_t, std::int32_t) {}
void TMidiHandler::ModWheel(std::int32_t) {}
void TMidiHandler::Breath(std::int32_t) {}
void TMidiHandler::Expression(std::int32_t) {}
void TMidiHandler::SoftPedal(std::int32_t) {}
void TMidiHandler::AssignedControl(std::int32_t, std::int32_t) {}
void TMidiHandler::ProgramChange(std::int32_t) {}
