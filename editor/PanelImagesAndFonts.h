// What the panel draws with: its 23 pictures in picture-list order and its two fonts, all drawn
// for one zoom step.
#pragma once

#include "editor/PanelTable.h"
#include "editor/dib/DIBFont.h"
#include "editor/dib/DIBImageList.h"

struct TPanelArt {
  static constexpr int kPictureCount = panel::kPictureCount;

  int Step = 100;  // the zoom step in percent the pictures and fonts were drawn for
  TDIBImageList Images;
  TDIBFont ValueFont;  // value fields: "Arial Narrow", 10 pixels
  TDIBFont SpinFont;   // key and channel selectors: "Arial", 10 pixels
};

// The plug-in's own pictures and fonts at a zoom step (one of panel::kZoomSteps). They are
// shared: made when the first panel of the process asks for the step and freed when the last one
// lets go.
TPanelArt AcquirePanelArt(int Step = 100);
