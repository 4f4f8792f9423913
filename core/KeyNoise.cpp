#include "core/KeyNoise.h"

#include <bit>

#include "core/XorshiftJump.h"

namespace {

// A lane's top 24 bits, read as a signed number, are a uniform integer v in [-2^23, 2^23),
// exact in float; the noise is v * 2^-24 * 1e-9, that is (u - 0.5) * 1e-9 for a uniform u in
// [0, 1), computed in float.
constexpr float kNoiseScale = static_cast<float>(1e-9 / 16777216.0);

float NoiseOf(std::uint32_t State) { return static_cast<float>(static_cast<std::int32_t>(State) >> 8) * kNoiseScale; }

std::uint32_t NextSeed(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  const auto seed = static_cast<std::uint32_t>(z ^ (z >> 31));
  return seed != 0 ? seed : 0x9E3779B9u;
}

// Frames shorter than this are stepped one after the other.
constexpr std::int32_t kStretchedFrames = 64;

// One lane's noise for Count frames (at most TKeyNoise::kMaxFrames) and its state after them.
// The steps form one chain from frame to frame, so the frames are cut into eight stretches, each
// started by a jump from the one before and stepped beside the others. A stretch is a power of
// two long, so that each jump is one matrix product; the last stretches may reach past Count
// (Noise has room for kMaxFrames), and the state after frame Count - 1 is kept as it is drawn.
std::uint32_t DrawLane(std::uint32_t State, float* Noise, std::int32_t Count) {
  if (Count < kStretchedFrames) {
    for (std::int32_t i = 0; i < Count; ++i) {
      State = key_noise::XorshiftStep(State);
      Noise[i] = NoiseOf(State);
    }
    return State;
  }
  constexpr int kStretches = 8;
  const auto stretch =
      static_cast<std::int32_t>(std::bit_ceil(static_cast<std::uint32_t>((Count + kStretches - 1) / kStretches)));
  std::uint32_t states[kStretches];
  states[0] = State;
  for (int s = 1; s < kStretches; ++s) {
    states[s] = key_noise::XorshiftJump(states[s - 1], static_cast<std::uint32_t>(stretch));
  }
  const std::int32_t lastFrame = Count - 1;
  std::uint32_t last = State;
  for (std::int32_t k = 0; k < stretch; ++k) {
    for (int s = 0; s < kStretches; ++s) {
      states[s] = key_noise::XorshiftStep(states[s]);
      const std::int32_t frame = s * stretch + k;
      Noise[frame] = NoiseOf(states[s]);
      last = frame == lastFrame ? states[s] : last;
    }
  }
  return last;
}

static_assert(TKeyNoise::kMaxFrames <= 8 * 64, "a stretch of DrawLane is at most 64 frames");

}  // namespace

void TKeyNoise::Seed(std::uint64_t Seed) {
  for (std::uint32_t& state : FStates) state = NextSeed(Seed);
  FLanesBehind = 0;
}

void TKeyNoise::Draw(float* Noise) {
  CatchUp();
  for (int lane = 0; lane < kLanes; ++lane) {
    FStates[lane] = key_noise::XorshiftStep(FStates[lane]);
    Noise[lane] = NoiseOf(FStates[lane]);
  }
}

float TKeyNoise::DrawFrame() {
  FStates[0] = key_noise::XorshiftStep(FStates[0]);
  Owe(1);
  return NoiseOf(FStates[0]);
}

void TKeyNoise::DrawFrames(float* Noise, std::int32_t Count) {
  if (Count <= 0) return;
  FStates[0] = DrawLane(FStates[0], Noise, Count);
  Owe(static_cast<std::uint32_t>(Count));
}

std::uint32_t TKeyNoise::LaneState(int Lane) const {
  return Lane == 0 ? FStates[0] : key_noise::XorshiftJump(FStates[Lane], FLanesBehind);
}

void TKeyNoise::CatchUp() {
  if (FLanesBehind == 0) return;
  for (int lane = 1; lane < kLanes; ++lane) FStates[lane] = key_noise::XorshiftJump(FStates[lane], FLanesBehind);
  FLanesBehind = 0;
}

// The count is taken long before it could wrap at 2^32.
void TKeyNoise::Owe(std::uint32_t Steps) {
  FLanesBehind += Steps;
  if (FLanesBehind >= (1u << 30)) CatchUp();
}
