// An RGB raster with the few drawing operations the level plot needs, a built-in 5 x 7 pixel
// font, and a PNG writer on top of zlib.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zul5::render {

struct TColor {
  std::uint8_t R = 0, G = 0, B = 0;
};

class TImage {
 public:
  TImage(int width, int height, TColor background);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TColor Pixel(int x, int y) const;

  // Every operation clips to the image. alpha is the opacity 0..1 of what is drawn.
  void Blend(int x, int y, TColor color, float alpha = 1.0f);
  void FillRect(int x, int y, int width, int height, TColor color, float alpha = 1.0f);
  void VerticalLine(int x, int y0, int y1, TColor color, int thickness = 1);
  void HorizontalLine(int x0, int x1, int y, TColor color, int thickness = 1);
  // Text in the built-in font, each font pixel drawn as scale x scale pixels; characters the
  // font lacks show as '?'. Answers the width drawn.
  int Text(int x, int y, const std::string& text, TColor color, int scale = 1);

  static int TextWidth(const std::string& text, int scale = 1);
  static int TextHeight(int scale = 1);

  // Writes an 8-bit RGB PNG; answers false when the file cannot be written.
  bool WritePng(const std::string& path) const;
  // The PNG file's bytes.
  std::vector<std::uint8_t> EncodePng() const;

 private:
  int FWidth;
  int FHeight;
  std::vector<std::uint8_t> FPixels;  // RGB, rows from the top
};

}  // namespace zul5::render
