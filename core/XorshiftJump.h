// The key noise's xorshift32 generator, and jumps of it over many steps at once.
//
// A step is linear over GF(2): each state bit maps to a fixed pattern, and the new state is the
// exclusive or of the patterns of the bits that are set. So n steps are a 32 x 32 bit matrix,
// and the matrices of 2^j steps, squared from one step at compile time, jump any n in one
// matrix product per set bit of n.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace key_noise {

constexpr std::uint32_t XorshiftStep(std::uint32_t s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Column c: the image of state bit c.
using TStepMatrix = std::array<std::uint32_t, 32>;

// Branch-free: a column is masked by its state bit, moved into the lowest place.
constexpr std::uint32_t Apply(const TStepMatrix& Matrix, std::uint32_t State) {
  std::uint32_t result = 0;
  for (std::size_t c = 0; c < 32; ++c) {
    result ^= Matrix[c] & (0u - (State & 1u));
    State >>= 1;
  }
  return result;
}

// Entry j: the matrix of 2^j steps.
constexpr std::array<TStepMatrix, 32> MakeStepPowers() {
  std::array<TStepMatrix, 32> powers{};
  for (int c = 0; c < 32; ++c) powers[0][static_cast<std::size_t>(c)] = XorshiftStep(1u << c);
  for (std::size_t j = 1; j < 32; ++j) {
    for (std::size_t c = 0; c < 32; ++c) powers[j][c] = Apply(powers[j - 1], powers[j - 1][c]);
  }
  return powers;
}

inline constexpr std::array<TStepMatrix, 32> kStepPowers = MakeStepPowers();

// The state Steps steps after State.
constexpr std::uint32_t XorshiftJump(std::uint32_t State, std::uint32_t Steps) {
  for (; Steps != 0; Steps &= Steps - 1) {
    State = Apply(kStepPowers[static_cast<std::size_t>(std::countr_zero(Steps))], State);
  }
  return State;
}

}  // namespace key_noise
