// Little-endian 32-bit integers, as the program, bank and assignment files store them.
#pragma once

#include <cstdint>

std::int32_t ReadInt32LE(const std::uint8_t* bytes);
void WriteInt32LE(std::uint8_t* bytes, std::int32_t value);
