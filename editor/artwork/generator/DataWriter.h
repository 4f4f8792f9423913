// Writes the generated C++ sources that embed the pictures and fonts as zlib streams: one source
// per zoom step, so that the build compiles them side by side, and one with the table of steps.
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

// The source of one step's data, named after the index source: Panel.cpp -> Panel_150.cpp.
std::string StepSourcePath(const std::string& indexPath, int step);
TDataSizes WriteStepSource(const std::string& path, int step, const std::vector<TGeneratedPicture>& pictures,
                           const std::vector<TRasterFont>& fonts);
// The table of every step's data.
void WriteIndexSource(const std::string& path, const std::vector<int>& steps);
