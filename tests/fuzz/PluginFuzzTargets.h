// The plug-in's own host operations on arbitrary bytes, through the dispatcher and the audio
// entry of a fresh ZUL5_Stereo_SC instance per input:
//
// - RunChunkLoader: effSetChunk with program or bank data. The first input byte chooses the
//   kind (bit 0: program) and whether the rest is handed over as it stands or first compressed
//   the way the plug-in stores chunks (bit 1), so that both the stream checks and the loaded
//   contents are explored. A chunk is accepted exactly when it is one zlib stream, with nothing
//   after it, that inflates to the chunk size; an accepted chunk's values come back from
//   getChunk unchanged; processing stays finite.
// - RunEventDelivery: effProcessEvents with arbitrary event lists (any count, type, byte size,
//   delta frames, MIDI bytes; null entries) interleaved with blocks of any length; every output
//   sample stays finite.
//
// The answer describes the first broken rule, empty when none. The libFuzzer targets abort on a
// non-empty answer; a unit test replays the stored inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

std::string RunChunkLoader(const std::uint8_t* Data, std::size_t Size);
std::string RunEventDelivery(const std::uint8_t* Data, std::size_t Size);

}  // namespace fuzz
