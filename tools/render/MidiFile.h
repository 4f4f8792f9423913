// Standard MIDI Files (formats 0 and 1) read into channel messages placed on sample frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zul5::render {

struct TTimedMidiMessage {
  std::int64_t Frame = 0;      // sample frame from the start of the render
  unsigned char Bytes[3] = {};  // status, data 1, data 2 (0 when the message has one data byte)
};

// Reads the file and converts its tick times to sample frames at sampleRate, honouring every
// tempo change (or the SMPTE time base). Channel messages of all tracks come out sorted by
// frame; messages on the same frame keep their order in the file (track by track for format 1).
// Throws TRenderError for a missing, damaged or format-2 file.
std::vector<TTimedMidiMessage> ReadMidiFile(const std::string& path, double sampleRate);

// The same from bytes in memory; name is used in messages.
std::vector<TTimedMidiMessage> ParseMidiFile(const std::vector<unsigned char>& bytes, double sampleRate,
                                             const std::string& name);

}  // namespace zul5::render
