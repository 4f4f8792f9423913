// The editor's reader of the plug-in's activity ring: registered as a reader for as long as it
// lives (the audio thread traces only while somebody reads), it moves what was published into
// the history at each idle call. While paused it reads on and drops what it reads, so that the
// picture stays as it was and the pause later shows as a gap.
#pragma once

#include "core/ActivityRing.h"
#include "editor/ActivityHistory.h"

class TActivityFeed {
 public:
  explicit TActivityFeed(ActivityRing& Ring) : FRing(Ring), FReader(Ring) { Ring.AddReader(); }
  ~TActivityFeed() { FRing.RemoveReader(); }
  TActivityFeed(const TActivityFeed&) = delete;
  TActivityFeed& operator=(const TActivityFeed&) = delete;

  // Takes what was published since the last call; answers whether the history changed.
  bool Take() {
    bool added = false;
    FLost += FReader.Drain([&](const GateActivity& Entry) {
      if (FPaused) return;
      FHistory.Add(Entry);
      added = true;
    });
    return added;
  }
  const TActivityHistory& History() const { return FHistory; }
  float SampleRate() const { return FRing.SampleRate(); }
  bool Paused() const { return FPaused; }
  void SetPaused(bool Paused) { FPaused = Paused; }
  // Entries the audio thread wrote over before this reader came to them.
  std::uint32_t Lost() const { return FLost; }

 private:
  ActivityRing& FRing;
  ActivityReader FReader;
  TActivityHistory FHistory;
  bool FPaused = false;
  std::uint32_t FLost = 0;
};
