// What the editor object and the panel need from the plug-in object. The plug-in implements
// this interface; the editor library knows nothing else of it, so the panel's tests drive a
// real plug-in object of any build through the same calls.
#pragma once

#include <cstdint>
#include <string>

#include "shell/ProgramRecord.h"

class TMidiHandler;

class TEditorPluginInterface {
 public:
  virtual ~TEditorPluginInterface() = default;

  // The plug-in's flag that an editor is open; only the editor object reads and writes it.
  virtual bool EditorOpen() const = 0;
  virtual void SetEditorOpen(bool Open) = 0;

  // Stores a normalised value in the current program and tells the host (automation).
  virtual void setParameterAutomated(std::int32_t Index, float Value) = 0;
  virtual void GetCurrentProgram(TProgramRecord& Record) const = 0;
  // Linear gains 0..1 of the two gain meters.
  virtual void GetGainMeters(float& Left, float& Right) = 0;
  // Restores the factory values of the current program.
  virtual void ResetProgram() = 0;
  virtual bool LoadProgramFile(const std::string& FileName) = 0;
  virtual bool SaveProgramFile(const std::string& FileName) = 0;
  virtual bool LoadBankFile(const std::string& FileName) = 0;
  virtual bool SaveBankFile(const std::string& FileName) = 0;
  // The MIDI handler whose learn state, learn target and assignments the panel sets; may be null.
  virtual TMidiHandler* LearnHandler() = 0;
  // The first line of the About box, which names the build.
  virtual std::string AboutTitle() const = 0;
};
