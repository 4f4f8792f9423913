// The ports of the LV2 plug-ins and their URIs: one layout shared by the plug-ins and the tool
// that writes their Turtle, so that an index means the same port on both sides. In order: the
// main audio inputs, the side-chain inputs, the audio outputs, one control input per shown
// parameter (the reserved ones are left out), the gain meters as control outputs, and the MIDI
// input as an atom sequence. The editor is an X11 UI in the same binary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "model/ParameterTable.h"
#include "model/ParameterText.h"
#include "model/Parameters.h"
#include "model/Variants.h"

namespace lv2_layout {

// The parameters with a control port, in port order: every one but the reserved, in index order.
inline constexpr const auto& kControlParameters = kShownParameters;

// The control (0-based, in port order) of a parameter; -1 for one without a port.
constexpr int ControlOf(int Parameter) {
  for (std::size_t c = 0; c < kControlParameters.size(); ++c)
    if (kControlParameters[c] == Parameter) return static_cast<int>(c);
  return -1;
}

// The ports that take whole numbers (lv2:integer): the integers and the lists (the lists are
// also lv2:enumeration).
constexpr bool IsWholeNumberPort(int Parameter) { return IsWholeNumberParameter(Parameter); }

// What a control port shows for a parameter's normalised value (see DisplayValueOf).
inline float DisplayOf(int Parameter, float Normalised) { return DisplayValueOf(Parameter, Normalised); }

struct TLayout {
  int MainInputs, SideInputs, Outputs, Meters;
  constexpr int FirstSideInput() const { return MainInputs; }
  constexpr int FirstOutput() const { return MainInputs + SideInputs; }
  constexpr int FirstControl() const { return FirstOutput() + Outputs; }
  constexpr int FirstMeter() const { return FirstControl() + static_cast<int>(kControlParameters.size()); }
  constexpr int MidiInput() const { return FirstMeter() + Meters; }
  constexpr int PortCount() const { return MidiInput() + 1; }
};

struct TVariant {
  const char* Uri;
  const char* Name;    // doap:name
  const char* Binary;  // the shared library in the bundle
  const char* Turtle;  // its description in the bundle
  TLayout Layout;
  const char* UiUri;  // the editor (an X11 UI in the same binary)
};

// The LV2 columns of a row of the variant table.
constexpr TVariant Lv2Variant(const VariantDescription& Variant) {
  const ChannelLayout& channels = Variant.Channels;
  return {Variant.Lv2Uri,
          Variant.EffectName,
          Variant.Lv2Binary,
          Variant.Lv2Turtle,
          {channels.MainInputs, channels.SideInputs, channels.Outputs, channels.Meters},
          Variant.Lv2UiUri};
}

constexpr TVariant kStereo = Lv2Variant(kVariantTable[kVariantStereo]);
constexpr TVariant kStereoSC = Lv2Variant(kVariantTable[kVariantStereoSC]);
constexpr TVariant kMonoSC = Lv2Variant(kVariantTable[kVariantMonoSC]);
// Every plug-in of the bundle, in the variant table's order.
constexpr std::array<TVariant, kVariantTable.size()> kVariants = [] {
  std::array<TVariant, kVariantTable.size()> variants{};
  for (std::size_t v = 0; v < kVariantTable.size(); ++v) variants[v] = Lv2Variant(kVariantTable[v]);
  return variants;
}();

// The key under which the state holds the current program, compressed as every format keeps it.
constexpr const char* kStateProgramUri = "https://quelvorn.audio/plugins/zul-5/state#program";

// Our own extension (extension_data of this URI): seeds the key noise, taken over at the start
// of the next run, so that renders repeat bit for bit, as the VST build's vendor call does.
constexpr const char* kKeyNoiseSeedUri = "https://quelvorn.audio/plugins/zul-5/ext#keyNoiseSeed";
struct TKeyNoiseSeedInterface {
  void (*Seed)(void* Instance, std::uint64_t Seed);
};

}  // namespace lv2_layout
