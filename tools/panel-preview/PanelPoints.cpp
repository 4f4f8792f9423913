/*
 * Turns panel controls into points in form coordinates and sends left-button presses and releases
 * there. A control's Left and Top are relative to its parent, so each point adds the parent's
 * BoundsRect origin.
 */
#include "tools/panel-preview/PanelPoints.h"

#include <algorithm>

#include "editor/PluginGUI.h"

TPanelPoint PressPoint(const TCustomDIBControl& Control) {
  int x = Control.Width() / 2;
  int y = Control.Height() / 2;
  if (const auto* button = dynamic_cast<const TQVDIBButton*>(&Control)) {
    // The active area's right and bottom are clamped to the control's last pixel. With Width 30,
    // ActiveLeft 10 and ActiveRight 40, x = (10 + 29) / 2 = 19.
    x = (button->ActiveLeft + std::min(button->ActiveRight, Control.Width() - 1)) / 2;
    y = (button->ActiveTop + std::min(button->ActiveBottom, Control.Height() - 1)) / 2;
  }
  const TRect& container = Control.Parent()->BoundsRect();
  return {container.Left + Control.Left() + x, container.Top + Control.Top() + y};
}

void PressOnForm(TPluginGUI& Panel, const TCustomDIBControl& Control) {
  const TPanelPoint point = PressPoint(Control);
  Panel.Form().MouseDown(TMouseButton::mbLeft, ssLeft, point.X, point.Y);
}

void ClickOnForm(TPluginGUI& Panel, const TCustomDIBControl& Control) {
  PressOnForm(Panel, Control);
  const TPanelPoint point = PressPoint(Control);
  Panel.Form().MouseUp(TMouseButton::mbLeft, 0, point.X, point.Y);
}

void ClickOnForm(TPluginGUI& Panel, const TCustomDIBControl& Control, const TRect& Part) {
  const TRect& container = Control.Parent()->BoundsRect();
  const int x = container.Left + Control.Left() + (Part.Left + Part.Right) / 2;
  const int y = container.Top + Control.Top() + (Part.Top + Part.Bottom) / 2;
  Panel.Form().MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
  Panel.Form().MouseUp(TMouseButton::mbLeft, 0, x, y);
}
