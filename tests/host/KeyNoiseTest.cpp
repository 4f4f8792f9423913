// The key noise must give the values of eight generators that all step on every frame drawn,
// whether frames are drawn eight at a time, one at a time or as a run of first-lane values
// (whose stretches and owed steps are the faster way to the same numbers).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "core/KeyNoise.h"
#include "core/XorshiftJump.h"

namespace {

// Every lane steps on every draw; a frame's value is the first lane's.
class TPlainNoise {
 public:
  explicit TPlainNoise(const TKeyNoise& Noise) {
    for (int lane = 0; lane < TKeyNoise::kLanes; ++lane) FStates[lane] = Noise.LaneState(lane);
  }
  void Step() {
    for (std::uint32_t& state : FStates) state = key_noise::XorshiftStep(state);
  }
  float Value(int Lane) const {
    return static_cast<float>(static_cast<std::int32_t>(FStates[Lane]) >> 8) * static_cast<float>(1e-9 / 16777216.0);
  }
  std::uint32_t State(int Lane) const { return FStates[Lane]; }

 private:
  std::uint32_t FStates[TKeyNoise::kLanes];
};

void ExpectSameLanes(const TKeyNoise& Noise, const TPlainNoise& Plain, const char* After) {
  for (int lane = 0; lane < TKeyNoise::kLanes; ++lane) {
    EXPECT_EQ(Noise.LaneState(lane), Plain.State(lane)) << "lane " << lane << " after " << After;
  }
}

TEST(KeyNoise, DrawsWhatEveryLaneSteppingOnEveryFrameDraws) {
  // A run of first-lane values of each length, each followed by a frame alone and a group of
  // eight (which reads the lanes that owed steps).
  const std::int32_t runs[] = {1, 7, 63, 64, 65, 100, 255, 256, 257, 300, 511, 512};
  for (const std::uint64_t seed : {1ull, 12345ull, 0x5A554C35ull}) {
    TKeyNoise noise;
    noise.Seed(seed);
    TPlainNoise plain(noise);
    for (const std::int32_t run : runs) {
      std::vector<float> values(TKeyNoise::kMaxFrames, 0.0f);
      noise.DrawFrames(values.data(), run);
      for (std::int32_t i = 0; i < run; ++i) {
        plain.Step();
        ASSERT_EQ(std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(i)]),
                  std::bit_cast<std::uint32_t>(plain.Value(0)))
            << "frame " << i << " of a run of " << run << ", seed " << seed;
      }
      ExpectSameLanes(noise, plain, "a run");
      const float frame = noise.DrawFrame();
      plain.Step();
      EXPECT_EQ(std::bit_cast<std::uint32_t>(frame), std::bit_cast<std::uint32_t>(plain.Value(0)));
      float group[TKeyNoise::kLanes];
      noise.Draw(group);
      plain.Step();
      for (int lane = 0; lane < TKeyNoise::kLanes; ++lane) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(group[lane]), std::bit_cast<std::uint32_t>(plain.Value(lane)))
            << "lane " << lane << " after a run of " << run;
      }
      ExpectSameLanes(noise, plain, "a group");
    }
  }
}

TEST(KeyNoise, SeedsEveryLaneApartAndNeverZero) {
  TKeyNoise noise;
  noise.Seed(0);
  for (int lane = 0; lane < TKeyNoise::kLanes; ++lane) {
    EXPECT_NE(noise.LaneState(lane), 0u) << "lane " << lane;
    for (int other = 0; other < lane; ++other) EXPECT_NE(noise.LaneState(lane), noise.LaneState(other));
  }
  // A new seed forgets the steps the lanes owed.
  float values[TKeyNoise::kMaxFrames];
  noise.DrawFrames(values, 300);
  TKeyNoise fresh;
  fresh.Seed(9);
  noise.Seed(9);
  for (int lane = 0; lane < TKeyNoise::kLanes; ++lane) EXPECT_EQ(noise.LaneState(lane), fresh.LaneState(lane));
}

}  // namespace
