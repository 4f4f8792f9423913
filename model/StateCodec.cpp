/*
 * Turns the bank of program records into the plain bank chunk and back, and wraps zlib for the
 * chunk's stored form. The chunk lays the 16 records end to end (212 bytes each, 3392 in all),
 * then the version float at 3392, the current program at 3396 and a zero word at 3400. Both bank
 * functions expect a buffer of kBankChunkSize bytes.
 */
#include "StateCodec.h"

#include <cstring>

#include "files/ZlibCodec.h"

void EncodeBankChunk(const TProgramRecord (&programs)[kNumPrograms], float version, std::int32_t current,
                     std::uint8_t* bytes) {
  for (int i = 0; i < kNumPrograms; ++i) RecordToBytes(programs[i], bytes + i * kProgramRecordSize);
  const std::int32_t reserved = 0;
  std::memcpy(bytes + kBankRecordsSize, &version, 4);
  std::memcpy(bytes + kBankRecordsSize + 4, &current, 4);
  std::memcpy(bytes + kBankRecordsSize + 8, &reserved, 4);
}

void DecodeBankChunk(const std::uint8_t* bytes, TProgramRecord (&programs)[kNumPrograms], float& version,
                     std::int32_t& current) {
  std::memcpy(&version, bytes + kBankRecordsSize, 4);
  std::memcpy(&current, bytes + kBankRecordsSize + 4, 4);
  for (int i = 0; i < kNumPrograms; ++i) RecordFromBytes(programs[i], bytes + i * kProgramRecordSize);
}

bool CompressBuffer(const std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& compressed) {
  compressed.clear();
  return CompressAppend(plain.data(), plain.size(), compressed);
}

bool DecompressExactly(const std::uint8_t* data, std::size_t size, std::size_t expected,
                       std::vector<std::uint8_t>& plain) {
  plain.clear();
  // Inflating into a temporary sized to expected and swapping only on success keeps plain empty
  // whenever inflation fails.
  std::vector<std::uint8_t> out(expected);
  if (!InflateExactly(data, size, out.data(), out.size())) return false;
  plain.swap(out);
  return true;
}
