// The editor as a format's adapter holds it: the window's size, open and close into the host's
// window, the idle call that feeds it, the keys the host hands in, and the refresh request any
// thread may raise. The adapter translates its format's editor calls to these.
#pragma once

#include <memory>

#include "editor/ValueEntry.h"
#include "core/EditablePlugin.h"

class PluginEditor {
 public:
  virtual ~PluginEditor() = default;

  // The window's size in pixels at the zoom step shown, or the one the editor opens at.
  virtual void Size(int& Width, int& Height) = 0;
  // Opens the panel in the host's window ParentWindow (may be null: a panel without a window).
  virtual bool Open(void* ParentWindow) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() = 0;
  // The host's idle call, on its own thread: the panel is fed and what the host must hear is told.
  virtual void Idle() = 0;
  // A key the host hands in; taken (true) only while a value is being typed.
  virtual bool KeyDown(TEntryKey Key, char Character) = 0;
  // A key's release; true while a value is being typed.
  virtual bool KeyUp() = 0;
  // Raises the pending refresh level (1 parameter, 2 program applied, 3 data replaced).
  virtual void RequestRefresh(int Level) = 0;
  // The scale the host asks of its plug-in windows, in percent: the zoom step a panel opens at
  // when the user has chosen none, in place of the desktop's scale.
  virtual void SetHostScale(int Percent) = 0;
  // The host agreed to the size the editor asked for at a new zoom step but its window never
  // grew: the editor goes back to the step the window has and tells the user to reopen it.
  virtual void HostKeptSize() = 0;
};

// The editor for Plugin (not owned, outlives the editor).
std::unique_ptr<PluginEditor> CreatePluginEditor(EditablePlugin* Plugin);
