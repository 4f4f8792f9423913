#include "editor/QVDIBSpinNote.h"

TQVDIBSpinNote::TQVDIBSpinNote() {
  SetMin(0);
  SetMax(127);
  // The base constructor could only write the number; the text of this class replaces it.
  UpdateText();
}

std::string TQVDIBSpinNote::NoteText(int Note) {
  static constexpr const char* kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  return std::string(kNames[Note % 12]) + std::to_string(Note / 12 - 1);
}
