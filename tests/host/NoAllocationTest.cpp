// The audio path of every build allocates nothing: effProcessEvents and processReplacing or
// process, as a host calls them on its audio thread, with notes and assigned controllers, in
// every key source, during parameter glides, on a program change and on blocks longer than the
// announced block size.
//
// This executable replaces the global operator new and delete, and outside sanitizer builds
// malloc, calloc and realloc, with versions that count while the calling thread has counting
// switched on. The plug-in library is loaded with dlopen; its calls to these functions bind to
// the executable's definitions, which the first test confirms.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "support/CountingAllocator.h"
#include "support/PluginHost.h"


using testsupport::TAllocationCounter;

namespace {

namespace fs = std::filesystem;

// --- Settings: assignment files in a private temporary folder ---------------------------------

// Controller 7 drives "Thrshold" and 74 "LoCut" through a factory assignment file in a temporary
// installation folder that ZUL5_SETTINGS_FILE names.
class TSettingsSandbox {
 public:
  TSettingsSandbox() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::string pattern = (error ? fs::path("/tmp") : base) / "zul5-noalloc-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      setenv("ZUL5_SETTINGS_FILE", "/nonexistent/zul5-noalloc/ZUL-5.conf", 1);
      return;
    }
    FFolder = pattern;
    fs::create_directories(FFolder / "Data", error);
    std::ofstream(FFolder / "ZUL-5.conf") << "InstallFolder=" << FFolder.string() << "\n";
    WriteFactoryAssignments();
    setenv("ZUL5_SETTINGS_FILE", (FFolder / "ZUL-5.conf").c_str(), 1);
  }
  ~TSettingsSandbox() {
    std::error_code error;
    if (!FFolder.empty()) fs::remove_all(FFolder, error);
  }
  bool Ready() const { return !FFolder.empty(); }

 private:
  void WriteFactoryAssignments() const {
    std::array<std::int32_t, 128> table;
    table.fill(-1);
    table[7] = kParamThreshold;
    table[74] = kParamLowCut;
    std::array<std::uint8_t, 543> bytes{};
    std::memcpy(bytes.data(), "Quelvorn Midi Assignment File", 30);  // with its 0 byte
    bytes[30] = 1;
    for (std::size_t c = 0; c < 128; ++c) {
      const auto bits = static_cast<std::uint32_t>(table[c]);
      for (std::size_t b = 0; b < 4; ++b) bytes[31 + 4 * c + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    std::ofstream(FFolder / "Data" / "factory.qvm", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  fs::path FFolder;
};

TSettingsSandbox& Sandbox() {
  static TSettingsSandbox sandbox;
  return sandbox;
}

// Set up during static initialisation, before any instance exists.
[[maybe_unused]] const bool kSandboxSetUp = Sandbox().Ready();

// --- A host that itself allocates nothing once the instance runs ------------------------------

std::atomic<int> gAutomateCalls{0};

vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  if (opcode == vst::audioMasterVersion) return 2400;
  if (opcode == vst::audioMasterAutomate) gAutomateCalls.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

struct TBuild {
  const char* Name;
  int Inputs;
  int Outputs;
};

const TBuild kBuilds[] = {{"ZUL5_Mono_SC", 2, 1}, {"ZUL5_Stereo_SC", 4, 2}, {"ZUL5_Stereo", 2, 2}};

// The 64 events of one delivery: note ons and offs of both key notes and moves of both assigned
// controllers, spread evenly over frames.
std::vector<testhost::TMidiMessage> EventDelivery(vst::Int32 frames) {
  constexpr int kCount = 64;
  std::vector<testhost::TMidiMessage> messages;
  for (int i = 0; i < kCount; ++i) {
    const int step = i % 4;
    const bool control = step == 3;
    messages.push_back({i * frames / kCount,
                        static_cast<std::uint8_t>(control ? 0xB0 : (step == 2 ? 0x80 : 0x90)),
                        static_cast<std::uint8_t>(control ? (i % 8 == 3 ? 7 : 74) : (step == 1 ? 62 : 60)),
                        static_cast<std::uint8_t>(20 + (i * 13) % 100)});
  }
  return messages;
}

// One instance on the quiet host with its buffers, all allocated before anything is counted.
class TQuietInstance {
 public:
  TQuietInstance(const testhost::TPluginLibrary& library, const TBuild& build, vst::Int32 announcedBlock,
                 vst::Int32 maxFrames)
      : FIn(static_cast<std::size_t>(build.Inputs)), FOut(static_cast<std::size_t>(build.Outputs)) {
    const auto entry = library.Entry();
    FEffect = entry != nullptr ? entry(&QuietHost) : nullptr;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    for (auto& channel : FIn) {
      channel.resize(static_cast<std::size_t>(maxFrames));
      for (float& s : channel) s = uniform(random) * (random() % 4 == 0 ? 1.0f : 0.001f);
      FInPointers.push_back(channel.data());
    }
    for (auto& channel : FOut) {
      channel.assign(static_cast<std::size_t>(maxFrames), 0.0f);
      FOutPointers.push_back(channel.data());
    }
    if (FEffect == nullptr) return;
    Dispatch(vst::effOpen);
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Dispatch(vst::effSetBlockSize, 0, announcedBlock);
    Dispatch(vst::effMainsChanged, 0, 1);
  }
  ~TQuietInstance() {
    if (FEffect != nullptr) Dispatch(vst::effClose);
  }
  TQuietInstance(const TQuietInstance&) = delete;
  TQuietInstance& operator=(const TQuietInstance&) = delete;

  bool Valid() const { return FEffect != nullptr; }
  vst::IntPtr Dispatch(vst::Int32 opcode, vst::Int32 index = 0, vst::IntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
    return FEffect->dispatcher(FEffect, opcode, index, value, ptr, opt);
  }
  void Set(vst::Int32 index, float value) { FEffect->setParameter(FEffect, index, value); }
  void Replacing(vst::Int32 frames) { FEffect->processReplacing(FEffect, FInPointers.data(), FOutPointers.data(), frames); }
  void Accumulating(vst::Int32 frames) { FEffect->process(FEffect, FInPointers.data(), FOutPointers.data(), frames); }
  const std::vector<float>& Output(int channel) const { return FOut[static_cast<std::size_t>(channel)]; }

 private:
  vst::AEffect* FEffect = nullptr;
  std::vector<std::vector<float>> FIn, FOut;
  std::vector<float*> FInPointers, FOutPointers;
};

class NoAllocation : public ::testing::TestWithParam<TBuild> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Sandbox().Ready());
    FLibrary = std::make_unique<testhost::TPluginLibrary>(testhost::PluginPath(GetParam().Name));
    ASSERT_TRUE(FLibrary->Loaded());
  }
  std::unique_ptr<testhost::TPluginLibrary> FLibrary;
};

