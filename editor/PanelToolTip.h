// The panel's tool tip, drawn by the panel in its own font and style and placed wholly inside
// the panel, below and to the right of the pointer where it fits, else above or to the left. It
// takes no mouse: presses go to the controls beneath.
#pragma once

#include <string>

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBFont.h"

class TPanelToolTip : public TCustomDIBControl {
 public:
  TPanelToolTip() { SetEnabled(false); }

  const TDIBFont* Font = nullptr;
  int Step = 100;  // the panel's zoom step in percent

  // Shows Text for the pointer at (X, Y) of the container.
  void Show(const std::string& Text, int X, int Y);
  void Hide() { SetVisible(false); }
  const std::string& Text() const { return FText; }

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  int S(int Logical) const;

  std::string FText;
};
