// Texts handed to the host are cut to the length the interface prescribes for each call.
#pragma once

#include "VstInterface.h"

namespace vst {

// Copies at most maxLength characters of source and always terminates dest, so dest must
// hold maxLength + 1 bytes.
inline void CopyHostText(char* dest, const char* source, int maxLength) {
  int i = 0;
  for (; i < maxLength && source[i] != '\0'; ++i) dest[i] = source[i];
  dest[i] = '\0';
}

}  // namespace vst
