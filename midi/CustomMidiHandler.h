// The plug-in's MIDI handler: note on and note off on two key notes set the plug-in's MIDI key
// levels, and assigned controllers move parameters through the plug-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "midi/MidiHandler.h"
#include "midi/MidiPluginInterface.h"

class TCustomMidiHandler : public TMidiHandler {
 public:
  // Plugin is not owned and must outlive the handler; Store is owned (see TMidiHandler).
  explicit TCustomMidiHandler(TMidiPluginInterface* Plugin,
                              std::unique_ptr<TAssignmentStore> Store = nullptr);

  // Note numbers that drive the left and right key levels (parameters "Low Key", "High Key").
  void SetKeyNoteLeft(std::uint8_t Note) { FKeyNoteLeft.store(Note, std::memory_order_relaxed); }
  void SetKeyNoteRight(std::uint8_t Note) { FKeyNoteRight.store(Note, std::memory_order_relaxed); }
  std::uint8_t KeyNoteLeft() const { return FKeyNoteLeft.load(std::memory_order_relaxed); }
  std::uint8_t KeyNoteRight() const { return FKeyNoteRight.load(std::memory_order_relaxed); }

 protected:
  void HandleEvent(const TQueuedMidiEvent& Event) override;
  void AssignedControl(std::int32_t Controller, std::int32_t Value) override;
  // Selects a program; HandleEvent passes no program change on, so MIDI never reaches this.
  void ProgramChange(std::int32_t Program) override;

 private:
  void NoteOn(std::uint8_t Note, std::uint8_t Velocity);
  void NoteOff(std::uint8_t Note);

  TMidiPluginInterface* FPlugin;
  // Written when the parameters take effect, which may be on either host thread.
  std::atomic<std::uint8_t> FKeyNoteLeft{0};
  std::atomic<std::uint8_t> FKeyNoteRight{0};
};
