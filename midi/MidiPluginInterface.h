// What the MIDI handler needs from the plug-in object that owns it. The plug-in implements
// this interface; tests can answer it with a recording double.
#pragma once

#include <cstdint>

class TMidiPluginInterface {
 public:
  virtual ~TMidiPluginInterface() = default;

  // Sets parameter Index of the current program (0..1) and reports it to the host.
  virtual void setParameterAutomated(std::int32_t Index, float Value) = 0;
  // Selects a program (only reachable from the program-change hook).
  virtual void setProgram(std::int32_t Program) = 0;
  virtual bool updateDisplay() = 0;
  // The two MIDI key levels, 0..1, set by note on (velocity / 127) and note off (0).
  virtual void SetMidiKeyLeft(float Level) = 0;
  virtual void SetMidiKeyRight(float Level) = 0;
};
