// The panel's pixels in the X server's format, uploaded rectangle by rectangle: through a
// shared-memory segment when the server offers the MIT-SHM extension and accepts our segment,
// else with plain XPutImage.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

#include "platform/window/PanelWindow.h"

class TX11PanelImage {
 public:
  TX11PanelImage() = default;
  ~TX11PanelImage() { Destroy(); }
  TX11PanelImage(const TX11PanelImage&) = delete;
  TX11PanelImage& operator=(const TX11PanelImage&) = delete;

  // False when no image of the visual's format can be made.
  bool Create(Display* Connection, Visual* PixelFormat, int Bits, int Width, int Height, bool TrySharedMemory);
  void Destroy();
  // Converts Area of Pixels into the image and sends it to (Area.Left, Area.Top) of Target.
  void Put(Drawable Target, GC Context, const TWindowPixels& Pixels, const TWindowRect& Area);
  const char* Method() const;

 private:
  bool CreateShared(Visual* PixelFormat, int Bits, int Width, int Height);
  bool CreatePlain(Visual* PixelFormat, int Bits, int Width, int Height);
  void Convert(const TWindowPixels& Pixels, const TWindowRect& Area);
  bool NativeLayout() const;

  Display* FDisplay = nullptr;
  XImage* FImage = nullptr;
  XShmSegmentInfo FSegment{};
  bool FShared = false;
  std::vector<char> FPlainData;
};
