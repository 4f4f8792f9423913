// Whole buffers as zlib streams (RFC 1950, deflate at level 9), as the state chunks, the
// program and bank files and the MIDI assignment files store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the zlib stream of data[0..size) to out. False (out unchanged) if zlib fails.
bool CompressAppend(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

// Inflates one zlib stream that must fill destination exactly and use up all its input; a
// damaged stream, a shorter or longer result or trailing bytes answer false. destination may
// be partly written on failure.
bool InflateExactly(const std::uint8_t* stream, std::size_t streamSize, std::uint8_t* destination,
                    std::size_t destinationSize);
