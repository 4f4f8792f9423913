// Connects the panel to its native window: pointer events go to the panel's form, the form's
// changed rectangles and canvas come back as pixels, and the window's regular work runs the
// editor's serve routine.
#pragma once

#include <functional>

#include "platform/window/PanelWindow.h"

class TPluginGUI;

class TEditorWindowClient final : public TPanelWindowClient {
 public:
  // Tick is the editor's regular work (refresh, meters, timers, dialogs).
  TEditorWindowClient(TPluginGUI& Panel, std::function<void()> Tick);

  void MouseDown(TWindowButton Button, unsigned Shift, int X, int Y) override;
  void MouseMove(unsigned Shift, int X, int Y) override;
  void MouseUp(TWindowButton Button, unsigned Shift, int X, int Y) override;
  void MouseWheel(int Notches, unsigned Shift, int X, int Y) override;
  bool WantsKeyboard() const override;
  bool KeyDown(TWindowKey Key, char Character) override;
  void Tick() override { FTick(); }
  void Paint(std::vector<TWindowRect>& Changed) override;
  TWindowPixels Pixels() const override;
  std::string HintAt(int X, int Y) const override;
  void ShowHint(int X, int Y, const std::string& Text) override;
  void HideHint() override;

 private:
  TPluginGUI& FPanel;
  std::function<void()> FTick;
};
