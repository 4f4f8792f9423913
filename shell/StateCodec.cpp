/*
 * Lays the program records out as a bank chunk, followed by the version, the current program index
 * and a zero reserved word, and reads them back. Buffers are compressed with zlib at level 9. A
 * compressed buffer is decompressed only when it inflates to exactly the expected number of bytes.
 */
#include "StateCodec.h"

#include <zlib.h>

#include <cstring>
#include <limits>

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
  // The reserved word after the current index is not read back.
  std::memcpy(&version, bytes + kBankRecordsSize, 4);
  std::memcpy(&current, bytes + kBankRecordsSize + 4, 4);
  for (int i = 0; i < kNumPrograms; ++i) RecordFromBytes(programs[i], bytes + i * kProgramRecordSize);
}

bool CompressBuffer(const std::vector<std::uint8_t>& plain, std::vector<std::uint8_t>& compressed) {
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  compressed.resize(length);
  if (compress2(compressed.data(), &length, plain.data(), static_cast<uLong>(plain.size()), 9) != Z_OK) {
    compressed.clear();
    return false;
  }
  compressed.resize(length);
  return true;
}

bool DecompressExactly(const std::uint8_t* data, std::size_t size, std::size_t expected,
                       std::vector<std::uint8_t>& plain) {
  plain.clear();
  // avail_in is a uInt, so a larger input could not be passed in one call.
  if (data == nullptr || size == 0 || size > std::numeric_limits<uInt>::max()) return false;
  // One spare byte tells a stream that is too long from one that fits exactly.
  std::vector<std::uint8_t> out(expected + 1);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(data);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  inflateEnd(&stream);
  // A truncated stream stops short of Z_STREAM_END. With expected 100, a stream of 101 bytes fills
  // the spare byte, so produced is 101 and the buffer is rejected.
  if (result != Z_STREAM_END || produced != expected) return false;
  out.resize(expected);
  plain.swap(out);
  return true;
}
