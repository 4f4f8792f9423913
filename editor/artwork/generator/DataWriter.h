// Writes the generated C++ source that embeds the pictures and fonts as zlib streams.
#pragma once

#include <string>
#include <vector>

#include "FontRaster.h"

struct TGeneratedPicture {
  std::string Name;
  int Width = 0, Height = 0;
  bool Masked = false;
  std::vector<uint32_t> Pixels;  // 0xAARRGGBB, premultiplied
};

struct TDataSizes {
  std::size_t PictureBytes = 0, PictureStreamBytes = 0, FontBytes = 0, FontStreamBytes = 0;
};

TDataSizes WriteArtworkSource(const std::string& path, const std::vector<TGeneratedPicture>& pictures,
                              const std::vector<TRasterFont>& fonts);
