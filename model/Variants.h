// The three plug-ins built from the one source, one row each: the names hosts show, the 32-bit
// unique ID, the LV2 URIs and bundle files, and the channel layout. The VST build picks its row
// by its compile definition (core/BuildVariant.h); the LV2 plug-ins and the tool that writes
// their Turtle take the LV2 columns (formats/lv2/Lv2Layout.h). Header only, without dependencies.
#pragma once

#include <array>
#include <cstdint>

// Four characters as one big-endian 32-bit number, the way plug-in IDs are written.
constexpr std::uint32_t FourChar(char A, char B, char C, char D) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(A)) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(B)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(C)) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(D));
}

// The audio channels of a build.
struct ChannelLayout {
  int MainInputs;  // 1 for mono, 2 for stereo (left, right)
  int SideInputs;  // the external key, as many channels as the main input, or none
  int Outputs;
  int Meters;  // gain meters, one per output channel
  constexpr bool Mono() const { return MainInputs == 1; }
  constexpr bool HasSideChain() const { return SideInputs > 0; }
  constexpr int Inputs() const { return MainInputs + SideInputs; }
};

struct VariantDescription {
  const char* EffectName;  // what hosts list and title the build's windows with; LV2's doap:name
  const char* AboutTitle;  // the first line of the about box
  std::uint32_t UniqueId;
  const char* Lv2Uri;
  const char* Lv2UiUri;     // the editor, an X11 UI in the same binary
  const char* ClapId;       // the plug-in's id in the CLAP file
  const char* Lv2Binary;    // the shared library in the bundle
  const char* Lv2Turtle;    // its description in the bundle
  ChannelLayout Channels;
};

enum VariantIndex : int { kVariantStereo = 0, kVariantStereoSC = 1, kVariantMonoSC = 2 };

// clang-format off
inline constexpr std::array<VariantDescription, 3> kVariantTable = {{
  {.EffectName = "ZUL-5 Stereo", .AboutTitle = "ZUL-5 Stereo by Quelvorn Audio",
   .UniqueId = FourChar('Q', 'v', '1', 'n'),
   .Lv2Uri = "https://quelvorn.audio/plugins/zul-5/stereo", .Lv2UiUri = "https://quelvorn.audio/plugins/zul-5/stereo#ui",
   .ClapId = "audio.quelvorn.zul-5.stereo", .Lv2Binary = "ZUL5_Stereo_lv2.so", .Lv2Turtle = "zul5_stereo.ttl",
   .Channels = {.MainInputs = 2, .SideInputs = 0, .Outputs = 2, .Meters = 2}},
  {.EffectName = "ZUL-5 Stereo SC", .AboutTitle = "ZUL-5 Stereo, ext. side-chain by Quelvorn Audio",
   .UniqueId = FourChar('Q', 'v', '1', 's'),
   .Lv2Uri = "https://quelvorn.audio/plugins/zul-5/stereo-sc",
   .Lv2UiUri = "https://quelvorn.audio/plugins/zul-5/stereo-sc#ui",
   .ClapId = "audio.quelvorn.zul-5.stereo-sc", .Lv2Binary = "ZUL5_Stereo_SC_lv2.so",
   .Lv2Turtle = "zul5_stereo_sc.ttl",
   .Channels = {.MainInputs = 2, .SideInputs = 2, .Outputs = 2, .Meters = 2}},
  {.EffectName = "ZUL-5 Mono SC", .AboutTitle = "ZUL-5 Mono, ext. side-chain by Quelvorn Audio",
   .UniqueId = FourChar('Q', 'v', '1', 'm'),
   .Lv2Uri = "https://quelvorn.audio/plugins/zul-5/mono-sc", .Lv2UiUri = "https://quelvorn.audio/plugins/zul-5/mono-sc#ui",
   .ClapId = "audio.quelvorn.zul-5.mono-sc", .Lv2Binary = "ZUL5_Mono_SC_lv2.so", .Lv2Turtle = "zul5_mono_sc.ttl",
   .Channels = {.MainInputs = 1, .SideInputs = 1, .Outputs = 1, .Meters = 1}},
}};
// clang-format on
