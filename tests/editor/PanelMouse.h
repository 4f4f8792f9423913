// Mouse events on the panel's form at points of one control, as the window layer delivers them.
#pragma once

#include "editor/PluginGUI.h"

namespace testsupport {

class TPanelMouse {
 public:
  explicit TPanelMouse(TPluginGUI*& Panel) : FPanel(Panel) {}

  void Press(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) {
    const auto [x, y] = At(Control, X, Y);
    FPanel->Form().MouseDown(TMouseButton::mbLeft, Shift | ssLeft, x, y);
  }
  void Move(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) {
    const auto [x, y] = At(Control, X, Y);
    FPanel->Form().MouseMove(Shift | ssLeft, x, y);
  }
  void Release(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) {
    const auto [x, y] = At(Control, X, Y);
    FPanel->Form().MouseUp(TMouseButton::mbLeft, Shift & ~ssDouble, x, y);
  }
  void Click(const TCustomDIBControl& Control, int X, int Y, TShiftState Shift = 0) {
    Press(Control, X, Y, Shift);
    Release(Control, X, Y, Shift);
  }
  // Notches of the wheel over the middle of Control.
  void Wheel(const TCustomDIBControl& Control, int Notches, TShiftState Shift = 0) {
    const auto [x, y] = At(Control, Control.Width() / 2, Control.Height() / 2);
    FPanel->Form().MouseWheel(Notches, Shift, x, y);
  }

 private:
  static std::pair<int, int> At(const TCustomDIBControl& Control, int X, int Y) {
    const TRect& container = Control.Parent()->BoundsRect();
    return {container.Left + Control.Left() + X, container.Top + Control.Top() + Y};
  }

  TPluginGUI*& FPanel;  // the panel of the moment: a test may close and reopen the editor
};

}  // namespace testsupport
