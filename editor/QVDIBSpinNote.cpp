#include "editor/QVDIBSpinNote.h"

#include "model/ParameterText.h"

TQVDIBSpinNote::TQVDIBSpinNote() {
  SetMin(0);
  SetMax(127);
  // The base constructor could only write the number; the text of this class replaces it.
  UpdateText();
}

std::string TQVDIBSpinNote::NoteText(int Note) { return NoteName(Note); }
