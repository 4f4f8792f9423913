// One MIDI message of a block as the plug-in takes it: the frame it falls on, relative to the
// block's start, and its bytes (a short message's unused bytes are 0).
#pragma once

#include <cstdint>

struct MidiEvent {
  std::int32_t Frame = 0;
  std::uint8_t Bytes[4] = {};
};
