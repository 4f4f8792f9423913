// The LV2 plug-ins through their entry point, as an LV2 host drives them (our own minimal host:
// URID map, ports, runs): the same output as the VST 2.x library of the build for the same input,
// control moves and MIDI keying, bit for bit; and the odd hosts: rates no gate runs at, runs
// before activation, ports left unconnected, values that are not numbers, runs longer than a
// chunk.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "model/ParameterText.h"
#include "formats/lv2/InlineDisplay.h"
#include "formats/lv2/Lv2Layout.h"
#include "support/Lv2TestInstance.h"
#include "support/PluginHost.h"

namespace {

using lv2_layout::TVariant;
using testsupport::TLv2Instance;

std::vector<std::vector<float>> Signal(int Channels, int Frames, int Seed) {
  std::vector<std::vector<float>> planes(static_cast<std::size_t>(Channels), std::vector<float>(static_cast<std::size_t>(Frames)));
  std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(Seed + 1);
  for (int c = 0; c < Channels; ++c)
    for (int i = 0; i < Frames; ++i) {
      state = state * 1664525u + 1013904223u;
      const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
      // Bursts over a quiet floor, so that the gate opens and closes.
      const bool burst = (i / 6000) % 2 == 1;
      planes[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = noise * (burst ? 0.8f : 0.002f);
    }
  return planes;
}

class Lv2EntryTest : public ::testing::TestWithParam<TVariant> {};

// The host's side of the inline display: it counts the plug-in's requests for a new picture.
struct TInlineHost {
  int Requests = 0;
  inline_display::QueueDraw QueueDraw{this, [](void* Handle) { ++static_cast<TInlineHost*>(Handle)->Requests; }};
  LV2_Feature Feature{inline_display::kQueueDrawUri, &QueueDraw};
};

// Frames of a 1 kHz tone at -6 dBFS (Loud) or -70 dBFS into every input.
void PlayTone(TLv2Instance& Instance, std::vector<std::vector<float>>& In, bool Loud, int Blocks) {
  for (int b = 0; b < Blocks; ++b) {
    for (auto& plane : In)
      for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = (Loud ? 0.5f : 0.0003f) * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 1000.0 * static_cast<double>(i) / 48000.0));
    Instance.Run(static_cast<int>(In.front().size()));
  }
}

// The picture's pixel at the dot's place on the curve plot of Size pixels for a key level and
// the gain applied, both in dB (the plot's axes run from -72 to 0 dB).
std::uint32_t DotPixel(const inline_display::ImageSurface& Picture, int Size, double KeyDb, double GainDb) {
  const auto along = [Size](double Db) { return (std::max(Db, -72.0) + 72.0) / 72.0 * (Size - 1); };
  // The dot stays whole inside the plot (its radius is about 3 pixels at this size).
  const int x = std::clamp(static_cast<int>(along(KeyDb) + 0.5), 3, Size - 4);
  const int y = std::clamp(static_cast<int>(Size - 1 - along(KeyDb + GainDb) + 0.5), 3, Size - 4);
  std::uint32_t pixel;
  std::memcpy(&pixel, Picture.Data + y * Picture.Stride + x * 4, sizeof pixel);
  return pixel;
}

// Ardour's inline display: nothing is traced until the host asks for a picture; then the plug-in
// asks for new ones as the gate works (at most 25 a second), and the picture of the factory
// program shows the dot where the tone's level and the gate's gain put it: open at -6 dB, closed
// by the range (-40 dB) at -70 dB; the gain reduction band lies beside the curve.
TEST_P(Lv2EntryTest, InlineDisplayDrawsTheCurveWithTheLiveDotAndAsksForNewPictures) {
  const TVariant variant = GetParam();
  TInlineHost host;
  TLv2Instance lv2(variant, 48000.0, true, &host.Feature);
  ASSERT_NE(lv2.Handle, nullptr);
  const auto* display = static_cast<const inline_display::Interface*>(lv2.Descriptor->extension_data(inline_display::kInterfaceUri));
  ASSERT_NE(display, nullptr);
  const int inputs = variant.Layout.MainInputs + variant.Layout.SideInputs;
  std::vector<std::vector<float>> in(static_cast<std::size_t>(inputs), std::vector<float>(480));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(variant.Layout.Outputs), std::vector<float>(480));
  lv2.ConnectAll(in, out);
  for (const int parameter : lv2_layout::kControlParameters)
    lv2.Control(parameter) = lv2_layout::DisplayOf(parameter, FactoryPrograms[0][parameter]);
  lv2.Descriptor->activate(lv2.Handle);
  PlayTone(lv2, in, true, 100);
  EXPECT_EQ(host.Requests, 0);
  const inline_display::ImageSurface* picture = display->Render(lv2.Handle, 150, 80);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Width, 150);
  EXPECT_EQ(picture->Height, 80);
  EXPECT_EQ(picture->Stride, 600);
  PlayTone(lv2, in, true, 100);  // one second
  EXPECT_GE(host.Requests, 10);
  EXPECT_LE(host.Requests, 26);
  picture = display->Render(lv2.Handle, 150, 80);
  EXPECT_EQ(DotPixel(*picture, 80, -6.0, 0.0), 0xFFFFFFFFu);
  PlayTone(lv2, in, false, 100);
  picture = display->Render(lv2.Handle, 150, 80);
  EXPECT_EQ(DotPixel(*picture, 80, -70.0, -40.0), 0xFFFFFFFFu);
  // The reduction band of the last second, from the top of the strip beside the curve.
  std::uint32_t band;
  std::memcpy(&band, picture->Data + 10 * picture->Stride + 140 * 4, sizeof band);
  EXPECT_GT((band >> 16) & 0xFF, 0x80u) << std::hex << band;
  EXPECT_LT(band & 0xFF, 0x60u) << std::hex << band;
}

