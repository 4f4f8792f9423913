// The state chunks the host stores in its projects: the plain layouts and their zlib form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ProgramRecord.h"

// 16 records, the bank version, the current program and a reserved word.
constexpr std::size_t kBankChunkSize = kBankRecordsSize + 12;  // 3404

void EncodeBankChunk(const TProgramRecord (&programs)[kNumPrograms], float version, std::int32_t current,
                     std::uint8_t* bytes);
void DecodeBankChunk(const std::uint8_t* bytes, TProgramRecord (&programs)[kNumPrograms], float& version,
                     std::int32_t& current);

// A zlib stream of the whole buffer at compression level 9.
bool CompressBuffer(const std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& compressed);
// Inflates a zlib stream that must decompress to exactly `expected` bytes; anything else (a
// damaged stream, a shorter or longer result) is refused and leaves `plain` empty.
bool DecompressExactly(const std::uint8_t* data, std::size_t size, std::size_t expected,
                       std::vector<std::uint8_t>& plain);
