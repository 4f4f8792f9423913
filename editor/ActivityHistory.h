// The editor's record of what the gate did: the latest entries of the activity trace in a
// fixed array (five seconds at up to 192 kHz), summed up per stretch of time for a picture.
// Where no entry covers a stretch (the editor came too late for it, or nobody read then) the
// summary says so: a gap is shown, never invented.
#pragma once

#include <array>
#include <cstdint>

#include "core/ActivityRing.h"

class TActivityHistory {
 public:
  static constexpr double kSeconds = 5.0;
  // Stretches of 256 frames for five seconds at 192 kHz, and some to spare.
  static constexpr int kCapacity = 4096;

  // Entries come in the order of their frames; one that goes back in time (the plug-in was set
  // up anew) starts the record again.
  void Add(const GateActivity& Entry);
  void Clear() { FCount = 0; }
  int Count() const { return FCount; }
  // Entry I, the oldest first.
  const GateActivity& At(int I) const { return FEntries[static_cast<std::size_t>((FFirst + I) % kCapacity)]; }
  // The end of the newest entry (0: none).
  std::uint64_t NewestFrame() const { return FCount > 0 ? At(FCount - 1).EndFrame() : 0; }

  // The frames [From, To) summed up: the key's and the output's peaks and the deepest gain of the
  // entries that overlap them. False where none does.
  bool Summary(std::uint64_t From, std::uint64_t To, GateActivity& Out) const;
  // Columns summaries of equal stretches ending at To, each ColumnFrames long, into Out, in one
  // pass over the entries: Frames 0 marks a gap among the entries, -1 a stretch before the
  // oldest entry.
  void Columns(std::uint64_t To, double ColumnFrames, int ColumnCount, GateActivity* Out) const;

 private:
  std::array<GateActivity, kCapacity> FEntries{};
  int FFirst = 0;
  int FCount = 0;
};
