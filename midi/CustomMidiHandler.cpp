#include "midi/CustomMidiHandler.h"

#include <algorithm>

#include "midi/MidiStatus.h"

namespace {

using namespace midi_status;

constexpr std::uint8_t MaxVelocity = 127;

}  // namespace

TCustomMidiHandler::TCustomMidiHandler(TMidiPluginInterface* Plugin,
                                       std::unique_ptr<TAssignmentStore> Store)
    : TMidiHandler(std::move(Store)), FPlugin(Plugin) {}

void TCustomMidiHandler::HandleEvent(const TQueuedMidiEvent& Event) {
  std::uint8_t Type = Event.Status & kTypeMask;
  if (Type == kNoteOn && Event.Data2 == 0) Type = kNoteOff;

  switch (Type) {
    case kNoteOff:
      NoteOff(Event.Data1);
      break;
    case kNoteOn:
      NoteOn(Event.Data1, Event.Data2);
      break;
    case kControlChange:
      ControlChange(Event.Data1, Event.Data2);
      break;
    default:  // pressure, program change, pitch bend and system messages are ignored
      break;
  }
}

// The left key note is tested first: when both name the same note, only the left level follows.
// There is no note counting: each note on sets the level, the next note off clears it.
void TCustomMidiHandler::NoteOn(std::uint8_t Note, std::uint8_t Velocity) {
  if (!FPlugin) return;
  const double Level = std::min(Velocity, MaxVelocity) / 127.0;
  if (Note == KeyNoteLeft()) {
    FPlugin->SetMidiKeyLeft(static_cast<float>(Level));
  } else if (Note == KeyNoteRight()) {
    FPlugin->SetMidiKeyRight(static_cast<float>(Level));
  }
}

void TCustomMidiHandler::NoteOff(std::uint8_t Note) {
  if (!FPlugin) return;
  if (Note == KeyNoteLeft()) {
    FPlugin->SetMidiKeyLeft(0.0f);
  } else if (Note == KeyNoteRight()) {
    FPlugin->SetMidiKeyRight(0.0f);
  }
}

// Controller values 0..126 map to Value / 128, so that 64 is exactly the middle; 127 is the top.
void TCustomMidiHandler::AssignedControl(std::int32_t Controller, std::int32_t Value) {
  const std::int32_t Parameter = Assignment(Controller);
  if (!FPlugin || !IsParameterIndex(Parameter)) return;
  const double Normalised = Value >= 127 ? 1.0 : Value / 128.0;
  FPlugin->setParameterAutomated(Parameter, static_cast<float>(Normalised));
}

void TCustomMidiHandler::ProgramChange(std::int32_t Program) {
  if (!FPlugin) return;
  FPlugin->setProgram(Program);
  FPlugin->updateDisplay();
}
