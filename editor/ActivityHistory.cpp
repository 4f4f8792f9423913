/*
 * Keeps the trace's entries in a ring over FEntries, where FFirst is the oldest slot and FCount
 * the filled ones, and folds them into summaries. Add appends in frame order and drops the oldest
 * entry when the ring is full. Summary merges the entries that overlap one span, and Columns
 * spreads every entry over fixed-width time columns for a picture. Both use Merge: peaks take the
 * maximum and gain the minimum.
 */
#include "editor/ActivityHistory.h"

#include <algorithm>
#include <cmath>

namespace {

// An empty summary (Frames 0) takes the first entry's values as they are, so the summary's
// starting values never take part in the max or min.
void Merge(GateActivity& Into, const GateActivity& Entry) {
  if (Into.Frames == 0) {
    Into.KeyPeak = Entry.KeyPeak;
    Into.OutputPeak = Entry.OutputPeak;
    Into.DeepestGain = Entry.DeepestGain;
  } else {
    Into.KeyPeak = std::max(Into.KeyPeak, Entry.KeyPeak);
    Into.OutputPeak = std::max(Into.OutputPeak, Entry.OutputPeak);
    Into.DeepestGain = std::min(Into.DeepestGain, Entry.DeepestGain);
  }
  Into.Frames += Entry.Frames;
}

}  // namespace

void TActivityHistory::Add(const GateActivity& Entry) {
  // Empty entries are dropped, so every stored entry has Frames above 0; Summary and Columns rely
  // on this to tell merged results from gaps.
  if (Entry.Frames <= 0) return;
  // An entry that starts before the newest end clears the record instead of being mixed in out of
  // order; one that starts exactly at the end, or later after a gap, is kept.
  if (FCount > 0 && Entry.StartFrame < NewestFrame()) Clear();
  if (FCount == kCapacity) {
    FFirst = (FFirst + 1) % kCapacity;
    --FCount;
  }
  FEntries[static_cast<std::size_t>((FFirst + FCount) % kCapacity)] = Entry;
  ++FCount;
}

bool TActivityHistory::Summary(std::uint64_t From, std::uint64_t To, GateActivity& Out) const {
  Out = GateActivity{};
  Out.StartFrame = From;
  // Walks newest to oldest; since entries are in frame order, once one ends at or before From,
  // every older one does too.
  for (int i = FCount - 1; i >= 0; --i) {
    const GateActivity& entry = At(i);
    if (entry.EndFrame() <= From) break;
    if (entry.StartFrame < To) Merge(Out, entry);
  }
  return Out.Frames > 0;
}

void TActivityHistory::Columns(std::uint64_t To, double ColumnFrames, int ColumnCount, GateActivity* Out) const {
  // start is the frame at column 0's left edge: To 96000 with 100 columns of 480 frames gives
  // 48000.
  const double start = static_cast<double>(To) - ColumnFrames * ColumnCount;
  for (int c = 0; c < ColumnCount; ++c) Out[c] = GateActivity{};
  for (int i = 0; i < FCount; ++i) {
    const GateActivity& entry = At(i);
    // first and last are the entry's edges in fractional columns: frames 48240 to 48496 at 480 a
    // column give 0.5 to 1.033, so floor 0 and ceil-1 1 merge it into columns 0 and 1.
    const double first = (static_cast<double>(entry.StartFrame) - start) / ColumnFrames;
    const double last = (static_cast<double>(entry.EndFrame()) - start) / ColumnFrames;
    if (last <= 0.0 || first >= ColumnCount) continue;
    // Every column the entry's frames reach into.
    const int from = std::max(0, static_cast<int>(std::floor(first)));
    const int to = std::min(ColumnCount - 1, static_cast<int>(std::ceil(last)) - 1);
    for (int c = from; c <= to; ++c) Merge(Out[c], entry);
  }
  if (FCount == 0) return;
  // Columns whose right edge (c + 1) lies at or before the oldest entry's start are marked -1;
  // with the oldest at 2.4, columns 0 and 1 are marked.
  const double oldest = (static_cast<double>(At(0).StartFrame) - start) / ColumnFrames;
  for (int c = 0; c < ColumnCount && c + 1 <= oldest; ++c) Out[c].Frames = -1;
}
