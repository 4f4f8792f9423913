#include "editor/QVMidiChSelector.h"

TQVMidiChSelector::TQVMidiChSelector() {
  SetMin(0);
  SetMax(16);
  // The base constructor could only write the number; the text of this class replaces it.
  UpdateText();
}
