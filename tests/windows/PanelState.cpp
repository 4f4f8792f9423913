/*
 * Saves and loads a TPanelState as text: a program line, an ab-clicks line, then one value line
 * per parameter carrying the float's raw bits, so values survive exactly; reading accepts lines in
 * any order.
 */
#include "windows/PanelState.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>


bool WritePanelState(const std::string& Path, const TPanelState& State) {
  std::ofstream out(Path);
  out << "program " << State.Program << "\nab-clicks " << State.ABClicks << "\n";
  for (int i = 0; i < kNumParams; ++i)
    out << "value " << i << " " << std::bit_cast<std::uint32_t>(State.Values[i]) << "\n";
  return static_cast<bool>(out);
}

bool ReadPanelState(const std::string& Path, TPanelState& State) {
  std::ifstream in(Path);
  std::string line;
  std::array<bool, kNumParams> seen{};
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "program") {
      words >> State.Program;
    } else if (key == "ab-clicks") {
      words >> State.ABClicks;
    } else if (key == "value") {
      int index = -1;
      std::uint32_t bits = 0;
      words >> index >> bits;
      if (!words || index < 0 || index >= kNumParams) return false;
      State.Values[index] = std::bit_cast<float>(bits);
      seen[index] = true;
    }
    // Also fails on an empty line or a missing number after program or ab-clicks; unknown keys are
    // skipped.
    if (!words) return false;
  }
  // A file lacking any parameter's value line fails, though State may already be partly
  // overwritten.
  return std::all_of(seen.begin(), seen.end(), [](bool s) { return s; });
}
