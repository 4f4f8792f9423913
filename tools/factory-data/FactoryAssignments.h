// The controller bindings of the factory assignment file.
#pragma once

#include <cstdint>

// Fills the 128 entries: general-purpose controllers 16 to 19 and the undefined controllers 20 to
// 24 drive the continuous gate controls, general-purpose controllers 5 to 8 (80 to 83) the
// switches. Channel volume (7) and the other controllers a host may send on its own stay free.
void FillFactoryAssignments(std::int32_t (&Table)[128]);
