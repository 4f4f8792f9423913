// Status bytes of MIDI channel messages: the message type in the upper four bits, the channel
// in the lower four.
#pragma once

#include <cstdint>

namespace midi_status {

constexpr std::uint8_t kTypeMask = 0xF0;
constexpr std::uint8_t kChannelMask = 0x0F;

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kPolyPressure = 0xA0;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kPitchBend = 0xE0;

}  // namespace midi_status
