// The zoom menu the panel's logo opens: the zoom steps in a small list drawn in the panel's own
// style, the current one marked in amber, the one under the pointer lit. A press and release on
// a step chooses it; the panel closes the menu on any press elsewhere.
#pragma once

#include <functional>

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBFont.h"

class TZoomMenu : public TCustomDIBControl {
 public:
  const TDIBFont* Font = nullptr;
  int Step = 100;  // the panel's zoom step in percent, which also sizes the menu
  // A step was chosen (the menu has closed already).
  std::function<void(int Step)> OnChoose;

  // Opens with its top-left corner at (X, Y) of its container, kept inside it.
  void Open(int X, int Y);
  void Close();
  // The item of each step, in container coordinates.
  TRect ItemRect(int Item) const;
  int Highlighted() const { return FHot; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  int S(int Logical) const;
  // The item at (X, Y) of the control, or -1.
  int ItemAt(int X, int Y) const;
  void SetHot(int Item);

  int FHot = -1;
  int FPressed = -1;
};
