// 32-bit pictures: a read-only view of a picture's pixels and a surface that owns its pixels.
// Pixels are 0xAARRGGBB with premultiplied alpha, rows from the top, no padding.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/dib/DIBGeometry.h"

struct TDIBImage {
  int Width = 0;
  int Height = 0;
  const std::uint32_t* Pixels = nullptr;
  bool Opaque = false;  // every pixel's alpha is 255: laying it over anything at full opacity copies it

  std::uint32_t Pixel(int X, int Y) const { return Pixels[static_cast<std::size_t>(Y) * Width + X]; }
};

// An opaque colour 0xRRGGBB as a premultiplied pixel.
constexpr std::uint32_t OpaquePixel(std::uint32_t RGB) { return 0xFF000000u | (RGB & 0xFFFFFFu); }

class TDIBSurface {
 public:
  TDIBSurface() = default;
  TDIBSurface(int Width, int Height) { Resize(Width, Height); }

  // New size; the contents become transparent black.
  void Resize(int Width, int Height);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TRect Bounds() const { return {0, 0, FWidth, FHeight}; }
  TDIBImage Image() const { return {FWidth, FHeight, FPixels.data()}; }
  std::uint32_t Pixel(int X, int Y) const { return FPixels[Index(X, Y)]; }
  std::uint32_t* Row(int Y) { return FPixels.data() + static_cast<std::size_t>(Y) * FWidth; }
  const std::uint32_t* Row(int Y) const { return FPixels.data() + static_cast<std::size_t>(Y) * FWidth; }

  void Fill(const TRect& Area, std::uint32_t Pixel);
  // Copies the Width x Height block of Source at (SourceX, SourceY) to (DestX, DestY), replacing
  // what is there. Parts outside either picture are left out.
  void Copy(const TDIBImage& Source, int SourceX, int SourceY, int Width, int Height, int DestX, int DestY);
  // The same block laid over this surface with Opacity (0..255) times the source's own alpha.
  void Blend(const TDIBImage& Source, int SourceX, int SourceY, int Width, int Height, int DestX, int DestY,
             std::uint8_t Opacity);
  // Lays an opaque colour RGB over the Width x Height block at (DestX, DestY) through a coverage
  // mask (0..255 per pixel, rows of Width bytes), leaving out what falls outside Clip.
  void BlendMask(const std::uint8_t* Coverage, int Width, int Height, int DestX, int DestY, std::uint32_t RGB,
                 const TRect& Clip);

 private:
  std::size_t Index(int X, int Y) const { return static_cast<std::size_t>(Y) * FWidth + X; }

  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;
};

// Source over Dest, both premultiplied, with the source scaled by Opacity.
std::uint32_t BlendPixel(std::uint32_t Dest, std::uint32_t Source, unsigned Opacity);