TEST_P(NoAllocation, TheCounterSeesAllocationsInsideThePlugin) {
  TQuietInstance plugin(*FLibrary, GetParam(), 512, 512);
  ASSERT_TRUE(plugin.Valid());
  void* chunk = nullptr;
  long counted = 0;
  {
    TAllocationCounter counter;
    plugin.Dispatch(vst::effGetChunk, 0, 0, &chunk);  // builds and compresses the bank chunk
    counted = counter.Count();
  }
  EXPECT_NE(chunk, nullptr);
  EXPECT_GT(counted, 0);
  if (testsupport::CountsMalloc()) {
    TAllocationCounter counter;
    void* volatile raw = std::malloc(16);  // volatile: the pair must not be optimised away
    counted = counter.Count();
    std::free(raw);
    EXPECT_EQ(counted, 1);
  }
}

struct TScenario {
  const char* Name;
  vst::Int32 AnnouncedBlock;
  vst::Int32 Frames;  // of the counted block
  bool Accumulate;
  // Settings before the warm-up, and a change made by the host right before the counted block.
  std::function<void(TQuietInstance&)> Setup;
  std::function<void(TQuietInstance&)> BeforeBlock;
};

void KeySource(TQuietInstance& plugin, float value) { plugin.Set(kParamSideChain, value); }

