// When a window's tool tip is due, and which one the client shows: the pointer has rested on the
// panel, no button held, for the delay. Each rest is looked at once, so a place without a tip is
// not asked again and again. The client draws the tip itself; this only says when.
#pragma once

#include <chrono>
#include <string>

#include "platform/window/PanelWindow.h"

class THintHover {
 public:
  using TClock = std::chrono::steady_clock;

  // The pointer moved to (X, Y) with no button held: a tip of another place goes, and a new rest
  // begins.
  void Moved(TPanelWindowClient& Client, int X, int Y) {
    if (!FShown.empty() && Client.HintAt(X, Y) != FShown) Hide(Client);
    FHovering = true;
    FChecked = false;
    FX = X;
    FY = Y;
    FSince = TClock::now();
  }
  // The pointer left, or a button went down: the rest ends and a tip shown goes.
  void Stop(TPanelWindowClient& Client) {
    FHovering = false;
    Hide(Client);
  }
  // Once the rest has lasted DelayMilliseconds, the client shows the tip of its place, if any.
  void ShowWhenDue(TPanelWindowClient& Client, int DelayMilliseconds) {
    if (!FShown.empty() || !Due(DelayMilliseconds)) return;
    FShown = Client.HintAt(FX, FY);
    if (!FShown.empty()) Client.ShowHint(FX, FY, FShown);
  }

 private:
  // True once per rest, when it has lasted DelayMilliseconds.
  bool Due(int DelayMilliseconds) {
    if (!FHovering || FChecked) return false;
    if (TClock::now() - FSince < std::chrono::milliseconds(DelayMilliseconds)) return false;
    FChecked = true;
    return true;
  }
  void Hide(TPanelWindowClient& Client) {
    if (FShown.empty()) return;
    FShown.clear();
    Client.HideHint();  // the panel draws what lay beneath at the next upload
  }

  bool FHovering = false;
  bool FChecked = false;
  int FX = 0, FY = 0;
  TClock::time_point FSince{};
  std::string FShown;  // the tip the client shows; empty for none
};
