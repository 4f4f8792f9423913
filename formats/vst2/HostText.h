// Texts handed to the host are cut to the length the interface prescribes for each call.
#pragma once

#include "formats/vst2/VstInterface.h"
#include "model/CutText.h"

namespace vst {

// Copies at most maxLength characters of source and always terminates dest, so dest must
// hold maxLength + 1 bytes.
inline void CopyHostText(char* dest, const char* source, int maxLength) { CopyCutText(dest, source, maxLength); }

}  // namespace vst
