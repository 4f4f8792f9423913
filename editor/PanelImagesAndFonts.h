// What the panel draws with: its 23 pictures in picture-list order and its two fonts.
#pragma once

#include "editor/PanelTable.h"
#include "editor/dib/DIBFont.h"
#include "editor/dib/DIBImageList.h"

struct TPanelArt {
  static constexpr int kPictureCount = panel::kPictureCount;

  TDIBImageList Images;
  TDIBFont ValueFont;  // value fields: "Arial Narrow", 10 pixels
  TDIBFont SpinFont;   // key and channel selectors: "Arial", 10 pixels
};

// The plug-in's own pictures and fonts. They are shared: made when the first panel of the
// process asks and freed when the last one lets go.
TPanelArt AcquirePanelArt();
