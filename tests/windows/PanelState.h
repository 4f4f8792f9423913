// The panel's state after a test host's session, written to a file so that another program
// (another platform's build) can compose the same state.
#pragma once

#include <array>
#include <string>

#include "model/ParameterTable.h"

// What the panel shows after a test host's session: the program, how often the A/B button was
// clicked, and every parameter's value (bit for bit).
struct TPanelState {
  int Program = 0;
  int ABClicks = 0;
  std::array<float, kNumParams> Values{};
};

bool WritePanelState(const std::string& Path, const TPanelState& State);
bool ReadPanelState(const std::string& Path, TPanelState& State);
