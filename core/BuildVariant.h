// The three deliverables are one source built with one of these definitions:
// ZUL5_VARIANT_MONO_SC, ZUL5_VARIANT_STEREO_SC or ZUL5_VARIANT_STEREO. This build's row of the
// variant table (model/Variants.h) and the facts the plug-in reads from it. The effect name is what
// hosts list and title the build's windows with; files and chunks carry the product name "ZUL-5"
// whatever the build.
#pragma once

#include <cstdint>

#include "model/Variants.h"

namespace variant {

// ZUL5_VARIANT_SPACE names an inline namespace that keeps the build's own classes (those whose
// code depends on the build) apart when one binary holds all three builds.
#if defined(ZUL5_VARIANT_MONO_SC)
inline constexpr VariantDescription kThis = kVariantTable[kVariantMonoSC];
#define ZUL5_VARIANT_SPACE zul5_mono_sc
#elif defined(ZUL5_VARIANT_STEREO_SC)
inline constexpr VariantDescription kThis = kVariantTable[kVariantStereoSC];
#define ZUL5_VARIANT_SPACE zul5_stereo_sc
#elif defined(ZUL5_VARIANT_STEREO)
inline constexpr VariantDescription kThis = kVariantTable[kVariantStereo];
#define ZUL5_VARIANT_SPACE zul5_stereo
#else
#error "Define one of ZUL5_VARIANT_MONO_SC, ZUL5_VARIANT_STEREO_SC, ZUL5_VARIANT_STEREO"
#endif

constexpr bool kMono = kThis.Channels.Mono();
constexpr bool kHasSideChain = kThis.Channels.HasSideChain();
constexpr std::int32_t kUniqueID = static_cast<std::int32_t>(kThis.UniqueId);
// The side-chain inputs follow the main inputs.
constexpr std::int32_t kNumInputs = kThis.Channels.Inputs();
constexpr std::int32_t kNumOutputs = kThis.Channels.Outputs;
constexpr const char* kAboutTitle = kThis.AboutTitle;
constexpr const char* kEffectName = kThis.EffectName;

}  // namespace variant
