// The small picture of what the gate does that a host shows in its mixer strip: the transfer
// curve with the live dot, and beside it (where the width allows) the gain reduction of the last
// two seconds. It reads the plug-in's activity ring as a reader of its own and draws at the size
// the host asks, on the host's drawing thread (never the audio thread).
#pragma once

#include <cstdint>

#include "core/ActivityRing.h"
#include "editor/ActivityHistory.h"
#include "editor/CurveDisplay.h"
#include "editor/dib/DIBSurface.h"

class TActivityThumbnail {
 public:
  static constexpr double kHistorySeconds = 2.0;

  explicit TActivityThumbnail(const ActivityRing& Ring) : FRing(Ring), FReader(Ring) {}
  // Takes what was published and draws Width pixels wide and at most MaxHeight high; the
  // picture (premultiplied 0xAARRGGBB) lives until the next call.
  TDIBSurface& Render(int Width, int MaxHeight, const TCurveSettings& Settings);
  const TActivityHistory& History() const { return FHistory; }

 private:
  const ActivityRing& FRing;
  ActivityReader FReader;
  TActivityHistory FHistory;
  TDIBSurface FPicture;
};