const char* VstName(const TVariant& Variant) {
  if (std::strcmp(Variant.Uri, lv2_layout::kStereo.Uri) == 0) return "ZUL5_Stereo";
  if (std::strcmp(Variant.Uri, lv2_layout::kStereoSC.Uri) == 0) return "ZUL5_Stereo_SC";
  return "ZUL5_Mono_SC";
}

// The same input, the same control moves between blocks and the same MIDI keying give the same
// output as the VST 2.x library, bit for bit.
TEST_P(Lv2EntryTest, RendersAsTheVstBuildDoes) {
  const TVariant variant = GetParam();
  const auto& layout = variant.Layout;
  constexpr int kBlock = 256, kBlocks = 160;
  const int inputs = layout.MainInputs + layout.SideInputs;
  const auto source = Signal(inputs, kBlock * kBlocks, 3);

  testhost::TPluginLibrary library(testhost::PluginPath(VstName(variant)));
  ASSERT_TRUE(library.Loaded());
  testhost::TPluginInstance vst(library);
  vst.Start(48000.0f, kBlock);
  TLv2Instance lv2(variant, 48000.0);
  ASSERT_NE(lv2.Handle, nullptr);
  std::vector<std::vector<float>> in(static_cast<std::size_t>(inputs), std::vector<float>(kBlock));
  std::vector<std::vector<float>> outVst(static_cast<std::size_t>(layout.Outputs), std::vector<float>(kBlock));
  std::vector<std::vector<float>> outLv2 = outVst;
  lv2.ConnectAll(in, outLv2);
  for (const int parameter : lv2_layout::kControlParameters) lv2.Control(parameter) = lv2_layout::DisplayOf(parameter, vst.GetParameter(parameter));
  // Both keys get the same noise.
  const auto* seed = static_cast<const lv2_layout::TKeyNoiseSeedInterface*>(
      lv2.Descriptor->extension_data(lv2_layout::kKeyNoiseSeedUri));
  ASSERT_NE(seed, nullptr);
  seed->Seed(lv2.Handle, 7);
  vst.Dispatch(vst::effVendorSpecific, vst::FourCC('Q', 'v', 'S', 'd'), 7);
  lv2.Descriptor->activate(lv2.Handle);
  int differing = 0;
  for (int block = 0; block < kBlocks; ++block) {
    // Threshold and LoCut glide, Ratio jumps, and from the middle on MIDI keys the gate.
    if (block % 4 == 0) {
      const float threshold = -60.0f + 0.25f * static_cast<float>(block);
      lv2.Control(kParamThreshold) = threshold;
      vst.SetParameter(kParamThreshold, NormalisedFromDisplay(kParamThreshold, threshold));
      const float locut = 40.0f + static_cast<float>(block);
      lv2.Control(kParamLowCut) = locut;
      vst.SetParameter(kParamLowCut, NormalisedFromDisplay(kParamLowCut, locut));
    }
    if (block == 40) {
      lv2.Control(kParamRatio) = 7.0f;
      vst.SetParameter(kParamRatio, NormalisedFromDisplay(kParamRatio, 7.0));
    }
    if (block == 80) {
      lv2.Control(kParamSideChain) = 2.0f;
      vst.SetParameter(kParamSideChain, NormalisedFromDisplay(kParamSideChain, 2.0));
    }
    lv2.ClearMidi();
    if (block >= 80 && block % 10 == 0) {
      const int frame = 17 + block % 7;
      const std::uint8_t status = (block / 10) % 2 == 0 ? 0x90 : 0x80;
      lv2.AddMidi(frame, status, 60, 100);
      vst.SendMidi({{frame, status, 60, 100}});
    }
    for (int c = 0; c < inputs; ++c)
      std::copy_n(source[static_cast<std::size_t>(c)].begin() + block * kBlock, kBlock, in[static_cast<std::size_t>(c)].begin());
    auto vstIn = in;
    vst.ProcessReplacing(vstIn, outVst, kBlock);
    lv2.Run(kBlock);
    for (int o = 0; o < layout.Outputs; ++o)
      for (int i = 0; i < kBlock; ++i)
        differing += std::memcmp(&outVst[static_cast<std::size_t>(o)][static_cast<std::size_t>(i)],
                                 &outLv2[static_cast<std::size_t>(o)][static_cast<std::size_t>(i)], sizeof(float)) != 0;
  }
  EXPECT_EQ(differing, 0);
  for (int m = 0; m < layout.Meters; ++m) {
    const float meter = lv2.Controls[static_cast<std::size_t>(layout.FirstMeter() + m)];
    EXPECT_TRUE(meter >= 0.0f && meter <= 1.0f) << meter;
  }
  lv2.Descriptor->deactivate(lv2.Handle);
}

