// What the gate did, stretch by stretch, handed from the audio thread to the editor and to a
// host's inline display: one writer (the audio thread) and any number of readers, each keeping
// its own place. Nothing blocks and nothing is allocated after construction.
//
// Each slot carries the serial number of the entry it holds, written as a sequence lock does:
// a slot being written shows no serial, and a reader takes an entry only when the slot showed
// the serial it wanted both before and after it copied the fields. An entry overwritten before
// a reader came to it is lost to that reader, never torn; the entries carry their frame
// position, so a reader sees the hole as a gap in time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// One stretch of frames: the peak of the key the gate used, the peak of the output and the
// deepest gain the gate applied, all linear.
struct GateActivity {
  std::uint64_t StartFrame = 0;  // frames processed before the stretch, counted from the start
  std::int32_t Frames = 0;
  float KeyPeak = 0.0f;
  float OutputPeak = 0.0f;
  float DeepestGain = 1.0f;
  std::uint64_t EndFrame() const { return StartFrame + static_cast<std::uint64_t>(Frames); }
};

class ActivityRing {
 public:
  // A power of two; about six seconds at 44.1 kHz in stretches of 256 frames.
  static constexpr std::uint32_t kCapacity = 1024;

  // --- Writer (audio thread) ---
  // Whether anybody reads: one relaxed load.
  bool Wanted() const { return FReaders.load(std::memory_order_relaxed) > 0; }
  void Publish(const GateActivity& Entry) {
    const std::uint32_t serial = FPublished.load(std::memory_order_relaxed) + 1;
    TSlot& slot = FSlots[serial & (kCapacity - 1)];
    slot.Serial.store(kWriting, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.StartLow.store(static_cast<std::uint32_t>(Entry.StartFrame), std::memory_order_relaxed);
    slot.StartHigh.store(static_cast<std::uint32_t>(Entry.StartFrame >> 32), std::memory_order_relaxed);
    slot.Frames.store(Entry.Frames, std::memory_order_relaxed);
    slot.KeyPeak.store(Entry.KeyPeak, std::memory_order_relaxed);
    slot.OutputPeak.store(Entry.OutputPeak, std::memory_order_relaxed);
    slot.DeepestGain.store(Entry.DeepestGain, std::memory_order_relaxed);
    slot.Serial.store(serial, std::memory_order_release);
    FPublished.store(serial, std::memory_order_release);
  }

  // --- Readers (any other thread) ---
  void AddReader() { FReaders.fetch_add(1, std::memory_order_relaxed); }
  void RemoveReader() { FReaders.fetch_sub(1, std::memory_order_relaxed); }
  // The serial number of the newest entry (0: none yet). Serials count up by one per entry.
  std::uint32_t Published() const { return FPublished.load(std::memory_order_acquire); }
  // Entry Serial, when its slot still holds it whole.
  bool Read(std::uint32_t Serial, GateActivity& Entry) const {
    const TSlot& slot = FSlots[Serial & (kCapacity - 1)];
    if (slot.Serial.load(std::memory_order_acquire) != Serial) return false;
    GateActivity copy;
    copy.StartFrame = static_cast<std::uint64_t>(slot.StartHigh.load(std::memory_order_relaxed)) << 32 |
                      slot.StartLow.load(std::memory_order_relaxed);
    copy.Frames = slot.Frames.load(std::memory_order_relaxed);
    copy.KeyPeak = slot.KeyPeak.load(std::memory_order_relaxed);
    copy.OutputPeak = slot.OutputPeak.load(std::memory_order_relaxed);
    copy.DeepestGain = slot.DeepestGain.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (slot.Serial.load(std::memory_order_relaxed) != Serial) return false;
    Entry = copy;
    return true;
  }

  // The rate the frames count at (set by the plug-in, read by the readers).
  void SetSampleRate(float Rate) { FSampleRate.store(Rate, std::memory_order_relaxed); }
  float SampleRate() const { return FSampleRate.load(std::memory_order_relaxed); }

 private:
  static constexpr std::uint32_t kWriting = 0;  // no entry has serial 0
  struct TSlot {
    std::atomic<std::uint32_t> Serial{kWriting};
    std::atomic<std::uint32_t> StartLow{0}, StartHigh{0};
    std::atomic<std::int32_t> Frames{0};
    std::atomic<float> KeyPeak{0.0f}, OutputPeak{0.0f}, DeepestGain{1.0f};
  };
  std::array<TSlot, kCapacity> FSlots{};
  std::atomic<std::uint32_t> FPublished{0};
  std::atomic<int> FReaders{0};
  std::atomic<float> FSampleRate{44100.0f};
};

// A reader's place in a ring: takes the entries published since its last call, oldest first;
// those overwritten before it came to them are skipped (and counted).
class ActivityReader {
 public:
  explicit ActivityReader(const ActivityRing& Ring) : FRing(Ring), FNext(Ring.Published() + 1) {}

  // Calls Take(const GateActivity&) for each entry still there; answers how many were lost.
  template <class TTake>
  std::uint32_t Drain(TTake&& Take) {
    const std::uint32_t newest = FRing.Published();
    std::uint32_t lost = 0;
    // More than a ring behind: the oldest ones are gone already.
    if (newest + 1 - FNext > ActivityRing::kCapacity) {
      const std::uint32_t first = newest - ActivityRing::kCapacity + 1;
      lost += first - FNext;
      FNext = first;
    }
    for (; FNext != newest + 1; ++FNext) {
      GateActivity entry;
      if (FRing.Read(FNext, entry)) {
        Take(entry);
      } else {
        ++lost;
      }
    }
    return lost;
  }

 private:
  const ActivityRing& FRing;
  std::uint32_t FNext;  // the serial of the next entry to take
};
