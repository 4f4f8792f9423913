/*
 * Keeps the panel's pixels in a DIB section selected into a memory context. Create sizes and
 * zeroes it, Put copies a clipped rectangle of pixels into it row by row, and Draw blits a
 * rectangle of it to a window's context. Destroy undoes Create and runs before each new Create.
 */
#include "platform/window/WinPanelBitmap.h"

#include <algorithm>
#include <cstring>

bool TWinPanelBitmap::Create(int Width, int Height) {
  Destroy();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = Width;
  // With top-down rows, pixel (x, y) is at FBits[y * FWidth + x], the layout Put relies on.
  info.bmiHeader.biHeight = -Height;  // negative: rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  FBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  FMemory = CreateCompatibleDC(nullptr);
  if (FBitmap == nullptr || FMemory == nullptr || bits == nullptr) {
    Destroy();
    return false;
  }
  // The former selection is kept so Destroy can select it back before deleting the context and the
  // bitmap.
  FPrevious = SelectObject(FMemory, FBitmap);
  FBits = static_cast<std::uint32_t*>(bits);
  FWidth = Width;
  FHeight = Height;
  std::memset(FBits, 0, static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * sizeof(std::uint32_t));
  return true;
}

void TWinPanelBitmap::Destroy() {
  if (FMemory != nullptr) {
    if (FPrevious != nullptr) SelectObject(FMemory, FPrevious);
    DeleteDC(FMemory);
  }
  if (FBitmap != nullptr) DeleteObject(FBitmap);
  FMemory = nullptr;
  FBitmap = nullptr;
  FPrevious = nullptr;
  FBits = nullptr;
  FWidth = FHeight = 0;
}

void TWinPanelBitmap::Put(const TWindowPixels& Pixels, const TWindowRect& Area) {
  if (FBits == nullptr || Pixels.Pixels == nullptr) return;
  const int left = std::max(Area.Left, 0);
  const int top = std::max(Area.Top, 0);
  // Clipped to both the bitmap and the source: Area.Right 100 with FWidth 80 and Pixels.Width 90
  // gives 80.
  const int right = std::min({Area.Right, FWidth, Pixels.Width});
  const int bottom = std::min({Area.Bottom, FHeight, Pixels.Height});
  if (left >= right || top >= bottom) return;
  GdiFlush();  // GDI may still be reading the section
  const auto width = static_cast<std::size_t>(right - left);
  for (int y = top; y < bottom; ++y) {
    const std::uint32_t* source = Pixels.Pixels + static_cast<std::size_t>(y) * Pixels.Width + left;
    std::memcpy(FBits + static_cast<std::size_t>(y) * FWidth + left, source, width * sizeof(std::uint32_t));
  }
}

void TWinPanelBitmap::Draw(HDC Target, const RECT& Area) const {
  if (FMemory == nullptr) return;
  BitBlt(Target, Area.left, Area.top, Area.right - Area.left, Area.bottom - Area.top, FMemory, Area.left, Area.top,
         SRCCOPY);
}
