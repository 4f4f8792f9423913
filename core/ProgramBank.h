// The 16 programs and which one is current: their names, the state a host keeps with a
// project (a compressed bank or program), and the program and bank files. A program that the
// processing must take up anew (a program change, a loaded file or state) is marked pending;
// the audio thread takes the mark at the start of its next block.
//
// Threads: the host's control thread and the editor change programs while the audio thread reads
// the current program's values; the values are relaxed atomics (see TProgramRecord) and so are
// the current index and the pending mark. Names, files and state belong to the control thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/ProgramRecord.h"

class TPresetsFileManager;

class ProgramBank {
 public:
  // Every program at its factory values.
  ProgramBank();
  ~ProgramBank();
  ProgramBank(const ProgramBank&) = delete;
  ProgramBank& operator=(const ProgramBank&) = delete;

  int CurrentIndex() const;
  TProgramRecord& Current() { return FPrograms[CurrentIndex()]; }
  const TProgramRecord& Current() const { return FPrograms[CurrentIndex()]; }
  const TProgramRecord& Program(int Index) const { return FPrograms[Index]; }
  // Makes program Index current; false (nothing changes) for an index out of range or the
  // current one.
  bool Select(int Index);
  // The current program's name, cut to its room.
  void Rename(const char* Name);

  // The audio thread takes the pending mark; true when it was set.
  bool TakePending();
  void MarkPending() { FPending.store(true, std::memory_order_release); }

  // The factory values of the current program.
  void ResetCurrent();
  // Program files into and out of the current program; bank files into and out of all 16 (a
  // loaded bank makes its first program current). A failed load changes nothing.
  bool LoadProgramFile(const std::string& FileName);
  bool SaveProgramFile(const std::string& FileName);
  bool LoadBankFile(const std::string& FileName);
  bool SaveBankFile(const std::string& FileName);

  // The state as a host keeps it: the current program (Preset) or the bank with its current
  // program, compressed. The bytes stay valid until the next call; none (0) if compressing
  // failed.
  std::int32_t SaveState(bool Preset, const std::uint8_t** Data);
  // Takes a state SaveState made; false, with nothing changed, for one that is damaged or of
  // the wrong size.
  bool LoadState(const std::uint8_t* Data, std::int32_t Size, bool Preset);

 private:
  void Stamp(int Index) { FPrograms[Index].Version = kProgramVersion; }

  TProgramRecord FPrograms[kNumPrograms]{};
  std::atomic<std::int32_t> FCurrent{0};
  std::atomic<bool> FPending{true};
  // A bank state's header fields, as the last one taken or made had them.
  float FBankVersion = kProgramVersion;
  std::int32_t FBankCurrent = 0;
  std::unique_ptr<TPresetsFileManager> FFiles;
  std::vector<std::uint8_t> FState;  // the last state handed out
};
