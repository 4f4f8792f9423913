// Where a press lands on the panel: points of the panel's controls in window coordinates, and
// presses and clicks straight on the panel's form.
#pragma once

class TCustomDIBControl;
class TPluginGUI;
struct TRect;

struct TPanelPoint {
  int X = 0;
  int Y = 0;
};

// A point of Control that takes a press: the middle of a button's active area, otherwise the
// middle of the control.
TPanelPoint PressPoint(const TCustomDIBControl& Control);

// The left button pressed (and for a click released again) at Control's press point.
void PressOnForm(TPluginGUI& Panel, const TCustomDIBControl& Control);
void ClickOnForm(TPluginGUI& Panel, const TCustomDIBControl& Control);
// A click in the middle of Part, a rectangle in Control's own coordinates.
void ClickOnForm(TPluginGUI& Panel, const TCustomDIBControl& Control, const TRect& Part);
