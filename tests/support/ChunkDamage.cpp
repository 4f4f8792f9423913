#include "ChunkDamage.h"

#include <zlib.h>

#include <cstring>

#include "HostArguments.h"

namespace testhost {

namespace {

constexpr std::size_t kValueCount = 19;
constexpr std::size_t kRecordSize = 212;

void WriteFloat(TBytes& plain, std::size_t offset, float value) {
  if (offset + 4 <= plain.size()) std::memcpy(plain.data() + offset, &value, 4);
}

// Damages the plain contents: values of one or all records, stray bytes, the bank trailer.
void DamagePlain(TBytes& plain, std::mt19937_64& random) {
  const std::size_t records = plain.size() / kRecordSize;
  switch (random() % 4) {
    case 0:  // every value of every record
      for (std::size_t r = 0; r < records; ++r)
        for (std::size_t v = 0; v < kValueCount; ++v) WriteFloat(plain, r * kRecordSize + 4 * v, RandomFloat(random));
      break;
    case 1:  // a few values
      for (int n = 0; n < 4 && records > 0; ++n)
        WriteFloat(plain, (random() % records) * kRecordSize + 4 * (random() % kValueCount), RandomFloat(random));
      break;
    case 2:  // stray bytes anywhere, names and version included
      for (int n = 0; n < 16 && !plain.empty(); ++n) plain[random() % plain.size()] = static_cast<std::uint8_t>(random());
      break;
    default: {  // the bank trailer: version and current program
      if (plain.size() < 12) break;
      const auto current = static_cast<std::int32_t>(RandomIndex(random));
      std::memcpy(plain.data() + plain.size() - 8, &current, 4);
      WriteFloat(plain, plain.size() - 12, RandomFloat(random));
      break;
    }
  }
}

}  // namespace

TBytes Deflate(const TBytes& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  TBytes compressed(size);
  if (compress2(compressed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9) != Z_OK) return {};
  compressed.resize(size);
  return compressed;
}

TBytes Inflate(const TBytes& compressed) {
  TBytes plain(1 << 16);
  uLongf size = static_cast<uLongf>(plain.size());
  if (uncompress(plain.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK) return {};
  plain.resize(size);
  return plain;
}

TBytes DamageChunk(const TBytes& realChunk, std::mt19937_64& random) {
  TBytes chunk = realChunk;
  switch (random() % 5) {
    case 0:  // flipped bits in the stream
      for (int n = 0; n < 1 + static_cast<int>(random() % 4) && !chunk.empty(); ++n)
        chunk[random() % chunk.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      return chunk;
    case 1:  // cut short
      chunk.resize(chunk.empty() ? 0 : random() % chunk.size());
      return chunk;
    case 2:  // trailing bytes
      for (int n = 0; n < 1 + static_cast<int>(random() % 64); ++n) chunk.push_back(static_cast<std::uint8_t>(random()));
      return chunk;
    case 3: {  // a well-formed stream one byte short or long
      TBytes plain = Inflate(realChunk);
      if (random() % 2 == 0 && !plain.empty()) {
        plain.pop_back();
      } else {
        plain.push_back(static_cast<std::uint8_t>(random()));
      }
      return Deflate(plain);
    }
    default: {  // a well-formed stream of the right size with damaged contents
      TBytes plain = Inflate(realChunk);
      DamagePlain(plain, random);
      return Deflate(plain);
    }
  }
}

TBytes RandomBytes(std::mt19937_64& random, std::size_t maxSize) {
  TBytes bytes(random() % maxSize);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

}  // namespace testhost
