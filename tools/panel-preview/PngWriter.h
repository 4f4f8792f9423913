// Writes a surface as an 8-bit RGB PNG file (alpha is dropped: the panel is opaque).
#pragma once

#include <string>

#include "editor/dib/DIBSurface.h"

// False when the file could not be written.
bool WritePng(const std::string& FileName, const TDIBSurface& Surface);
