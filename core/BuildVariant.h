// The three deliverables are one source built with one of these definitions:
// ZUL5_VARIANT_MONO_SC, ZUL5_VARIANT_STEREO_SC or ZUL5_VARIANT_STEREO. The effect name is what
// hosts list and title the build's windows with; files and chunks carry the product name
// "ZUL-5" whatever the build.
#pragma once

#include <cstdint>

#include "formats/vst2/VstInterface.h"

namespace variant {

#if defined(ZUL5_VARIANT_MONO_SC)
constexpr bool kMono = true;
constexpr bool kHasSideChain = true;
constexpr std::int32_t kUniqueID = vst::FourCC('Q', 'v', '1', 'm');
constexpr std::int32_t kNumInputs = 2;
constexpr std::int32_t kNumOutputs = 1;
constexpr const char* kAboutTitle = "ZUL-5 Mono, ext. side-chain by Quelvorn Audio";
constexpr const char* kEffectName = "ZUL-5 Mono SC";
#elif defined(ZUL5_VARIANT_STEREO_SC)
constexpr bool kMono = false;
constexpr bool kHasSideChain = true;
constexpr std::int32_t kUniqueID = vst::FourCC('Q', 'v', '1', 's');
constexpr std::int32_t kNumInputs = 4;
constexpr std::int32_t kNumOutputs = 2;
constexpr const char* kAboutTitle = "ZUL-5 Stereo, ext. side-chain by Quelvorn Audio";
constexpr const char* kEffectName = "ZUL-5 Stereo SC";
#elif defined(ZUL5_VARIANT_STEREO)
constexpr bool kMono = false;
constexpr bool kHasSideChain = false;
constexpr std::int32_t kUniqueID = vst::FourCC('Q', 'v', '1', 'n');
constexpr std::int32_t kNumInputs = 2;
constexpr std::int32_t kNumOutputs = 2;
constexpr const char* kAboutTitle = "ZUL-5 Stereo by Quelvorn Audio";
constexpr const char* kEffectName = "ZUL-5 Stereo";
#else
#error "Define one of ZUL5_VARIANT_MONO_SC, ZUL5_VARIANT_STEREO_SC, ZUL5_VARIANT_STEREO"
#endif

}  // namespace variant
