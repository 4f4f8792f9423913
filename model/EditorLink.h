// Where the plug-in object and its editor meet, below both: what the editor needs from the
// plug-in (TEditorPluginInterface, which the plug-in implements), what the plug-in needs from
// its editor (TPluginEditor), and the function of the editor library that makes one. The
// plug-in shell knows nothing else of the editor, and the editor nothing else of the shell, so
// the panel's tests drive a real plug-in object of any build through the same calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/ProgramRecord.h"
#include "platform/vst/AEffEditor.h"

class TMidiHandler;

// What the editor tells the host on the user's behalf.
enum class THostNotice { Automate, BeginEdit, EndEdit, UpdateDisplay };

class TEditorPluginInterface {
 public:
  virtual ~TEditorPluginInterface() = default;

  // Stores a normalised value in the current program and arms its ramp, as the host's
  // setParameter does; tells the host nothing.
  virtual void StoreParameter(std::int32_t Index, float Value) = 0;
  // Tells the host (automation, begin and end of an edit, update display). The editor calls it
  // only on a thread the host called it on, with none of its own locks held.
  virtual void NotifyHost(THostNotice Notice, std::int32_t Index, float Value) = 0;
  // Comes first on the delivering thread before each batch of NotifyHost calls and before a
  // request for a new window size: what a host needs done on that thread before it is told.
  virtual void BeginHostCallBatch() {}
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
  // The first line of the About box, which names the build.
  virtual std::string AboutTitle() const = 0;
  // True for a build with one main channel, where Stereo Link and the second meter do nothing.
  virtual bool SingleChannel() const = 0;
};

// The plug-in's editor object as the plug-in sees it: the host's editor opcodes, plus the
// refresh request any thread may raise and the one flag that says whether it is open.
class TPluginEditor : public vst::AEffEditor {
 public:
  using vst::AEffEditor::AEffEditor;
  // Raises the pending refresh level (1 parameter, 2 program applied, 3 data replaced).
  virtual void RequestRefresh(int Level) = 0;
  // The scale the host asks of its plug-in windows, in percent: the zoom step a panel opens at
  // when the user has chosen none, in place of the desktop's scale.
  virtual void SetHostScale(int Percent) = 0;
  // The host agreed to the size the editor asked for at a new zoom step but its window never
  // grew: the editor goes back to the step the window has and tells the user to reopen it.
  virtual void HostKeptSize() = 0;
};

// Made by the editor library for the plug-in Effect, which is also Plugin; neither is owned.
std::unique_ptr<TPluginEditor> CreatePluginEditor(vst::AudioEffect* Effect, TEditorPluginInterface* Plugin);
