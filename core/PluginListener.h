// What the plug-in tells the one that holds it (a format's adapter) of the changes it makes
// itself: the host and the editor hear of them through the adapter.
#pragma once

class PluginListener {
 public:
  virtual ~PluginListener() = default;

  // A learnt MIDI controller set parameter Index to the normalised Value (audio thread): the
  // host records it as automation.
  virtual void ParameterChangedByPlugin(int Index, float Value) = 0;
  // Programs or their names changed other than through the host (a loaded bank, a program put
  // back to its factory values): the host reads them anew.
  virtual void ProgramsChanged() = 0;
  // What the editor shows is out of date, at Level: 1 a parameter, 2 a program applied, 3 the
  // programs' data replaced. Any thread, the audio thread too: it must only raise a flag.
  virtual void EditorOutOfDate(int Level) = 0;
};
