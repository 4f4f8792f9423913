// Test doubles for the MIDI handler: a plug-in that records what the handler asks of it and an
// assignment store kept in memory. Neither allocates once constructed, so both can be used
// while allocations are being counted.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/MidiHandler.h"
#include "midi/MidiPluginInterface.h"

struct TParameterCall {
  std::int32_t Index;
  float Value;
};

class TRecordingPlugin : public TMidiPluginInterface {
 public:
  TRecordingPlugin() {
    ParameterCalls.reserve(8192);
    LeftLevels.reserve(8192);
  }

  void setParameterAutomated(std::int32_t Index, float Value) override {
    ParameterCalls.push_back({Index, Value});
  }
  void setProgram(std::int32_t Program) override { ProgramCalls.push_back(Program); }
  bool updateDisplay() override {
    ++DisplayUpdates;
    return true;
  }
  void SetMidiKeyLeft(float Level) override {
    KeyLeft = Level;
    LeftLevels.push_back(Level);
  }
  void SetMidiKeyRight(float Level) override { KeyRight = Level; }

  float KeyLeft = 0.0f;
  float KeyRight = 0.0f;
  std::vector<float> LeftLevels;  // every level the left key was set to, in order
  std::vector<TParameterCall> ParameterCalls;
  std::vector<std::int32_t> ProgramCalls;
  int DisplayUpdates = 0;
};

// What the store saw; shared with the test because the handler owns the store itself.
struct TStoreLog {
  std::array<std::int32_t, 128> Table{};  // the "file": what ReadAssignments hands out
  bool HasTable = false;                  // false: ReadAssignments reports no file
  int Writes = 0;
  int Deletes = 0;
  std::array<std::int32_t, 128> LastWritten{};
  std::array<std::int32_t, 128> TableAfterDelete{};  // what the file holds after a delete

  TStoreLog() {
    Table.fill(-1);
    LastWritten.fill(-1);
    TableAfterDelete.fill(-1);
  }
};

class TMemoryAssignmentStore : public TAssignmentStore {
 public:
  explicit TMemoryAssignmentStore(std::shared_ptr<TStoreLog> Log) : FLog(std::move(Log)) {}

  bool ReadAssignments(std::int32_t (&Table)[128]) override {
    std::fill(std::begin(Table), std::end(Table), -1);
    if (!FLog->HasTable) return false;
    std::copy(FLog->Table.begin(), FLog->Table.end(), std::begin(Table));
    return true;
  }
  void WriteAssignments(const std::int32_t (&Table)[128]) override {
    ++FLog->Writes;
    std::copy(std::begin(Table), std::end(Table), FLog->LastWritten.begin());
    std::copy(std::begin(Table), std::end(Table), FLog->Table.begin());
    FLog->HasTable = true;
  }
  void DeleteCustomAssignments() override {
    ++FLog->Deletes;
    FLog->Table = FLog->TableAfterDelete;
  }

 private:
  std::shared_ptr<TStoreLog> FLog;
};
