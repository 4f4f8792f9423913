// Whole buffers as zlib streams (RFC 1950, deflate at level 9), as the state chunks and the
// program and bank files store them, and little-endian integers of those formats.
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

std::int32_t ReadInt32LE(const std::uint8_t* bytes);
void WriteInt32LE(std::uint8_t* bytes, std::int32_t value);