// Hosts may hand the same buffers for the main inputs and the outputs: the output is the same.
TEST_P(Lv2EntryTest, ProcessesInPlace) {
  const TVariant variant = GetParam();
  const auto& layout = variant.Layout;
  constexpr int kBlock = 300, kBlocks = 60;
  const int inputs = layout.MainInputs + layout.SideInputs;
  const auto source = Signal(inputs, kBlock * kBlocks, 5);
  TLv2Instance apart(variant, 44100.0), inPlace(variant, 44100.0);
  ASSERT_NE(apart.Handle, nullptr);
  ASSERT_NE(inPlace.Handle, nullptr);
  std::vector<std::vector<float>> in(static_cast<std::size_t>(inputs), std::vector<float>(kBlock));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(layout.Outputs), std::vector<float>(kBlock));
  std::vector<std::vector<float>> shared(static_cast<std::size_t>(inputs), std::vector<float>(kBlock));
  apart.ConnectAll(in, out);
  inPlace.ConnectAll(shared, shared);  // outputs on the main inputs' buffers
  for (TLv2Instance* instance : {&apart, &inPlace}) {
    static_cast<const lv2_layout::TKeyNoiseSeedInterface*>(instance->Descriptor->extension_data(lv2_layout::kKeyNoiseSeedUri))
        ->Seed(instance->Handle, 3);
    instance->Control(kParamThreshold) = -40.0f;
    instance->Descriptor->activate(instance->Handle);
  }
  int differing = 0;
  for (int block = 0; block < kBlocks; ++block) {
    for (int c = 0; c < inputs; ++c) {
      std::copy_n(source[static_cast<std::size_t>(c)].begin() + block * kBlock, kBlock, in[static_cast<std::size_t>(c)].begin());
      std::copy_n(source[static_cast<std::size_t>(c)].begin() + block * kBlock, kBlock, shared[static_cast<std::size_t>(c)].begin());
    }
    apart.Run(kBlock);
    inPlace.Run(kBlock);
    for (int o = 0; o < layout.Outputs; ++o)
      differing += std::memcmp(out[static_cast<std::size_t>(o)].data(), shared[static_cast<std::size_t>(o)].data(),
                               sizeof(float) * kBlock) != 0;
  }
  EXPECT_EQ(differing, 0);
}

// A host's saved state, as a store of keyed values.
struct TStateStore {
  std::map<uint32_t, std::pair<uint32_t, std::vector<char>>> Values;
  static LV2_State_Status Store(LV2_State_Handle Handle, uint32_t Key, const void* Value, size_t Size, uint32_t Type,
                                uint32_t) {
    const auto* bytes = static_cast<const char*>(Value);
    static_cast<TStateStore*>(Handle)->Values[Key] = {Type, std::vector<char>(bytes, bytes + Size)};
    return LV2_STATE_SUCCESS;
  }
  static const void* Retrieve(LV2_State_Handle Handle, uint32_t Key, size_t* Size, uint32_t* Type, uint32_t* Flags) {
    auto& values = static_cast<TStateStore*>(Handle)->Values;
    const auto found = values.find(Key);
    if (found == values.end()) return nullptr;
    *Size = found->second.second.size();
    *Type = found->second.first;
    *Flags = LV2_STATE_IS_POD;
    return found->second.second.data();
  }
};

