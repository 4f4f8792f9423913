#include "tools/factory-data/FactoryAssignments.h"

#include <algorithm>
#include <iterator>

namespace {

struct TBinding {
  int Controller;
  std::int32_t Parameter;
};

// Parameter indices: 0 Effect, 1 Thrshold, 2 Attack, 3 Hold, 4 Decay, 5 Ducking, 6 Range,
// 7 Knee, 8 Ratio, 9 StLink, 11 Listen, 12 LoCut, 13 HiCut.
constexpr TBinding kFactoryBindings[] = {
    {16, 1},  {17, 6},  {18, 2},  {19, 3},  {20, 4},  {21, 8},  {22, 7},
    {23, 12}, {24, 13}, {80, 0},  {81, 5},  {82, 9},  {83, 11},
};

}  // namespace

void FillFactoryAssignments(std::int32_t (&Table)[128]) {
  std::fill(std::begin(Table), std::end(Table), -1);
  for (const TBinding& binding : kFactoryBindings) Table[binding.Controller] = binding.Parameter;
}