const TScenario kScenarios[] = {
    {"MIDI key", 512, 512, false, [](TQuietInstance& p) { KeySource(p, 1.0f); }, nullptr},
    {"internal key", 512, 512, false, [](TQuietInstance& p) { KeySource(p, 0.0f); }, nullptr},
    {"external key", 512, 512, false, [](TQuietInstance& p) { KeySource(p, 0.5f); }, nullptr},
    {"internal key, listening", 512, 512, false,
     [](TQuietInstance& p) {
       KeySource(p, 0.0f);
       p.Set(kParamListen, 1.0f);
     },
     nullptr},
    {"glide of threshold, ratio, knee and both filters", 512, 512, false,
     [](TQuietInstance& p) { KeySource(p, 0.0f); },
     [](TQuietInstance& p) {
       p.Set(kParamThreshold, 0.2f);
       p.Set(kParamRatio, 0.9f);
       p.Set(kParamKnee, 0.1f);
       p.Set(kParamLowCut, 0.7f);
       p.Set(kParamHighCut, 0.3f);
     }},
    {"effect switched off and on", 512, 512, false, [](TQuietInstance& p) { KeySource(p, 1.0f); },
     [](TQuietInstance& p) { p.Set(kParamEffect, 0.0f); }},
    {"program change applied by the block", 512, 512, false, [](TQuietInstance& p) { KeySource(p, 0.0f); },
     [](TQuietInstance& p) { p.Dispatch(vst::effSetProgram, 0, 5); }},
    {"accumulating process, MIDI key", 512, 512, true, [](TQuietInstance& p) { KeySource(p, 1.0f); }, nullptr},
    {"accumulating process, internal key", 512, 512, true, [](TQuietInstance& p) { KeySource(p, 0.0f); },
     nullptr},
    {"host block of 2048 after 256 announced", 256, 2048, false, [](TQuietInstance& p) { KeySource(p, 0.0f); },
     nullptr},
    {"host block of 2048 after 256 announced, MIDI key", 256, 2048, false,
     [](TQuietInstance& p) { KeySource(p, 1.0f); }, nullptr},
};

TEST_P(NoAllocation, AudioCallsAllocateNothing) {
  for (const TScenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.Name);
    TQuietInstance plugin(*FLibrary, GetParam(), scenario.AnnouncedBlock, scenario.Frames);
    ASSERT_TRUE(plugin.Valid());
    testhost::TEventBlock events(EventDelivery(scenario.Frames));
    if (scenario.Setup) scenario.Setup(plugin);
    // Warm-up: the first block applies program 0, the following ones run the ramps and the
    // same kind of events as the counted block.
    for (int block = 0; block < 12; ++block) {
      plugin.Dispatch(vst::effProcessEvents, 0, 0, events.Events());
      plugin.Replacing(scenario.Frames);
    }
    if (scenario.BeforeBlock) scenario.BeforeBlock(plugin);
    gAutomateCalls.store(0);

    long counted = 0;
    {
      TAllocationCounter counter;
      plugin.Dispatch(vst::effProcessEvents, 0, 0, events.Events());
      if (scenario.Accumulate) {
        plugin.Accumulating(scenario.Frames);
      } else {
        plugin.Replacing(scenario.Frames);
      }
      counted = counter.Count();
    }
    EXPECT_EQ(counted, 0);
    // The assigned controllers of the delivery reached the host from inside the block.
    EXPECT_GT(gAutomateCalls.load(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, NoAllocation, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<TBuild>& param) { return std::string(param.param.Name); });

}  // namespace