// The state is the VST build's program chunk: saved from one instance after control moves, it
// brings another instance to the same program, bit for bit; a damaged chunk changes nothing.
TEST_P(Lv2EntryTest, StateIsTheProgramChunk) {
  const TVariant variant = GetParam();
  const auto& layout = variant.Layout;
  std::vector<std::vector<float>> in(static_cast<std::size_t>(layout.MainInputs + layout.SideInputs),
                                     std::vector<float>(512, 0.1f));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(layout.Outputs), std::vector<float>(512));
  TLv2Instance first(variant, 44100.0);
  ASSERT_NE(first.Handle, nullptr);
  first.ConnectAll(in, out);
  for (const int parameter : lv2_layout::kControlParameters) first.Control(parameter) = std::nanf("");
  first.Control(kParamRatio) = 6.5f;
  first.Control(kParamDucking) = 1.0f;
  first.Control(kParamHighCut) = 3.0f;
  first.Descriptor->activate(first.Handle);
  for (int i = 0; i < 40; ++i) first.Run(512);
  const auto* state = static_cast<const LV2_State_Interface*>(first.Descriptor->extension_data(LV2_STATE__interface));
  ASSERT_NE(state, nullptr);
  TStateStore saved;
  ASSERT_EQ(state->save(first.Handle, &TStateStore::Store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  ASSERT_EQ(saved.Values.size(), 1u);

  // The same chunk as the VST library's for the same program.
  testhost::TPluginLibrary library(testhost::PluginPath(VstName(variant)));
  testhost::TPluginInstance vst(library);
  vst.SetParameter(kParamRatio, NormalisedFromDisplay(kParamRatio, 6.5));
  vst.SetParameter(kParamDucking, 1.0f);
  vst.SetParameter(kParamHighCut, NormalisedFromDisplay(kParamHighCut, 3.0));
  void* chunk = nullptr;
  const auto size = vst.Dispatch(vst::effGetChunk, 1, 0, &chunk);
  const std::vector<char>& bytes = saved.Values.begin()->second.second;
  ASSERT_EQ(static_cast<vst::IntPtr>(bytes.size()), size);
  EXPECT_EQ(std::memcmp(bytes.data(), chunk, bytes.size()), 0);

  TLv2Instance second(variant, 44100.0);
  ASSERT_EQ(state->restore(second.Handle, &TStateStore::Retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  TStateStore again;
  state->save(second.Handle, &TStateStore::Store, &again, 0, nullptr);
  EXPECT_EQ(again.Values, saved.Values);

  TStateStore damaged = saved;
  auto& damagedBytes = damaged.Values.begin()->second.second;
  damagedBytes.resize(damagedBytes.size() / 2);
  TLv2Instance third(variant, 44100.0);
  TStateStore before;
  state->save(third.Handle, &TStateStore::Store, &before, 0, nullptr);
  EXPECT_NE(state->restore(third.Handle, &TStateStore::Retrieve, &damaged, 0, nullptr), LV2_STATE_SUCCESS);
  TStateStore after;
  state->save(third.Handle, &TStateStore::Store, &after, 0, nullptr);
  EXPECT_EQ(after.Values, before.Values);
}

// Hosts that misbehave get a refusal or sound output, never a crash.
TEST_P(Lv2EntryTest, OddHostsGetARefusalOrSoundOutput) {
  const TVariant variant = GetParam();
  for (const double rate : {0.0, -44100.0, std::nan(""), 1e12}) {
    TLv2Instance refused(variant, rate);
    EXPECT_EQ(refused.Handle, nullptr) << rate;
  }
  // Without a URID map: no MIDI, everything else as usual.
  TLv2Instance noMap(variant, 44100.0, false);
  ASSERT_NE(noMap.Handle, nullptr);
  // No port connected, run before activation, a run far longer than a chunk.
  noMap.Run(64);
  noMap.Descriptor->activate(noMap.Handle);
  noMap.Run(10000);
  // Connected, with controls that are not numbers or lie outside their ranges.
  const auto& layout = variant.Layout;
  std::vector<std::vector<float>> in(static_cast<std::size_t>(layout.MainInputs + layout.SideInputs),
                                     std::vector<float>(9000, 0.5f));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(layout.Outputs), std::vector<float>(9000));
  TLv2Instance odd(variant, 96000.0);
  ASSERT_NE(odd.Handle, nullptr);
  odd.ConnectAll(in, out);
  for (const int parameter : lv2_layout::kControlParameters) odd.Control(parameter) = std::nanf("");
  odd.Control(kParamThreshold) = 1e30f;
  odd.Control(kParamAttack) = -5.0f;
  odd.Control(kParamHighCut) = std::numeric_limits<float>::infinity();
  odd.Descriptor->activate(odd.Handle);
  odd.Run(9000);
  for (const auto& plane : out)
    for (const float sample : plane) ASSERT_TRUE(std::isfinite(sample));
}

INSTANTIATE_TEST_SUITE_P(Builds, Lv2EntryTest, ::testing::ValuesIn(lv2_layout::kVariants),
                         [](const ::testing::TestParamInfo<TVariant>& Info) {
                           std::string name = VstName(Info.param);
                           return name;
                         });

}  // namespace
