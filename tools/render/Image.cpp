/*
 * Draws plots into an in-memory RGB image and saves it as PNG. Pixels are three bytes each, row by
 * row from the top left. Every drawing call, from rectangles and lines to text, ends in Blend,
 * which clips to the image and mixes the color in by alpha. Text scales each glyph bit from
 * FindGlyph into a square. EncodePng builds unfiltered scan lines, deflates them with zlib and
 * frames them in PNG chunks, and WritePng saves the result.
 */
#include "tools/render/Image.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

#include "tools/render/BitmapFont.h"

namespace zul5::render {

namespace {

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG chunk: length, type, data, and the CRC over type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeStart = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // crc32 with Z_NULL gives zlib's starting CRC, which is then run over the type and data only.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

TImage::TImage(int width, int height, TColor background)
    : FWidth(std::max(1, width)), FHeight(std::max(1, height)), FPixels(static_cast<std::size_t>(FWidth) * FHeight * 3) {
  for (std::size_t i = 0; i < FPixels.size(); i += 3) {
    FPixels[i] = background.R;
    FPixels[i + 1] = background.G;
    FPixels[i + 2] = background.B;
  }
}

TColor TImage::Pixel(int x, int y) const {
  // Outside the image a value-initialized TColor is returned instead of reading out of range.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return {};
  const std::size_t at = (static_cast<std::size_t>(y) * FWidth + x) * 3;
  return {FPixels[at], FPixels[at + 1], FPixels[at + 2]};
}

void TImage::Blend(int x, int y, TColor color, float alpha) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  const std::size_t at = (static_cast<std::size_t>(y) * FWidth + x) * 3;
  const auto mix = [alpha](std::uint8_t under, std::uint8_t over) {
    // Rounds to nearest; for example under 100, over 200 and alpha 0.25 give 100 + 25 + 0.5,
    // stored as 125. The clamp bounds the result when alpha lies outside 0 to 1.
    return static_cast<std::uint8_t>(std::clamp(under + (over - under) * alpha + 0.5f, 0.0f, 255.0f));
  };
  FPixels[at] = mix(FPixels[at], color.R);
  FPixels[at + 1] = mix(FPixels[at + 1], color.G);
  FPixels[at + 2] = mix(FPixels[at + 2], color.B);
}

void TImage::FillRect(int x, int y, int width, int height, TColor color, float alpha) {
  // Clips the rectangle to the image; a zero or negative width or height leaves an empty range and
  // draws nothing.
  const int x0 = std::max(0, x), x1 = std::min(FWidth, x + width);
  const int y0 = std::max(0, y), y1 = std::min(FHeight, y + height);
  for (int row = y0; row < y1; ++row) {
    for (int column = x0; column < x1; ++column) Blend(column, row, color, alpha);
  }
}

void TImage::VerticalLine(int x, int y0, int y1, TColor color, int thickness) {
  if (y0 > y1) std::swap(y0, y1);
  // Centres the thickness on x; for example thickness 3 covers x-1 to x+1, and thickness 4 covers
  // x-1 to x+2.
  FillRect(x - (thickness - 1) / 2, y0, thickness, y1 - y0 + 1, color);
}

void TImage::HorizontalLine(int x0, int x1, int y, TColor color, int thickness) {
  if (x0 > x1) std::swap(x0, x1);
  FillRect(x0, y - (thickness - 1) / 2, x1 - x0 + 1, thickness, color);
}

int TImage::Text(int x, int y, const std::string& text, TColor color, int scale) {
  int penX = x;
  for (const char c : text) {
    const std::uint8_t* glyph = FindGlyph(c);
    // A character the font lacks is drawn as a question mark.
    if (glyph == nullptr) glyph = FindGlyph('?');
    for (int row = 0; row < kGlyphRows; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Bit 4 is the leftmost column, so column 0 shifts by 4; each set bit becomes a scale by
        // scale square.
        if ((glyph[row] >> (kGlyphWidth - 1 - column)) & 1) FillRect(penX + column * scale, y + row * scale, scale, scale, color);
      }
    }
    penX += kGlyphAdvance * scale;
  }
  // The answer includes the blank column after the last character, unlike TextWidth; for example
  // "Hi" at scale 2 gives 24 here and 22 there.
  return penX - x;
}

int TImage::TextWidth(const std::string& text, int scale) {
  return text.empty() ? 0 : static_cast<int>(text.size()) * kGlyphAdvance * scale - scale;
}

// Covers only the rows above the base line; descenders reach two more scaled rows below.
int TImage::TextHeight(int scale) { return kGlyphHeight * scale; }

std::vector<std::uint8_t> TImage::EncodePng() const {
  // Raw scan lines, each after a filter byte 0 (none).
  const std::size_t rowBytes = static_cast<std::size_t>(FWidth) * 3;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * FHeight);
  for (int row = 0; row < FHeight; ++row) {
    raw.push_back(0);
    const auto begin = FPixels.begin() + static_cast<std::ptrdiff_t>(row * rowBytes);
    raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(rowBytes));
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  // Deflates at zlib level 6; packedSize comes back as the real compressed length, which the
  // resize then keeps.
  compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(packedSize);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(FWidth));
  PutBigEndian(header, static_cast<std::uint32_t>(FHeight));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits per channel, RGB, deflate, no filter set, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

bool TImage::WritePng(const std::string& path) const {
  const std::vector<std::uint8_t> png = EncodePng();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  // An unopenable path returns false without encoding being wasted on a write.
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(file);
}

}  // namespace zul5::render
