// The key-note selector: MIDI notes 0..127 shown as note names with octave, C-1 to G9.
#pragma once

#include <string>

#include "editor/QVDIBSpin.h"

class TQVDIBSpinNote : public TQVCustomDIBSpin {
 public:
  TQVDIBSpinNote();
  // "C-1" for 0, "C4" for 60, "G9" for 127.
  static std::string NoteText(int Note);

 protected:
  void UpdateText() override { SetText(NoteText(Position())); }
};
