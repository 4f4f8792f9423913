// A jump of the key noise's generator must land where as many single steps land: the block
// routine draws the first lane frame by frame and jumps the others.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/XorshiftJump.h"

namespace {

TEST(XorshiftJump, LandsWhereSingleStepsLand) {
  const std::uint32_t states[] = {1u, 0x9E3779B9u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u};
  const std::uint32_t steps[] = {0u, 1u, 2u, 7u, 63u, 64u, 511u, 512u, 1000u, 65535u, 65536u};
  for (const std::uint32_t state : states) {
    for (const std::uint32_t n : steps) {
      std::uint32_t stepped = state;
      for (std::uint32_t i = 0; i < n; ++i) stepped = key_noise::XorshiftStep(stepped);
      EXPECT_EQ(key_noise::XorshiftJump(state, n), stepped) << "state " << state << ", " << n << " steps";
    }
  }
}

// Computed at compile time as well.
static_assert(key_noise::XorshiftJump(1u, 3u) ==
              key_noise::XorshiftStep(key_noise::XorshiftStep(key_noise::XorshiftStep(1u))));

}  // namespace
