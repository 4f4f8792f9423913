// Texts with a fixed room: names and display texts are cut to their room's length.
#pragma once

// Copies at most MaxLength characters of Source and always terminates Dest, so Dest must hold
// MaxLength + 1 bytes.
inline void CopyCutText(char* Dest, const char* Source, int MaxLength) {
  int i = 0;
  for (; i < MaxLength && Source[i] != '\0'; ++i) Dest[i] = Source[i];
  Dest[i] = '\0';
}
