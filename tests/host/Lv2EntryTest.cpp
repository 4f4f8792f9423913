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

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "model/ParameterText.h"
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
