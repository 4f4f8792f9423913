// The activity ring between a writer that never waits and readers that come late: what a reader
// takes is whole and in order, and what it came too late for is counted as lost, never read
// torn. Built under the thread sanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/ActivityRing.h"

namespace {

// Entry Serial's fields all derive from its serial, so a mix of two entries shows.
GateActivity EntryOf(std::uint32_t Serial) {
  GateActivity entry;
  entry.StartFrame = static_cast<std::uint64_t>(Serial) * 256 + (std::uint64_t{1} << 33);
  entry.Frames = 256;
  entry.KeyPeak = static_cast<float>(Serial % 65536);
  entry.OutputPeak = entry.KeyPeak + 0.5f;
  entry.DeepestGain = 1.0f / static_cast<float>(1 + Serial % 251);
  return entry;
}

bool Whole(const GateActivity& Entry) {
  const auto serial = static_cast<std::uint32_t>((Entry.StartFrame - (std::uint64_t{1} << 33)) / 256);
  const GateActivity expected = EntryOf(serial);
  return Entry.Frames == 256 && Entry.KeyPeak == expected.KeyPeak && Entry.OutputPeak == expected.OutputPeak &&
         Entry.DeepestGain == expected.DeepestGain && Entry.StartFrame % 256 == 0;
}

TEST(ActivityRing, ReaderTakesEveryEntryInOrderWhenItKeepsUp) {
  ActivityRing ring;
  ActivityReader reader(ring);
  std::vector<GateActivity> taken;
  for (std::uint32_t s = 1; s <= 3000; ++s) {
    ring.Publish(EntryOf(s));
    if (s % 500 == 0) {
      EXPECT_EQ(reader.Drain([&](const GateActivity& E) { taken.push_back(E); }), 0u);
    }
  }
  ASSERT_EQ(taken.size(), 3000u);
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].StartFrame, EntryOf(static_cast<std::uint32_t>(i + 1)).StartFrame);
}

TEST(ActivityRing, AReaderMoreThanARingBehindLosesTheOldestAndTakesTheRest) {
  ActivityRing ring;
  ActivityReader reader(ring);
  for (std::uint32_t s = 1; s <= ActivityRing::kCapacity + 300; ++s) ring.Publish(EntryOf(s));
  std::vector<GateActivity> taken;
  EXPECT_EQ(reader.Drain([&](const GateActivity& E) { taken.push_back(E); }), 300u);
  ASSERT_EQ(taken.size(), ActivityRing::kCapacity);
  EXPECT_EQ(taken.front().StartFrame, EntryOf(301).StartFrame);
  EXPECT_EQ(taken.back().StartFrame, EntryOf(ActivityRing::kCapacity + 300).StartFrame);
}

TEST(ActivityRing, ANewReaderStartsAfterWhatWasPublishedAndReadersAreCounted) {
  ActivityRing ring;
  EXPECT_FALSE(ring.Wanted());
  ring.Publish(EntryOf(1));
  ring.AddReader();
  EXPECT_TRUE(ring.Wanted());
  ActivityReader reader(ring);
  int count = 0;
  reader.Drain([&](const GateActivity&) { ++count; });
  EXPECT_EQ(count, 0);
  ring.Publish(EntryOf(2));
  reader.Drain([&](const GateActivity&) { ++count; });
  EXPECT_EQ(count, 1);
  ring.RemoveReader();
  EXPECT_FALSE(ring.Wanted());
}

// A writer that publishes as fast as it can and a reader that sleeps between its reads: every
// entry taken is whole, serials only go up, and taken plus lost is all that was published.
TEST(ActivityRing, AWriterAndASlowReaderAtOnceNeverTearAnEntry) {
  constexpr std::uint32_t kEntries = 300000;
  ActivityRing ring;
  ActivityReader reader(ring);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::uint32_t s = 1; s <= kEntries; ++s) ring.Publish(EntryOf(s));
    done.store(true, std::memory_order_release);
  });
  std::uint64_t taken = 0, lost = 0, torn = 0, backwards = 0, lastStart = 0;
  const auto take = [&](const GateActivity& Entry) {
    ++taken;
    if (!Whole(Entry)) ++torn;
    if (Entry.StartFrame <= lastStart) ++backwards;
    lastStart = Entry.StartFrame;
  };
  while (!done.load(std::memory_order_acquire)) {
    lost += reader.Drain(take);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  writer.join();
  lost += reader.Drain(take);
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(backwards, 0u);
  EXPECT_EQ(taken + lost, kEntries);
  EXPECT_GT(lost, 0u) << "the reader should have fallen behind";
  EXPECT_GT(taken, 0u);
}

}  // namespace
