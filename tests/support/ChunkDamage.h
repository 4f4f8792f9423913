// Damaged state chunks as hosts hand them back: real chunks with flipped, cut or added bytes in
// the compressed stream, and well-formed streams whose plain contents are damaged (stored
// values NaN, infinite, outside 0..1 or arbitrary words, a current program out of range, a
// plain size one off). The chunk is made from the plug-in's own getChunk output.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace testhost {

using TBytes = std::vector<std::uint8_t>;

// zlib at level 9 and back, as the plug-in stores its chunks; Inflate gives an empty result
// when the stream is damaged.
TBytes Deflate(const TBytes& plain);
TBytes Inflate(const TBytes& compressed);

// One damaged variant of a real chunk.
TBytes DamageChunk(const TBytes& realChunk, std::mt19937_64& random);

// Arbitrary bytes of a random length below maxSize.
TBytes RandomBytes(std::mt19937_64& random, std::size_t maxSize);

}  // namespace testhost
