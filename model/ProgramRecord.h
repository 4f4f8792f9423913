// The 212-byte program record: identical in memory, in state chunks and in preset files.
//
// The parameter values are shared between the host's threads and the audio thread, so they
// are only ever read and written through relaxed atomic references. Name, version and the
// reserved bytes belong to the host's control thread.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/Parameters.h"

constexpr int kNumPrograms = 16;
constexpr int kProgramNameLength = 24;
constexpr std::size_t kProgramRecordSize = 212;
constexpr std::size_t kBankRecordsSize = kNumPrograms * kProgramRecordSize;  // 3392
constexpr float kProgramVersion = 1.02f;

struct alignas(4) TProgramRecord {
  float Values[kNumParams];           // normalised 0..1, index order
  char Name[kProgramNameLength + 1];  // zero-terminated
  std::uint8_t Padding1[3];
  float Version;
  std::uint8_t Reserved108;
  std::uint8_t Reserved109[51];
  std::uint8_t Reserved160[51];
  std::uint8_t Padding211;
};

static_assert(std::endian::native == std::endian::little, "records are stored little-endian as they stand");
static_assert(sizeof(TProgramRecord) == kProgramRecordSize);
static_assert(offsetof(TProgramRecord, Name) == 76 && offsetof(TProgramRecord, Padding1) == 101 &&
              offsetof(TProgramRecord, Version) == 104 && offsetof(TProgramRecord, Reserved108) == 108 &&
              offsetof(TProgramRecord, Reserved109) == 109 && offsetof(TProgramRecord, Reserved160) == 160 &&
              offsetof(TProgramRecord, Padding211) == 211);

inline float LoadValue(const TProgramRecord& record, int index) {
  return std::atomic_ref<float>(const_cast<float&>(record.Values[index])).load(std::memory_order_relaxed);
}

inline void StoreValue(TProgramRecord& record, int index, float value) {
  std::atomic_ref<float>(record.Values[index]).store(value, std::memory_order_relaxed);
}

// Copies a whole record; the values word by word so that a reader on another thread sees each
// value either old or new (the record as a whole may be half old, half new).
inline void CopyRecord(TProgramRecord& dest, const TProgramRecord& source) {
  for (int i = 0; i < kNumParams; ++i) StoreValue(dest, i, LoadValue(source, i));
  constexpr std::size_t tail = offsetof(TProgramRecord, Name);
  std::memcpy(reinterpret_cast<char*>(&dest) + tail, reinterpret_cast<const char*>(&source) + tail,
              sizeof(TProgramRecord) - tail);
}

// The record's bytes as they go into chunks and files.
inline void RecordToBytes(const TProgramRecord& record, std::uint8_t* bytes) {
  for (int i = 0; i < kNumParams; ++i) {
    const float value = LoadValue(record, i);
    std::memcpy(bytes + 4 * i, &value, 4);
  }
  constexpr std::size_t tail = offsetof(TProgramRecord, Name);
  std::memcpy(bytes + tail, reinterpret_cast<const char*>(&record) + tail, sizeof(TProgramRecord) - tail);
}

inline void RecordFromBytes(TProgramRecord& record, const std::uint8_t* bytes) {
  for (int i = 0; i < kNumParams; ++i) {
    float value;
    std::memcpy(&value, bytes + 4 * i, 4);
    StoreValue(record, i, value);
  }
  constexpr std::size_t tail = offsetof(TProgramRecord, Name);
  std::memcpy(reinterpret_cast<char*>(&record) + tail, bytes + tail, sizeof(TProgramRecord) - tail);
}
