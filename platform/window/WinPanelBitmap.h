// The panel's pixels on Windows: a 32-bit top-down DIB section selected into a memory device
// context. The panel's 0xAARRGGBB pixels are, in memory, the blue-green-red-alpha bytes of the
// section's rows, so a copy is a plain row copy.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

#include "platform/window/PanelWindow.h"

class TWinPanelBitmap {
 public:
  TWinPanelBitmap() = default;
  ~TWinPanelBitmap() { Destroy(); }
  TWinPanelBitmap(const TWinPanelBitmap&) = delete;
  TWinPanelBitmap& operator=(const TWinPanelBitmap&) = delete;

  bool Create(int Width, int Height);
  void Destroy();
  bool Valid() const { return FBitmap != nullptr; }

  // Copies Area of Pixels into the bitmap; what lies outside either picture is left out.
  void Put(const TWindowPixels& Pixels, const TWindowRect& Area);
  // Draws Area of the bitmap at the same place of Target.
  void Draw(HDC Target, const RECT& Area) const;

 private:
  HDC FMemory = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FPrevious = nullptr;
  std::uint32_t* FBits = nullptr;
  int FWidth = 0;
  int FHeight = 0;
};
