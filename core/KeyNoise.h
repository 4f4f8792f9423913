// The key noise: a uniform noise of about 1e-9 added to the detector's key, so that digital
// silence and denormal-prone levels never reach the detector as exact zeros.
//
// Eight xorshift32 generators (lanes) run side by side, so that a block draws eight frames at
// once. A sub-block of one frame draws once from every lane and uses the first lane's value;
// frames drawn that way (DrawFrame, DrawFrames) step the first lane alone, and the steps the
// other lanes owe for them are counted and taken in one jump when those lanes are next read.
// The values are the same as if every lane had stepped on every such frame.
#pragma once

#include <cstdint>

class TKeyNoise {
 public:
  static constexpr int kLanes = 8;
  // DrawFrames draws at most this many frames per call.
  static constexpr std::int32_t kMaxFrames = 512;

  // Spreads one seed over the lanes (splitmix64; no lane is ever zero).
  void Seed(std::uint64_t Seed);
  // One value per lane into Noise[0..kLanes).
  void Draw(float* Noise);
  // One frame: every lane steps, the first lane's value is answered.
  float DrawFrame();
  // DrawFrame for Count frames (at most kMaxFrames), into Noise[0..Count).
  void DrawFrames(float* Noise, std::int32_t Count);
  // The state a lane would step from next, its owed steps taken.
  std::uint32_t LaneState(int Lane) const;

 private:
  void CatchUp();
  void Owe(std::uint32_t Steps);

  std::uint32_t FStates[kLanes] = {};
  // Steps lanes 1 .. kLanes - 1 owe.
  std::uint32_t FLanesBehind = 0;
};
