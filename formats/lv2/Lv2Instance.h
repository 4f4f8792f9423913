// What the plug-in and the editor of one LV2 binary share: which of the three plug-ins it is, and
// what the editor may reach of a plug-in instance when the host grants it access to the instance.
#pragma once

#include <cstdint>

#include "core/BuildVariant.h"
#include "formats/lv2/Lv2Layout.h"

class ActivityRing;
class TMidiHandler;

inline constexpr lv2_layout::TVariant kThisVariant =
    variant::kMono ? lv2_layout::kMonoSC : (variant::kHasSideChain ? lv2_layout::kStereoSC : lv2_layout::kStereo);

// The MIDI handler of the LV2 instance Handle (an instance of this binary's plug-in).
TMidiHandler* Lv2InstanceLearnHandler(void* Handle);
// What the gate of the instance Handle does, for the editor's activity view.
ActivityRing* Lv2InstanceActivity(void* Handle);
// The control values the instance Handle last took from its ports, in display units, one per
// control port into Values; answers how many runs the instance has had (each takes every port).
std::uint32_t Lv2InstanceTakenControls(void* Handle, float* Values);
