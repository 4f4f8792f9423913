// The MIDI channel selector: 0 reads "All", 1..16 the channel number.
#pragma once

#include <string>

#include "editor/QVDIBSpin.h"

class TQVMidiChSelector : public TQVCustomDIBSpin {
 public:
  TQVMidiChSelector();
  static std::string ChannelText(int Channel) { return Channel < 1 ? "All" : std::to_string(Channel); }

 protected:
  void UpdateText() override { SetText(ChannelText(Position())); }
};
