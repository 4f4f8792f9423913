// What the panel tells the one who shows it (the editor object), and the commands it asks for.
// Nothing here may call the host: the editor queues what the host must hear and tells it later
// on the host's own thread.
#pragma once

#include <string>

class TMidiHandler;

class TPanelHost {
 public:
  virtual ~TPanelHost() = default;

  // The user set parameter Index to Value (normalised 0..1).
  virtual void ParameterChanged(int Index, float Value) = 0;
  // The user took hold of the parameter's control, and let go of it (touch automation).
  virtual void GestureBegan(int Index) = 0;
  virtual void GestureEnded(int Index) = 0;

  // The panel's commands.
  virtual void ResetProgram() = 0;
  virtual bool LoadProgramFile(const std::string& FileName) = 0;
  virtual bool SaveProgramFile(const std::string& FileName) = 0;
  virtual bool LoadBankFile(const std::string& FileName) = 0;
  virtual bool SaveBankFile(const std::string& FileName) = 0;
  // The MIDI handler whose learn state, learn target and assignments the panel sets; may be null.
  virtual TMidiHandler* LearnHandler() = 0;
  // The first line of the About box, which names the build.
  virtual std::string AboutTitle() const = 0;
  // The user chose a zoom step (percent) in the panel's zoom menu.
  virtual void ZoomChosen(int Step) = 0;
};
