// The plug-in as its editor sees it, whatever format hosts it: the values, programs and meters
// the editor shows, the gestures it sends (begin, change, end), its commands and file actions.
// Each format's adapter implements it over what its host gives (the plug-in object itself, or
// ports and messages), so the editor knows no format, and the panel's tests drive a real
// plug-in of any build through the same calls. The editor object implements it again for its
// panel, passing values on at once and what the host must hear later, on the host's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/ProgramRecord.h"

class ActivityRing;
class TMidiHandler;

// What the editor tells the host on the user's behalf.
enum class THostNotice { Automate, BeginEdit, EndEdit, UpdateDisplay };

class EditablePlugin {
 public:
  virtual ~EditablePlugin() = default;

  // Stores a normalised value in the current program and arms its ramp, as the host's
  // setParameter does; tells the host nothing.
  virtual void StoreParameter(std::int32_t Index, float Value) = 0;
  // Tells the host (automation, begin and end of an edit, update display). The editor calls it
  // only on a thread the host called it on, with none of its own locks held.
  virtual void NotifyHost(THostNotice Notice, std::int32_t Index, float Value) = 0;
  // Comes first on the delivering thread before each batch of NotifyHost calls and before a
  // request for a new window size: what a host needs done on that thread before it is told.
  virtual void BeginHostCallBatch() {}
  // Asks the host to give the editor's window a new size in pixels; true when it agreed.
  virtual bool RequestWindowSize(int Width, int Height) = 0;
  virtual void GetCurrentProgram(TProgramRecord& Record) const = 0;
  // Linear gains 0..1 of the two gain meters.
  virtual void GetGainMeters(float& Left, float& Right) = 0;
  // Restores the factory values of the current program; the host's display is not told.
  virtual void ResetCurrentProgram() = 0;
  virtual bool LoadProgramFile(const std::string& FileName) = 0;
  virtual bool SaveProgramFile(const std::string& FileName) = 0;
  // Loads a bank file; the host's display is not told.
  virtual bool ReadBankFile(const std::string& FileName) = 0;
  virtual bool SaveBankFile(const std::string& FileName) = 0;
  // The MIDI handler whose learn state, learn target and assignments the panel sets; may be null.
  virtual TMidiHandler* LearnHandler() = 0;
  // What the gate does, published by the audio thread for the editor's activity view; null
  // where the editor cannot reach the plug-in's processing.
  virtual ActivityRing* Activity() { return nullptr; }
  // The first line of the About box, which names the build.
  virtual std::string AboutTitle() const = 0;
  // True for a build with one main channel, where Stereo Link and the second meter do nothing.
  virtual bool SingleChannel() const = 0;
  // True for a build with side-chain inputs, where the key can come from them.
  virtual bool HasSideChain() const = 0;
};
