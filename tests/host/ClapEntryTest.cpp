// The CLAP file through its entry, as a CLAP host drives it (our own small host): the three
// descriptors, the ports and parameters each plug-in offers, renders equal bit for bit to the
// VST 2.x library of the same build (parameter events at odd frames split the block where a VST
// host's two calls would, MIDI keying at its frames), the state shared with the VST build, and
// the odd hosts (unknown events, values that are not numbers, calls out of order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "formats/clap/ClapPlugin.h"
#include "model/FactoryPrograms.h"
#include "model/ParameterText.h"
#include "model/Variants.h"
#include "support/ClapTestHost.h"
#include "support/PluginHost.h"

namespace {

using testsupport::TClapEvents;
using testsupport::TClapFile;
using testsupport::TClapPlugin;

// Picks the VST library of the same build by UniqueId. Any variant that is neither the stereo nor
// the stereo side-chain one maps to the mono side-chain library.
const char* VstName(const VariantDescription& Variant) {
  if (Variant.UniqueId == kVariantTable[kVariantStereo].UniqueId) return "ZUL5_Stereo";
  if (Variant.UniqueId == kVariantTable[kVariantStereoSC].UniqueId) return "ZUL5_Stereo_SC";
  return "ZUL5_Mono_SC";
}

// A function-local static, so the CLAP file is opened on first use and shared by every test in the
// process.
TClapFile& File() {
  static TClapFile file(ZUL5_CLAP_FILE);
  return file;
}

TEST(ClapFile, HoldsTheThreePluginsWithTheirOwnIdsNamesAndFeatures) {
  ASSERT_NE(File().Entry, nullptr);
  ASSERT_NE(File().Factory, nullptr);
  EXPECT_EQ(File().Entry->GetFactory("no.such.factory"), nullptr);
  const clap::PluginFactory& factory = *File().Factory;
  // One descriptor per entry of kVariantTable. Descriptor i must match table entry i, so the
  // factory keeps the table's order.
  ASSERT_EQ(factory.GetPluginCount(&factory), kVariantTable.size());
  std::set<std::string> ids;
  for (std::uint32_t i = 0; i < factory.GetPluginCount(&factory); ++i) {
    const clap::PluginDescriptor& d = *factory.GetPluginDescriptor(&factory, i);
    const VariantDescription& variant = kVariantTable[i];
    EXPECT_STREQ(d.Id, variant.ClapId);
    EXPECT_STREQ(d.Name, variant.EffectName);
    EXPECT_STREQ(d.Vendor, "Quelvorn Audio");
    EXPECT_STREQ(d.Version, "1.02");
    EXPECT_EQ(d.ClapVersion.Major, 1u);
    ids.insert(d.Id);
    std::set<std::string> features;
    // Features is a null-terminated array of strings. It is collected into a set so that order
    // does not matter.
    for (const char* const* f = d.Features; *f != nullptr; ++f) features.insert(*f);
    for (const char* wanted : {"audio-effect", "gate", "expander"}) EXPECT_TRUE(features.count(wanted)) << wanted;
    // The mono or stereo feature follows the variant's channel layout.
    EXPECT_TRUE(features.count(variant.Channels.Mono() ? "mono" : "stereo"));
  }
  // A set smaller than the table would mean two descriptors share an id.
  EXPECT_EQ(ids.size(), kVariantTable.size());
  // Index 3, one past the three descriptors, gives no descriptor. The next two calls show that an
  // unknown id or a null host gives no plug-in.
  EXPECT_EQ(factory.GetPluginDescriptor(&factory, 3), nullptr);
  EXPECT_EQ(factory.CreatePlugin(&factory, testsupport::PlainHost(), "audio.quelvorn.zul-5.none"), nullptr);
  EXPECT_EQ(factory.CreatePlugin(&factory, nullptr, kVariantTable[0].ClapId), nullptr);
}

// What a host's preset browser learns without an instance: our file types, the factory programs
// as presets inside the plug-in, for all three plug-ins.
TEST(ClapFile, ListsTheFactoryProgramsForThePresetBrowser) {
  const auto* factory = static_cast<const clap::PresetDiscoveryFactory*>(File().Entry->GetFactory(clap::kPresetDiscoveryFactoryId));
  ASSERT_NE(factory, nullptr);
  // The file offers exactly one preset provider, and it is looked up by the id its descriptor
  // reports.
  ASSERT_EQ(factory->Count(factory), 1u);
  const clap::PresetProviderDescriptor* descriptor = factory->GetDescriptor(factory, 0);
  ASSERT_NE(descriptor, nullptr);
  // Collects what the provider declares through the indexer during Init: file extensions and
  // locations.
  struct TIndexer {
    std::vector<std::string> Extensions;
    std::vector<clap::PresetLocation> Locations;
  } seen;
  // The indexer's callbacks record file types and locations, accept any soundpack, and offer no
  // host extension. Each callback reaches seen through IndexerData, because captureless lambdas
  // cannot capture it.
  clap::PresetIndexer indexer{clap::kVersion, "tests", "Quelvorn Audio", "", "1", &seen,
                              [](const clap::PresetIndexer* I, const clap::PresetFiletype* F) {
                                static_cast<TIndexer*>(I->IndexerData)->Extensions.push_back(F->FileExtension);
                                return true;
                              },
                              [](const clap::PresetIndexer* I, const clap::PresetLocation* L) {
                                static_cast<TIndexer*>(I->IndexerData)->Locations.push_back(*L);
                                return true;
                              },
                              [](const clap::PresetIndexer*, const void*) { return true; },
                              [](const clap::PresetIndexer*, const char*) -> const void* { return nullptr; }};
  // An unknown provider id is refused before the real one is created.
  EXPECT_EQ(factory->Create(factory, &indexer, "no.such.provider"), nullptr);
  const clap::PresetProvider* provider = factory->Create(factory, &indexer, descriptor->Id);
  ASSERT_NE(provider, nullptr);
  // Init is where the provider declares its file types and locations, so it must run before the
  // checks on seen.
  ASSERT_TRUE(provider->Init(provider));
  // The program file extension comes first, then the bank's.
  EXPECT_EQ(seen.Extensions, (std::vector<std::string>{"qvp", "qvb"}));
  ASSERT_EQ(seen.Locations.size(), 1u);
  // A single location inside the plug-in itself, flagged as factory content.
  EXPECT_EQ(seen.Locations[0].Kind, clap::kPresetLocationPlugin);
  EXPECT_EQ(seen.Locations[0].Flags & clap::kPresetIsFactoryContent, clap::kPresetIsFactoryContent);
  struct TPreset {
    std::string Name, Key;
    std::vector<std::string> Plugins;
    std::uint32_t Flags = 0;
  };
  std::vector<TPreset> presets;
  // Value-initialised so that every member starts null, then every callback is filled in. The
  // provider may call any of them, so none is left null.
  clap::PresetMetadataReceiver receiver{};
  receiver.ReceiverData = &presets;
  receiver.OnError = [](const clap::PresetMetadataReceiver*, std::int32_t, const char*) {};
  // BeginPreset starts a new entry. AddPluginId and SetFlags write to back(), so they rely on
  // BeginPreset having come first.
  receiver.BeginPreset = [](const clap::PresetMetadataReceiver* R, const char* Name, const char* Key) {
    static_cast<std::vector<TPreset>*>(R->ReceiverData)->push_back({Name, Key, {}, 0});
    return true;
  };
  receiver.AddPluginId = [](const clap::PresetMetadataReceiver* R, const clap::UniversalPluginId* Id) {
    EXPECT_STREQ(Id->Abi, "clap");
    static_cast<std::vector<TPreset>*>(R->ReceiverData)->back().Plugins.push_back(Id->Id);
  };
  receiver.SetSoundpackId = [](const clap::PresetMetadataReceiver*, const char*) {};
  receiver.SetFlags = [](const clap::PresetMetadataReceiver* R, std::uint32_t Flags) {
    static_cast<std::vector<TPreset>*>(R->ReceiverData)->back().Flags = Flags;
  };
  receiver.AddCreator = [](const clap::PresetMetadataReceiver*, const char*) {};
  receiver.SetDescription = [](const clap::PresetMetadataReceiver*, const char*) {};
  receiver.SetTimestamps = [](const clap::PresetMetadataReceiver*, std::uint64_t, std::uint64_t) {};
  receiver.AddFeature = [](const clap::PresetMetadataReceiver*, const char*) {};
  receiver.AddExtraInfo = [](const clap::PresetMetadataReceiver*, const char*, const char*) {};
  ASSERT_TRUE(provider->GetMetadata(provider, clap::kPresetLocationPlugin, nullptr, &receiver));
  // One preset per factory program. The key is the program index as decimal text, the key the
  // preset-load test passes back later.
  ASSERT_EQ(presets.size(), static_cast<std::size_t>(kNumPrograms));
  for (int p = 0; p < kNumPrograms; ++p) {
    EXPECT_EQ(presets[static_cast<std::size_t>(p)].Name, FactoryProgramNames[p]);
    EXPECT_EQ(presets[static_cast<std::size_t>(p)].Key, std::to_string(p));
    // Every preset is offered to all plug-ins of the file.
    EXPECT_EQ(presets[static_cast<std::size_t>(p)].Plugins.size(), kVariantTable.size());
    EXPECT_EQ(presets[static_cast<std::size_t>(p)].Flags, clap::kPresetIsFactoryContent);
  }
  // The provider declared no file location, so asking for metadata of a file fails.
  EXPECT_FALSE(provider->GetMetadata(provider, clap::kPresetLocationFile, "/tmp/x.qvp", &receiver));
  provider->Destroy(provider);
}

// Each test below runs once per variant of kVariantTable.
class ClapPluginTest : public ::testing::TestWithParam<VariantDescription> {};

TEST_P(ClapPluginTest, OffersItsPortsAndParameters) {
  const VariantDescription& variant = GetParam();
  TClapPlugin plugin(File(), variant.ClapId);
  ASSERT_NE(plugin.Plugin, nullptr);
  const auto* ports = plugin.Extension<clap::PluginAudioPorts>(clap::kExtAudioPorts);
  ASSERT_NE(ports, nullptr);
  const bool side = variant.Channels.HasSideChain();
  // With a side-chain there are two input ports, main then key. Otherwise there is one. There is
  // always one output port.
  ASSERT_EQ(ports->Count(plugin.Plugin, true), side ? 2u : 1u);
  ASSERT_EQ(ports->Count(plugin.Plugin, false), 1u);
  clap::AudioPortInfo info{};
  ASSERT_TRUE(ports->Get(plugin.Plugin, 0, true, &info));
  EXPECT_EQ(info.Flags & clap::kAudioPortIsMain, clap::kAudioPortIsMain);
  EXPECT_EQ(info.ChannelCount, static_cast<std::uint32_t>(variant.Channels.MainInputs));
  if (side) {
    ASSERT_TRUE(ports->Get(plugin.Plugin, 1, true, &info));
    EXPECT_EQ(info.Flags & clap::kAudioPortIsMain, 0u) << "the side-chain is not a main port";
    EXPECT_EQ(info.ChannelCount, static_cast<std::uint32_t>(variant.Channels.SideInputs));
  }
  // The index one past the last input port is refused.
  EXPECT_FALSE(ports->Get(plugin.Plugin, side ? 2 : 1, true, &info));
  const auto* notes = plugin.Extension<clap::PluginNotePorts>(clap::kExtNotePorts);
  ASSERT_NE(notes, nullptr);
  clap::NotePortInfo note{};
  ASSERT_EQ(notes->Count(plugin.Plugin, true), 1u);
  ASSERT_TRUE(notes->Get(plugin.Plugin, 0, true, &note));
  EXPECT_NE(note.SupportedDialects & clap::kNoteDialectMidi, 0u);
  for (const char* id : {clap::kExtState, clap::kExtLatency, clap::kExtTail, clap::kExtRender})
    EXPECT_NE(plugin.Plugin->GetExtension(plugin.Plugin, id), nullptr) << id;

  const auto* params = plugin.Extension<clap::PluginParams>(clap::kExtParams);
  ASSERT_NE(params, nullptr);
  // The parameter count equals kShownParameters. Each ParamId is a parameter index into the shared
  // model, and reserved indices never appear.
  ASSERT_EQ(params->Count(plugin.Plugin), kShownParameters.size());
  for (std::uint32_t p = 0; p < params->Count(plugin.Plugin); ++p) {
    clap::ParamInfo param{};
    ASSERT_TRUE(params->GetInfo(plugin.Plugin, p, &param));
    const int index = static_cast<int>(param.ParamId);
    SCOPED_TRACE(DescriptionOf(index).Name);
    EXPECT_FALSE(IsReservedParameter(index));
    EXPECT_STREQ(param.Name, DescriptionOf(index).Name);
    EXPECT_LT(param.MinValue, param.MaxValue);
    // The default is the display value of the first factory program, and a new plug-in must
    // already hold it.
    EXPECT_EQ(param.DefaultValue, DisplayValueOf(index, FactoryPrograms[0][index]));
    double value = 0;
    ASSERT_TRUE(params->GetValue(plugin.Plugin, param.ParamId, &value));
    EXPECT_EQ(value, param.DefaultValue) << "a new plug-in stands at the first program";
    // Stepped exactly when the parameter takes whole numbers or is a switch.
    EXPECT_EQ((param.Flags & clap::kParamIsStepped) != 0,
              IsWholeNumberParameter(index) || DescriptionOf(index).Kind == ParameterKind::Switch);
  }
  clap::ParamInfo none{};
  // The index equal to the count is refused.
  EXPECT_FALSE(params->GetInfo(plugin.Plugin, static_cast<std::uint32_t>(kShownParameters.size()), &none));
  // Text both ways through the shared display and parser.
  const struct {
    int Index;
    double Value;
    const char* Text;
  } texts[] = {{kParamThreshold, -30.0, "-30.0 dB"}, {kParamLowCut, 2000.0, "2000 Hz"}, {kParamRatio, 4.0, "4.00"},
               {kParamSideChain, 1.0, "Ext"},      {kParamMidiChannel, 0.0, "All"},   {kParamMidiChannel, 16.0, "16"},
               {kParamLowKey, 60.0, "C4"},         {kParamHighKey, 42.0, "F#2"},      {kParamDucking, 1.0, "ON"}};
  for (const auto& t : texts) {
    char text[64];
    ASSERT_TRUE(params->ValueToText(plugin.Plugin, static_cast<clap::Id>(t.Index), t.Value, text, sizeof text));
    EXPECT_STREQ(text, t.Text);
    double value = 0;
    ASSERT_TRUE(params->TextToValue(plugin.Plugin, static_cast<clap::Id>(t.Index), t.Text, &value));
    EXPECT_NEAR(value, t.Value, 1e-3 * std::abs(t.Value));
  }
  double value = 0;
  // Text that does not parse and an unknown parameter id both return false.
  EXPECT_FALSE(params->TextToValue(plugin.Plugin, kParamThreshold, "loud", &value));
  EXPECT_FALSE(params->GetValue(plugin.Plugin, 9999, &value));
}

// A drum-like signal: bursts over a quiet floor, different in every input.
std::vector<float> Signal(int Frames, int Seed) {
  std::vector<float> samples(static_cast<std::size_t>(Frames));
  std::uint32_t state = 0x9E3779B9u * static_cast<std::uint32_t>(Seed + 1);
  for (int i = 0; i < Frames; ++i) {
    state = state * 1664525u + 1013904223u;
    const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    samples[static_cast<std::size_t>(i)] = noise * ((i / 5000) % 2 == 1 ? 0.8f : 0.002f);
  }
  return samples;
}

// The same input, parameter changes and MIDI keying as the VST build's: the same output, bit for
// bit. A change at frame F of a CLAP block is a VST block cut at F with setParameter between.
TEST_P(ClapPluginTest, RendersAsTheVstBuildDoes) {
  const VariantDescription& variant = GetParam();
  // 120 blocks of 256 frames give 30720 frames per channel.
  constexpr std::uint32_t kBlock = 256, kBlocks = 120;
  const int main = variant.Channels.MainInputs, sides = variant.Channels.SideInputs;
  const int outputs = variant.Channels.Outputs;
  std::vector<std::vector<float>> source;
  for (int c = 0; c < main + sides; ++c) source.push_back(Signal(static_cast<int>(kBlock * kBlocks), c));

  testhost::TPluginLibrary library(testhost::PluginPath(VstName(variant)));
  ASSERT_TRUE(library.Loaded());
  testhost::TPluginInstance vst(library);
  vst.Start(48000.0f, kBlock);
  // Sends the value 11 through a vendor-specific opcode, the same number the CLAP instance is
  // given below through its key-noise seed extension.
  vst.Dispatch(vst::effVendorSpecific, vst::FourCC('Q', 'v', 'S', 'd'), 11);

  TClapPlugin clap(File(), variant.ClapId);
  ASSERT_NE(clap.Plugin, nullptr);
  // Activated at 48 kHz for blocks of 1 to kBlock frames, matching the VST instance's rate and
  // block size.
  ASSERT_TRUE(clap.Plugin->Activate(clap.Plugin, 48000.0, 1, kBlock));
  ASSERT_TRUE(clap.Plugin->StartProcessing(clap.Plugin));
  clap.Extension<ClapKeyNoiseSeed>(kClapKeyNoiseSeedId)->Seed(clap.Plugin, 11);

  // One CLAP input port for the main channels, and a second for the key channels when the variant
  // has them.
  std::vector<std::vector<std::vector<float>>> clapIn(sides > 0 ? 2 : 1);
  clapIn[0].assign(static_cast<std::size_t>(main), std::vector<float>(kBlock));
  if (sides > 0) clapIn[1].assign(static_cast<std::size_t>(sides), std::vector<float>(kBlock));
  std::vector<std::vector<float>> clapOut(static_cast<std::size_t>(outputs), std::vector<float>(kBlock));
  std::vector<std::vector<float>> vstOut = clapOut;
  TClapEvents events;
  int differing = 0;
  for (std::uint32_t block = 0; block < kBlocks; ++block) {
    std::vector<std::vector<float>> vstIn;
    for (int c = 0; c < main + sides; ++c) {
      // Channel c fills the CLAP port plane it belongs to, and the same samples go into vstIn in
      // flat pin order: main channels first, then key channels.
      auto& plane = c < main ? clapIn[0][static_cast<std::size_t>(c)] : clapIn[1][static_cast<std::size_t>(c - main)];
      std::copy_n(source[static_cast<std::size_t>(c)].begin() + block * kBlock, kBlock, plane.begin());
      vstIn.push_back(plane);
    }
    events.Clear();
    // Threshold moves at an odd frame of every third block; from the middle on MIDI keys the gate.
    const std::uint32_t split = block % 3 == 0 ? 37 + block % 11 : 0;
    // The threshold rises by 0.3 dB per block, from -60 dB at block 0 to -24.3 dB at block 119.
    const double threshold = -60.0 + 0.3 * block;
    std::vector<testhost::TMidiMessage> midi;
    // At block 60 both plug-ins switch the key source to the display value 2, and from then on
    // MIDI notes key the gate.
    if (block == 60) events.Add(testsupport::ParamEvent(0, kParamSideChain, 2.0));
    // Blocks 65, 85 and 105 send a note on at frame 3, and blocks 75, 95 and 115 send a note off,
    // since (block / 10) % 2 is even for 6, 8 and 10 and odd for 7, 9 and 11.
    if (block >= 60 && block % 10 == 5) {
      const std::uint8_t status = (block / 10) % 2 == 0 ? 0x90 : 0x80;
      events.Add(testsupport::MidiEvent(3, status, 60, 100));
      midi.push_back({3, status, 60, 100});
    }
    if (split > 0) events.Add(testsupport::ParamEvent(split, kParamThreshold, threshold));
    ASSERT_EQ(clap.Process(clapIn, clapOut, kBlock, events), clap::kProcessContinue);

    // The VST instance gets the same key-source change before its block, as a normalised value
    // converted from the same display value.
    if (block == 60) vst.SetParameter(kParamSideChain, NormalisedFromDisplay(kParamSideChain, 2.0));
    if (!midi.empty()) vst.SendMidi(midi);
    // The VST block is cut at split, with setParameter between the two calls. The two outputs are
    // then stitched into vstOut, so both formats see the change at the same frame.
    if (split > 0) {
      std::vector<std::vector<float>> first = vstIn, second = vstIn;
      for (auto& plane : first) plane.resize(split);
      for (auto& plane : second) plane.erase(plane.begin(), plane.begin() + split);
      std::vector<std::vector<float>> out1(static_cast<std::size_t>(outputs), std::vector<float>(split));
      std::vector<std::vector<float>> out2(static_cast<std::size_t>(outputs), std::vector<float>(kBlock - split));
      vst.ProcessReplacing(first, out1, static_cast<vst::Int32>(split));
      vst.SetParameter(kParamThreshold, NormalisedFromDisplay(kParamThreshold, threshold));
      vst.ProcessReplacing(second, out2, static_cast<vst::Int32>(kBlock - split));
      for (int o = 0; o < outputs; ++o) {
        std::copy(out1[static_cast<std::size_t>(o)].begin(), out1[static_cast<std::size_t>(o)].end(), vstOut[static_cast<std::size_t>(o)].begin());
        std::copy(out2[static_cast<std::size_t>(o)].begin(), out2[static_cast<std::size_t>(o)].end(),
                  vstOut[static_cast<std::size_t>(o)].begin() + split);
      }
    } else {
      vst.ProcessReplacing(vstIn, vstOut, static_cast<vst::Int32>(kBlock));
    }
    // The comparison is memcmp, so any differing bit, even between -0.0 and 0.0, counts. differing
    // counts the output channels of all blocks that differ.
    for (int o = 0; o < outputs; ++o)
      differing += std::memcmp(vstOut[static_cast<std::size_t>(o)].data(), clapOut[static_cast<std::size_t>(o)].data(),
                               kBlock * sizeof(float)) != 0;
  }
  EXPECT_EQ(differing, 0);
  // Processing is stopped before the plug-in is deactivated, the reverse of the start-up order.
  clap.Plugin->StopProcessing(clap.Plugin);
  clap.Plugin->Deactivate(clap.Plugin);
}

// A project keeps its sound across formats: the CLAP state is the VST build's program chunk.
TEST_P(ClapPluginTest, StateIsTheVstBuildsProgramChunkBothWays) {
  const VariantDescription& variant = GetParam();
  TClapPlugin clap(File(), variant.ClapId);
  const auto* params = clap.Extension<clap::PluginParams>(clap::kExtParams);
  const auto* state = clap.Extension<clap::PluginState>(clap::kExtState);
  TClapEvents events;
  events.Add(testsupport::ParamEvent(0, kParamThreshold, -41.5));
  events.Add(testsupport::ParamEvent(0, kParamRatio, 7.0));
  // Flush applies the two parameter events without an active plug-in or audio, so the saved state
  // holds them.
  params->Flush(clap.Plugin, events.List(), nullptr);
  testsupport::TClapStream saved;
  saved.ChunkLimit = 7;  // a host that takes a few bytes at a time
  const clap::OutputStream out = saved.Output();
  ASSERT_TRUE(state->Save(clap.Plugin, &out));

  testhost::TPluginLibrary library(testhost::PluginPath(VstName(variant)));
  testhost::TPluginInstance vst(library);
  // In VST 2's chunk convention a nonzero index means a program chunk. The CLAP state must load
  // into the VST build as one and be accepted with a return of 1.
  ASSERT_EQ(vst.Dispatch(vst::effSetChunk, 1, static_cast<vst::IntPtr>(saved.Bytes.size()), saved.Bytes.data()), 1);
  EXPECT_EQ(vst.GetParameter(kParamThreshold), NormalisedFromDisplay(kParamThreshold, -41.5));
  EXPECT_EQ(vst.GetParameter(kParamRatio), NormalisedFromDisplay(kParamRatio, 7.0));

  // The knee is changed on the VST side, so the way back carries a value the CLAP instance never
  // saw.
  vst.SetParameter(kParamKnee, NormalisedFromDisplay(kParamKnee, 5.0));
  void* chunk = nullptr;
  const vst::IntPtr size = vst.Dispatch(vst::effGetChunk, 1, 0, &chunk);
  ASSERT_GT(size, 0);
  testsupport::TClapStream back;
  back.Bytes.assign(static_cast<const std::uint8_t*>(chunk), static_cast<const std::uint8_t*>(chunk) + size);
  back.ChunkLimit = 5;
  const clap::InputStream in = back.Input();
  // A fresh instance proves the knee and the threshold come from the loaded state and not from
  // earlier calls.
  TClapPlugin other(File(), variant.ClapId);
  ASSERT_TRUE(other.Extension<clap::PluginState>(clap::kExtState)->Load(other.Plugin, &in));
  double value = 0;
  other.Extension<clap::PluginParams>(clap::kExtParams)->GetValue(other.Plugin, kParamKnee, &value);
  EXPECT_NEAR(value, 5.0, 1e-4);
  other.Extension<clap::PluginParams>(clap::kExtParams)->GetValue(other.Plugin, kParamThreshold, &value);
  EXPECT_NEAR(value, -41.5, 1e-4);
  // A damaged state is refused and changes nothing.
  testsupport::TClapStream damaged;
  damaged.Bytes = back.Bytes;
  // The chunk is truncated to half its length. Load must refuse it, and the knee must stay at 5.
  damaged.Bytes.resize(damaged.Bytes.size() / 2);
  const clap::InputStream bad = damaged.Input();
  EXPECT_FALSE(other.Extension<clap::PluginState>(clap::kExtState)->Load(other.Plugin, &bad));
  other.Extension<clap::PluginParams>(clap::kExtParams)->GetValue(other.Plugin, kParamKnee, &value);
  EXPECT_NEAR(value, 5.0, 1e-4);
}

// A preset file a host hands over (our program and bank files) loads as the panel's Load does
// and the host hears that the values changed; a file that does not load changes nothing.
TEST_P(ClapPluginTest, LoadsOurPresetFilesAndTellsTheHostToReadTheValues) {
  // Function-local statics, because the host callbacks are captureless lambdas stored as plain
  // function pointers. rescans counts the calls that ask the host to rescan values.
  static int rescans = 0;
  static const clap::HostParams hostParams = {[](const clap::Host*, std::uint32_t Flags) { rescans += (Flags & clap::kParamRescanValues) != 0; },
                                              [](const clap::Host*, clap::Id, std::uint32_t) {}, [](const clap::Host*) {}};
  // This host answers only the host-params extension and returns null for any other id.
  static const clap::Host host = {clap::kVersion, nullptr, "ZUL-5 tests", "Quelvorn Audio", "", "1",
                                  [](const clap::Host*, const char* Id) -> const void* {
                                    return std::strcmp(Id, clap::kExtHostParams) == 0 ? &hostParams : nullptr;
                                  },
                                  [](const clap::Host*) {}, [](const clap::Host*) {}, [](const clap::Host*) {}};
  const clap::Plugin* plugin = File().Factory->CreatePlugin(File().Factory, &host, GetParam().ClapId);
  ASSERT_NE(plugin, nullptr);
  const auto* load = static_cast<const clap::PluginPresetLoad*>(plugin->GetExtension(plugin, clap::kExtPresetLoad));
  const auto* params = static_cast<const clap::PluginParams*>(plugin->GetExtension(plugin, clap::kExtParams));
  ASSERT_NE(load, nullptr);
  // rescans is static and so survives from one variant's run to the next. It is reset before the
  // counting starts.
  rescans = 0;
  const std::string presets = std::string(ZUL5_FACTORY_PRESETS) + "/";
  double value = 0;
  // Program 8 must differ from program 0 in threshold, so that the load is visible. After loading
  // this file the test expects program 8's threshold.
  ASSERT_NE(FactoryPrograms[8][kParamThreshold], FactoryPrograms[0][kParamThreshold]) << "the file must change something";
  ASSERT_TRUE(load->FromLocation(plugin, clap::kPresetLocationFile, (presets + "09 Tight Drum Gate.qvp").c_str(), nullptr));
  params->GetValue(plugin, kParamThreshold, &value);
  EXPECT_EQ(value, DisplayValueOf(kParamThreshold, FactoryPrograms[8][kParamThreshold]));
  EXPECT_EQ(rescans, 1);
  // A missing file and the CLAP binary itself, which is not a preset, are both refused. The
  // threshold and the rescan count stay as they were.
  for (const std::string& bad : {presets + "no such file.qvp", std::string(ZUL5_CLAP_FILE)}) {
    EXPECT_FALSE(load->FromLocation(plugin, clap::kPresetLocationFile, bad.c_str(), nullptr)) << bad;
  }
  params->GetValue(plugin, kParamThreshold, &value);
  EXPECT_EQ(value, DisplayValueOf(kParamThreshold, FactoryPrograms[8][kParamThreshold]));
  EXPECT_EQ(rescans, 1);
  // A factory program by the load key the preset browser was given.
  for (const char* bad : {"16", "-1", "x", "", "100"})
    EXPECT_FALSE(load->FromLocation(plugin, clap::kPresetLocationPlugin, nullptr, bad)) << bad;
  ASSERT_NE(FactoryPrograms[3][kParamThreshold], FactoryPrograms[8][kParamThreshold]);
  // Key "3" loads factory program 3 and triggers the second rescan.
  ASSERT_TRUE(load->FromLocation(plugin, clap::kPresetLocationPlugin, nullptr, "3"));
  params->GetValue(plugin, kParamThreshold, &value);
  EXPECT_EQ(value, DisplayValueOf(kParamThreshold, FactoryPrograms[3][kParamThreshold]));
  EXPECT_EQ(rescans, 2);
  // The plug-in was made straight from the factory and not through the fixture, so it is destroyed
  // here.
  plugin->Destroy(plugin);
}

// What a careless or hostile host sends is taken or passed over, never a crash or a NaN out.
TEST_P(ClapPluginTest, OddHostsGetAnswersNotCrashes) {
  const VariantDescription& variant = GetParam();
  TClapPlugin clap(File(), variant.ClapId);
  constexpr std::uint32_t kBlock = 64;
  std::vector<std::vector<std::vector<float>>> in(variant.Channels.HasSideChain() ? 2 : 1);
  in[0].assign(static_cast<std::size_t>(variant.Channels.MainInputs), std::vector<float>(kBlock, 0.25f));
  if (in.size() > 1) in[1].assign(static_cast<std::size_t>(variant.Channels.SideInputs), std::vector<float>(kBlock, 0.25f));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(variant.Channels.Outputs), std::vector<float>(kBlock));
  TClapEvents events;
  // Before activation, processing reports an error rather than running.
  EXPECT_EQ(clap.Process(in, out, kBlock, events), clap::kProcessError) << "processing before activation";
  // Calls out of order: a deactivation, a stop and a reset with nothing started, the editor's
  // calls before it was made.
  clap.Plugin->Deactivate(clap.Plugin);
  clap.Plugin->StopProcessing(clap.Plugin);
  clap.Plugin->Reset(clap.Plugin);
  const auto* gui = clap.Extension<clap::PluginGui>(clap::kExtGui);
  ASSERT_NE(gui, nullptr);
  clap::HostWindowRef window{};
  window.Api = clap::kWindowApiX11;
  // Before Create, the editor's calls fail, and Destroy does nothing harmful.
  EXPECT_FALSE(gui->SetParent(clap.Plugin, &window));
  EXPECT_FALSE(gui->Show(clap.Plugin));
  EXPECT_FALSE(gui->Hide(clap.Plugin));
  gui->Destroy(clap.Plugin);
  EXPECT_FALSE(gui->Create(clap.Plugin, "cocoa", false));
  EXPECT_FALSE(gui->SetScale(clap.Plugin, std::nan("")));
  // A sample rate of zero, a negative rate, NaN or 1e9 is refused, and 8000 Hz is accepted.
  for (const double rate : {0.0, -48000.0, std::nan(""), 1e9}) EXPECT_FALSE(clap.Plugin->Activate(clap.Plugin, rate, 1, kBlock));
  ASSERT_TRUE(clap.Plugin->Activate(clap.Plugin, 8000.0, 1, kBlock));
  // Unknown types and spaces, ids out of range, NaN and huge values, times past the block, out
  // of order, a short size.
  clap::EventParamValue foreign = testsupport::ParamEvent(1, kParamThreshold, -10.0);
  // An event in an unknown space (77) must be passed over even though its type and payload name
  // the threshold.
  foreign.Header.SpaceId = 77;
  clap::EventHeader unknown = testsupport::Header(200, sizeof(clap::EventHeader), 2);
  clap::EventParamValue shortEvent = testsupport::ParamEvent(3, kParamThreshold, -10.0);
  // Its size covers only the header, so the payload is not to be read.
  shortEvent.Header.Size = sizeof(clap::EventHeader);
  events.Add(foreign);
  events.Add(unknown);
  events.Add(shortEvent);
  // Parameter id 9999 does not exist.
  events.Add(testsupport::ParamEvent(4, 9999, 1.0));
  events.Add(testsupport::ParamEvent(5, kParamThreshold, std::nan("")));
  // 1e30 lies far past the ratio's range and should be taken as its top end, 10.
  events.Add(testsupport::ParamEvent(6, kParamRatio, 1e30));
  // Frame 1000 lies past the 64-frame block, so the change is expected at the block's last frame.
  events.Add(testsupport::ParamEvent(1000, kParamKnee, 2.0));
  // Time 2 after events at times 4 to 6 makes the list out of order. The range change is still
  // expected to be applied.
  events.Add(testsupport::ParamEvent(2, kParamRange, -20.0));
  // A MIDI status byte that is neither a note nor a controller message.
  events.Add(testsupport::MidiEvent(1, 0xF8, 0, 0));
  EXPECT_EQ(clap.Process(in, out, kBlock, events), clap::kProcessContinue);
  for (const auto& channel : out)
    for (const float v : channel) ASSERT_TRUE(std::isfinite(v));
  double value = 0;
  const auto* params = clap.Extension<clap::PluginParams>(clap::kExtParams);
  params->GetValue(clap.Plugin, kParamThreshold, &value);
  // The foreign, short and NaN events all named the threshold, and none of them may have moved it
  // from the first program's value.
  EXPECT_EQ(value, DisplayValueOf(kParamThreshold, FactoryPrograms[0][kParamThreshold])) << "NaN and foreign events ignored";
  params->GetValue(clap.Plugin, kParamRatio, &value);
  EXPECT_EQ(value, 10.0) << "a value past the range is taken as its end";
  params->GetValue(clap.Plugin, kParamKnee, &value);
  EXPECT_NEAR(value, 2.0, 1e-4) << "an event past the block is taken at its last frame";
  // Missing buffers: silence in, output dropped.
  std::vector<std::vector<std::vector<float>>> none;
  events.Clear();
  // With no input ports the plug-in reads silence and still reports that processing continues.
  EXPECT_EQ(clap.Process(none, out, kBlock, events), clap::kProcessContinue);
  // Destroyed while active and processing (the fixture's destructor): no crash, no leak.
  clap.Plugin->StartProcessing(clap.Plugin);
}

INSTANTIATE_TEST_SUITE_P(Builds, ClapPluginTest, ::testing::ValuesIn(kVariantTable),
                         [](const ::testing::TestParamInfo<VariantDescription>& Info) {
                           std::string name = Info.param.ClapId;
                           // gtest parameter names may hold only letters, digits and underscores,
                           // so every other character of the CLAP id becomes '_'. The cast to
                           // unsigned char keeps std::isalnum defined for bytes above 127.
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
