// Debug output of the generator: each picture as a PNG, and rough mocks of the whole panel
// (background plus a frame of every control at its place) to judge the artwork as a picture.
#pragma once

#include <string>
#include <vector>

#include "DataWriter.h"
#include "FontRaster.h"

void WritePicturePngs(const std::vector<TGeneratedPicture>& pictures, const std::string& folder);
// fonts: ArialNarrow10, Arial10.
void WritePanelMocks(const std::vector<TGeneratedPicture>& pictures, const std::vector<TRasterFont>& fonts,
                     const std::string& folder);
