/*
 * Holds the sixteen programs and moves them between memory, program and bank files, and the
 * compressed state a host keeps. Each path that replaces what the processing should use
 * (selecting, resetting, loading a file or state) ends in MarkPending, and the audio thread clears
 * that mark through TakePending at its next block. Saving stamps each program it writes with
 * kProgramVersion first. Loading reads or decompresses the bytes into a local buffer and decodes
 * them into the programs only once that succeeded.
 */
#include "core/ProgramBank.h"

#include "model/CutText.h"
#include "model/FactoryPrograms.h"
#include "model/StateCodec.h"
#include "presets/PresetsFileManager.h"

namespace {

bool ValidProgram(std::int32_t Index) { return Index >= 0 && Index < kNumPrograms; }

}  // namespace

ProgramBank::ProgramBank() : FFiles(std::make_unique<TPresetsFileManager>()) {
  for (int i = 0; i < kNumPrograms; ++i) FillFactoryProgram(FPrograms[i], i);
}

ProgramBank::~ProgramBank() = default;

int ProgramBank::CurrentIndex() const {
  const std::int32_t index = FCurrent.load(std::memory_order_relaxed);
  // A stored index out of range reads as program 0, so Current() never indexes outside FPrograms.
  return ValidProgram(index) ? index : 0;
}

bool ProgramBank::Select(int Index) {
  if (!ValidProgram(Index) || Index == CurrentIndex()) return false;
  FCurrent.store(Index, std::memory_order_relaxed);
  MarkPending();
  return true;
}

void ProgramBank::Rename(const char* Name) { CopyCutText(Current().Name, Name, kProgramNameLength); }

bool ProgramBank::TakePending() {
  // The relaxed load skips the read-modify-write on blocks where nothing is pending; the acquire
  // exchange pairs with MarkPending's release store, so program values written before the mark are
  // seen.
  return FPending.load(std::memory_order_relaxed) && FPending.exchange(false, std::memory_order_acquire);
}

void ProgramBank::ResetCurrent() {
  const int current = CurrentIndex();
  FillFactoryProgram(FPrograms[current], current);
  MarkPending();
}

bool ProgramBank::LoadProgramFile(const std::string& FileName) {
  std::uint8_t bytes[kProgramRecordSize];
  if (!FFiles->ReadProgramFile(FileName, bytes)) return false;
  RecordFromBytes(Current(), bytes);
  MarkPending();
  return true;
}

bool ProgramBank::SaveProgramFile(const std::string& FileName) {
  const int current = CurrentIndex();
  Stamp(current);
  std::uint8_t bytes[kProgramRecordSize];
  RecordToBytes(FPrograms[current], bytes);
  return FFiles->WriteProgramFile(FileName, bytes);
}

bool ProgramBank::LoadBankFile(const std::string& FileName) {
  std::uint8_t bytes[kBankRecordsSize];
  if (!FFiles->ReadBankFile(FileName, bytes)) return false;
  // The first program becomes current only after the whole bank was read.
  FCurrent.store(0, std::memory_order_relaxed);
  // Program i's record starts at byte i * kProgramRecordSize of the bank; program 3, for example,
  // starts at 3 * kProgramRecordSize.
  for (int i = 0; i < kNumPrograms; ++i) RecordFromBytes(FPrograms[i], bytes + i * kProgramRecordSize);
  MarkPending();
  return true;
}

bool ProgramBank::SaveBankFile(const std::string& FileName) {
  std::uint8_t bytes[kBankRecordsSize];
  for (int i = 0; i < kNumPrograms; ++i) {
    Stamp(i);
    RecordToBytes(FPrograms[i], bytes + i * kProgramRecordSize);
  }
  return FFiles->WriteBankFile(FileName, bytes);
}

std::int32_t ProgramBank::SaveState(bool Preset, const std::uint8_t** Data) {
  std::vector<std::uint8_t> plain;
  if (Preset) {
    const int current = CurrentIndex();
    Stamp(current);
    plain.resize(kProgramRecordSize);
    RecordToBytes(FPrograms[current], plain.data());
  } else {
    for (int i = 0; i < kNumPrograms; ++i) Stamp(i);
    // The header fields live in members, where LoadState's decoding also leaves the values it
    // read.
    FBankCurrent = CurrentIndex();
    FBankVersion = kProgramVersion;
    plain.resize(kBankChunkSize);
    EncodeBankChunk(FPrograms, FBankVersion, FBankCurrent, plain.data());
  }
  // On failure FState is emptied and the caller gets a null pointer and size 0; on success Data
  // points into FState, which the next call overwrites.
  if (!CompressBuffer(plain, FState)) {
    FState.clear();
    *Data = nullptr;
    return 0;
  }
  *Data = FState.data();
  return static_cast<std::int32_t>(FState.size());
}

bool ProgramBank::LoadState(const std::uint8_t* Data, std::int32_t Size, bool Preset) {
  const std::size_t expected = Preset ? kProgramRecordSize : kBankChunkSize;
  std::vector<std::uint8_t> plain;
  // A state that does not decompress to exactly the record or chunk size is refused before any
  // program changes.
  if (Data == nullptr || Size <= 0 || !DecompressExactly(Data, static_cast<std::size_t>(Size), expected, plain)) {
    return false;
  }
  if (Preset) {
    RecordFromBytes(Current(), plain.data());
  } else {
    DecodeBankChunk(plain.data(), FPrograms, FBankVersion, FBankCurrent);
    // A saved current index out of range falls back to program 0.
    FCurrent.store(ValidProgram(FBankCurrent) ? FBankCurrent : 0, std::memory_order_relaxed);
  }
  // The program reaches the processing at the start of the next audio block, on the audio
  // thread, so a state arriving while audio runs never races the processing.
  MarkPending();
  return true;
}
