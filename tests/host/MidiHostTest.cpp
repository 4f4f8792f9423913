// MIDI as a host delivers it: effProcessEvents with VstEvents blocks, then the audio callback.
// The key levels are observed through the gate: with the MIDI key, threshold 0 dB, ratio 2:1,
// a 1 dB knee, the shortest attack, hold and decay, the range at its floor and the stereo link
// off, the gain each channel settles at is the gate curve of that channel's key level.
//
// Every instance of this binary, loaded or in-process, finds its installation folder (and with
// it the assignment files) in a private temporary folder: see TSettingsSandbox.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/DownwardExpanderGate.h"
#include "midi/CustomMidiHandler.h"
#include "platform/dialogs/DialogService.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "model/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

namespace fs = std::filesystem;
using testhost::TPluginInstance;
using testhost::TPluginLibrary;
using TBuffers = std::vector<std::vector<float>>;
using TAssignmentTable = std::array<std::int32_t, 128>;

// --- Settings sandbox -------------------------------------------------------------------------

// Points ZUL5_SETTINGS_FILE at a settings file in a fresh temporary folder whose InstallFolder
// is that folder, so the assignment files live in <folder>/Data. Without a temporary folder the
// variable names a file that does not exist, which leaves every controller unassigned.
class TSettingsSandbox {
 public:
  TSettingsSandbox() {
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::string pattern = (error ? fs::path("/tmp") : base) / "zul5-midihost-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) {
      FFolder = pattern;
      fs::create_directories(FFolder / "Data", error);
      std::ofstream(FFolder / "ZUL-5.conf") << "InstallFolder=" << FFolder.string() << "\n";
      setenv("ZUL5_SETTINGS_FILE", (FFolder / "ZUL-5.conf").c_str(), 1);
    } else {
      setenv("ZUL5_SETTINGS_FILE", "/nonexistent/zul5-midihost/ZUL-5.conf", 1);
    }
  }
  ~TSettingsSandbox() {
    std::error_code error;
    if (!FFolder.empty()) fs::remove_all(FFolder, error);
  }
  bool Ready() const { return !FFolder.empty(); }
  fs::path CustomFile() const { return FFolder / "Data" / "custom.qvm"; }
  fs::path FactoryFile() const { return FFolder / "Data" / "factory.qvm"; }
  void RemoveAssignmentFiles() const {
    std::error_code error;
    fs::remove(CustomFile(), error);
    fs::remove(FactoryFile(), error);
  }

 private:
  fs::path FFolder;
};

TSettingsSandbox& Sandbox() {
  static TSettingsSandbox sandbox;
  return sandbox;
}

// Set up during static initialisation, before main and so before any instance exists.
[[maybe_unused]] const bool kSandboxSetUp = Sandbox().Ready();

// The assignment file layout, written and read here independently of the plug-in's own code.
constexpr char kSignature[] = "Quelvorn Midi Assignment File";
constexpr std::size_t kAssignmentFileSize = 543;

void WriteAssignmentFile(const fs::path& file, const TAssignmentTable& table) {
  std::array<std::uint8_t, kAssignmentFileSize> bytes{};
  std::memcpy(bytes.data(), kSignature, sizeof kSignature);  // 29 characters and the 0 byte
  bytes[30] = 1;
  for (std::size_t c = 0; c < 128; ++c) {
    const auto bits = static_cast<std::uint32_t>(table[c]);
    for (std::size_t b = 0; b < 4; ++b) bytes[31 + 4 * c + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// False when the file is missing or not a version-1 assignment file of the right size.
bool ReadAssignmentFile(const fs::path& file, TAssignmentTable& table) {
  std::ifstream stream(file, std::ios::binary);
  std::array<char, kAssignmentFileSize + 1> bytes{};
  stream.read(bytes.data(), bytes.size());
  if (stream.gcount() != static_cast<std::streamsize>(kAssignmentFileSize)) return false;
  if (std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0 || bytes[30] != 1) return false;
  for (std::size_t c = 0; c < 128; ++c) {
    std::uint32_t bits = 0;
    for (std::size_t b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[31 + 4 * c + b])) << (8 * b);
    table[c] = static_cast<std::int32_t>(bits);
  }
  return true;
}

TAssignmentTable Unassigned() {
  TAssignmentTable table;
  table.fill(-1);
  return table;
}

// --- Event lists ------------------------------------------------------------------------------

using TMidi = testhost::TMidiMessage;
using testhost::TEventBlock;

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControl = 0xB0;
constexpr std::uint8_t kLeftNote = 60;
constexpr std::uint8_t kRightNote = 62;

vst::IntPtr Deliver(TPluginInstance& plugin, const std::vector<TMidi>& messages) {
  TEventBlock block(messages);
  return plugin.Dispatch(vst::effProcessEvents, 0, 0, block.Events());
}

// --- The gate as the tests key it -------------------------------------------------------------

constexpr float kFloor = 0.0001f;  // "Range" at 0: -80 dB
constexpr float kLevel = 0.5f;     // main input level of the gain probes

void KeyByMidi(const std::function<void(vst::Int32, float)>& set) {
  set(kParamSideChain, 1.0f);         // MIDI key
  set(kParamThreshold, 1.0f);         // 0 dB
  set(kParamAttack, 0.0f);            // 0.01 ms
  set(kParamHold, 0.0f);              // 10 ms
  set(kParamDecay, 0.0f);             // 5 ms
  set(kParamRange, 0.0f);             // floor 0.0001
  set(kParamKnee, 0.0f);              // 1 dB
  set(kParamRatio, 1.0f / 9.0f);      // 2:1
  set(kParamStereoLink, 0.0f);        // left and right keys act on their own channels
  set(kParamLowKey, kLeftNote / 127.0f);
  set(kParamHighKey, kRightNote / 127.0f);
}

// The applied gain the gate settles at under a constant key level, from a gate with the same
// threshold, ratio and knee.
float SettledGain(float key) {
  static const auto reference = [] {
    auto gate = std::make_unique<TDownwardExpanderGate>(44100.0f);
    gate->SetThreshold(1.0f);
    gate->SetRatio(2.0f);
    gate->SetKnee(1.0f);
    return gate;
  }();
  const float curve = reference->CurveFormula(static_cast<float>(static_cast<double>(key) + 1e-20));
  return static_cast<float>((1.0 - static_cast<double>(kFloor)) * static_cast<double>(curve) +
                            static_cast<double>(kFloor));
}

struct TBuild {
  const char* Name;
  int Inputs;
  int Outputs;
};

const TBuild kBuilds[] = {{"ZUL5_Mono_SC", 2, 1}, {"ZUL5_Stereo_SC", 4, 2}, {"ZUL5_Stereo", 2, 2}};

std::string BuildName(const ::testing::TestParamInfo<TBuild>& info) { return info.param.Name; }

class MidiHost : public ::testing::TestWithParam<TBuild> {
 protected:
  void SetUp() override {
    Sandbox().RemoveAssignmentFiles();
    FLibrary = std::make_unique<TPluginLibrary>(testhost::PluginPath(GetParam().Name));
    ASSERT_TRUE(FLibrary->Loaded());
  }
  void TearDown() override { Sandbox().RemoveAssignmentFiles(); }

  bool Stereo() const { return GetParam().Outputs == 2; }

  std::unique_ptr<TPluginInstance> NewInstance(vst::Int32 blockSize = 512) {
    auto plugin = std::make_unique<TPluginInstance>(*FLibrary);
    plugin->Start(44100.0f, blockSize);
    return plugin;
  }

  // An instance keyed by MIDI with every ramp over and the gate shut at its floor.
  std::unique_ptr<TPluginInstance> NewGate(float midiChannel = 0.0f) {
    auto plugin = NewInstance();
    KeyByMidi([&](vst::Int32 index, float value) { plugin->SetParameter(index, value); });
    plugin->SetParameter(kParamMidiChannel, midiChannel / 16.0f);
    Settle(*plugin);
    return plugin;
  }

  void Settle(TPluginInstance& plugin) {
    for (int i = 0; i < 10; ++i) Run(plugin, 512, 0.0f);
  }

  // One processReplacing of a constant level on the main inputs (silent side-chains).
  TBuffers Run(TPluginInstance& plugin, int frames, float level = kLevel) {
    TBuffers in(static_cast<std::size_t>(GetParam().Inputs), std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    for (int c = 0; c < GetParam().Outputs; ++c) std::fill(in[c].begin(), in[c].end(), level);
    TBuffers out(static_cast<std::size_t>(GetParam().Outputs), std::vector<float>(static_cast<std::size_t>(frames)));
    plugin.ProcessReplacing(in, out, frames);
    return out;
  }

  // The gain of each output channel at the last frame of a block of kLevel.
  std::vector<float> GainsAfter(TPluginInstance& plugin, int frames = 2048) {
    const TBuffers out = Run(plugin, frames);
    std::vector<float> gains;
    for (const auto& channel : out) gains.push_back(channel.back() / kLevel);
    return gains;
  }

  std::unique_ptr<TPluginLibrary> FLibrary;
};

// --- Channel filter, key notes, velocities ----------------------------------------------------

TEST_P(MidiHost, ChannelFilterPassesEveryChannelAtZeroAndOnlyItsOwnOtherwise) {
  for (int filter = 0; filter <= 16; ++filter) {
    auto plugin = NewGate(static_cast<float>(filter));
    for (int channel = 0; channel < 16; ++channel) {
      SCOPED_TRACE("MIDI Ch " + std::to_string(filter) + ", message channel " + std::to_string(channel + 1));
      const auto status = static_cast<std::uint8_t>(kNoteOn | channel);
      Deliver(*plugin, {{0, status, kLeftNote, 127}});
      const bool keyed = filter == 0 || filter == channel + 1;
      const float gain = GainsAfter(*plugin, 512)[0];
      if (keyed) {
        EXPECT_NEAR(gain, SettledGain(1.0f), 1e-5f);
      } else {
        EXPECT_EQ(gain, kFloor);
      }
      // Release the note on the same channel and start the gate from rest for the next one.
      Deliver(*plugin, {{0, static_cast<std::uint8_t>(kNoteOff | channel), kLeftNote, 0}});
      Run(*plugin, 64);
      plugin->Dispatch(vst::effMainsChanged, 0, 0);
      plugin->Dispatch(vst::effMainsChanged, 0, 1);
    }
  }
}

TEST_P(MidiHost, VelocitySetsTheKeyLevelTheGateSees) {
  struct TCase {
    std::uint8_t Velocity;
    float KeyLevel;
    float Tolerance;  // a closing gate stops a little above its floor (float smoothing)
  };
  // Velocity 0 is a note off; 64 gives 64/127, not a half.
  const TCase cases[] = {{0, 0.0f, 1e-4f}, {64, static_cast<float>(64.0 / 127.0), 1e-5f}, {127, 1.0f, 1e-5f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("velocity " + std::to_string(c.Velocity));
    auto plugin = NewGate();
    // From a lower level, so that every velocity moves the key.
    Deliver(*plugin, {{0, kNoteOn, kLeftNote, 20}, {0, kNoteOn, kRightNote, 20}});
    Run(*plugin, 512);
    Deliver(*plugin, {{0, kNoteOn, kLeftNote, c.Velocity}, {0, kNoteOn, kRightNote, c.Velocity}});
    const std::vector<float> gains = GainsAfter(*plugin, 8192);
    for (const float gain : gains) EXPECT_NEAR(gain, SettledGain(c.KeyLevel), c.Tolerance);
  }
  // A level of 64/128 would settle measurably apart from 64/127.
  ASSERT_GT(SettledGain(64.0f / 127.0f) - SettledGain(0.5f), 1e-3f);
}

TEST_P(MidiHost, EachKeyNoteDrivesItsOwnChannelAndOnlyTheLowKeyReachesTheMonoGate) {
  auto plugin = NewGate();
  Deliver(*plugin, {{0, kNoteOn, kRightNote, 127}, {0, kNoteOn, 61, 127}});  // 61 is no key note
  const std::vector<float> gains = GainsAfter(*plugin);
  EXPECT_EQ(gains[0], kFloor);
  if (Stereo()) {
    EXPECT_NEAR(gains[1], SettledGain(1.0f), 1e-5f);
  }
}

TEST_P(MidiHost, WithBothKeysOnOneNoteOnlyTheLeftLevelFollowsIt) {
  auto plugin = NewGate();
  Deliver(*plugin, {{0, kNoteOn, kRightNote, 127}});
  Run(*plugin, 512);
  plugin->SetParameter(kParamHighKey, kLeftNote / 127.0f);
  Settle(*plugin);  // the right level stays where note 62 put it

  Deliver(*plugin, {{0, kNoteOn, kLeftNote, 64}});
  std::vector<float> gains = GainsAfter(*plugin);
  EXPECT_NEAR(gains[0], SettledGain(64.0f / 127.0f), 1e-5f);
  if (Stereo()) {
    EXPECT_NEAR(gains[1], SettledGain(1.0f), 1e-5f);
  }

  Deliver(*plugin, {{0, kNoteOff, kLeftNote, 0}});
  gains = GainsAfter(*plugin, 8192);
  EXPECT_LT(gains[0], 2.0f * kFloor);  // closed (float smoothing stops a little above the floor)
  if (Stereo()) {
    EXPECT_NEAR(gains[1], SettledGain(1.0f), 1e-5f);
  }
}

TEST_P(MidiHost, OneNoteOffClearsTheLevelHoweverManyNoteOnsCameBefore) {
  auto twice = NewGate();
  auto once = NewGate();
  Deliver(*twice, {{0, kNoteOn, kLeftNote, 127}, {10, kNoteOn, kLeftNote, 127}, {20, kNoteOff, kLeftNote, 0}});
  Deliver(*once, {{0, kNoteOn, kLeftNote, 127}, {20, kNoteOn, kLeftNote, 0}});  // velocity 0: note off
  for (int block = 0; block < 16; ++block) {
    ASSERT_EQ(Run(*twice, 512), Run(*once, 512)) << "block " << block;
  }
  EXPECT_LT(GainsAfter(*twice, 64)[0], 2.0f * kFloor);  // closed
}

// --- Timing -----------------------------------------------------------------------------------

// Events with frames counted from the start of the first block, delivered all at once before it.
struct TTimeline {
  const char* Name;
  vst::Int32 BlockFrames;
  int Blocks;
  std::vector<TMidi> Events;
};

class MidiTiming : public MidiHost {
 protected:
  // Random main inputs for the whole timeline, the same for every run.
  TBuffers Signal(int frames) const {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    TBuffers in(static_cast<std::size_t>(GetParam().Inputs), std::vector<float>(static_cast<std::size_t>(frames)));
    for (auto& channel : in)
      for (float& s : channel) s = uniform(random);
    return in;
  }

  // The host's way: one delivery, then the blocks.
  TBuffers RunAsDelivered(const TTimeline& timeline) {
    auto plugin = NewGate();
    Deliver(*plugin, timeline.Events);
    return RunPieces(*plugin, timeline, {});
  }

  // The reference: the host itself cuts the timeline at each event frame and hands every event
  // over at delta 0 just before its frame, in list order.
  TBuffers RunCutAtEvents(const TTimeline& timeline) {
    auto plugin = NewGate();
    return RunPieces(*plugin, timeline, timeline.Events);
  }

 private:
  TBuffers RunPieces(TPluginInstance& plugin, const TTimeline& timeline, const std::vector<TMidi>& dueEvents) {
    const int total = timeline.BlockFrames * timeline.Blocks;
    const TBuffers in = Signal(total);
    TBuffers out(static_cast<std::size_t>(GetParam().Outputs), std::vector<float>(static_cast<std::size_t>(total)));
    std::size_t next = 0;
    int pos = 0;
    while (pos < total) {
      std::vector<TMidi> due;
      while (next < dueEvents.size() && dueEvents[next].DeltaFrames <= pos) {
        due.push_back({0, dueEvents[next].Status, dueEvents[next].Data1, dueEvents[next].Data2});
        ++next;
      }
      if (!due.empty()) Deliver(plugin, due);
      int end = (pos / timeline.BlockFrames + 1) * timeline.BlockFrames;
      if (next < dueEvents.size() && dueEvents[next].DeltaFrames < end) end = dueEvents[next].DeltaFrames;
      const int frames = end - pos;
      std::vector<float*> inputs, outputs;
      for (const auto& channel : in) inputs.push_back(const_cast<float*>(channel.data()) + pos);
      for (auto& channel : out) outputs.push_back(channel.data() + pos);
      plugin.Effect()->processReplacing(plugin.Effect(), inputs.data(), outputs.data(), frames);
      pos = end;
    }
    return out;
  }
};

TEST_P(MidiTiming, EventsTakeEffectAtTheirFrameInTheHostsOrder) {
  const TTimeline timelines[] = {
      // A single note on splits a 512-frame block into 100 and 412 frames.
      {"note on at 100", 512, 1, {{100, kNoteOn, kLeftNote, 127}}},
      // The two at frame 10 in the host's order leave velocity 80; the one at 300 lies beyond
      // the 256-frame block and acts at frame 44 of the next.
      {"0, 10, 10, 300",
       256,
       2,
       {{0, kNoteOn, kLeftNote, 40}, {10, kNoteOn, kLeftNote, 127}, {10, kNoteOn, kLeftNote, 80},
        {300, kNoteOn, kLeftNote, 127}}},
      {"left and right on one frame, then off", 512, 3,
       {{5, kNoteOn, kLeftNote, 100}, {5, kNoteOn, kRightNote, 50}, {700, kNoteOff, kLeftNote, 0},
        {1023, kNoteOn, kRightNote, 0}}},
  };
  for (const TTimeline& timeline : timelines) {
    SCOPED_TRACE(timeline.Name);
    EXPECT_EQ(RunAsDelivered(timeline), RunCutAtEvents(timeline));
  }
}

TEST_P(MidiTiming, TheOrderOfEventsOnOneFrameIsAudible) {
  // Guards the comparison above: swapping the two events at frame 10 changes the output.
  const TTimeline hostOrder{"", 256, 1, {{10, kNoteOn, kLeftNote, 127}, {10, kNoteOn, kLeftNote, 80}}};
  const TTimeline swapped{"", 256, 1, {{10, kNoteOn, kLeftNote, 80}, {10, kNoteOn, kLeftNote, 127}}};
  EXPECT_NE(RunAsDelivered(hostOrder), RunAsDelivered(swapped));
}

TEST_P(MidiTiming, TheKeyChangesExactlyAtTheEventFrame) {
  struct TCase {
    vst::Int32 BlockFrames;
    vst::Int32 Delta;
    int Block;  // the block in which the gate must open
    int Frame;  // and its first frame that opens
  };
  const TCase cases[] = {{512, 100, 0, 100}, {256, 300, 1, 44}, {512, 0, 0, 0}, {512, 511, 0, 511}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("delta " + std::to_string(c.Delta) + " in blocks of " + std::to_string(c.BlockFrames));
    auto plugin = NewGate();
    Deliver(*plugin, {{c.Delta, kNoteOn, kLeftNote, 127}});
    for (int block = 0; block <= c.Block; ++block) {
      const TBuffers out = Run(*plugin, c.BlockFrames);
      const int opens = block == c.Block ? c.Frame : c.BlockFrames;
      for (int k = 0; k < opens; ++k) ASSERT_EQ(out[0][k], kLevel * kFloor) << "block " << block << " frame " << k;
      if (block == c.Block) {
        EXPECT_GT(out[0][c.Frame], 100.0f * kLevel * kFloor);
        if (Stereo()) {
          for (float s : out[1]) ASSERT_EQ(s, kLevel * kFloor);
        }
      }
    }
  }
}

// --- Controllers ------------------------------------------------------------------------------

class MidiControllers : public MidiHost {
 protected:
  // automate calls the host received for one parameter, in order.
  static std::vector<float> Automated(const TPluginInstance& plugin, vst::Int32 index) {
    std::vector<float> values;
    for (const auto& call : plugin.Calls)
      if (call.Opcode == vst::audioMasterAutomate && call.Index == index) values.push_back(call.Opt);
    return values;
  }
};

TEST_P(MidiControllers, AnAssignedControllerSetsItsParameterAndTellsTheHost) {
  TAssignmentTable table = Unassigned();
  table[7] = kParamThreshold;
  table[74] = kParamLowCut;
  WriteAssignmentFile(Sandbox().FactoryFile(), table);

  struct TCase {
    float MidiChannel;
    std::uint8_t Status, Controller, Value;
    vst::Int32 Parameter;
    bool Moves;
    float Expected;
  };
  const TCase cases[] = {
      {0, kControl, 7, 127, kParamThreshold, true, 1.0f},
      {0, kControl, 7, 126, kParamThreshold, true, 0.984375f},
      {0, kControl, 7, 64, kParamThreshold, true, 0.5f},
      {0, kControl, 7, 0, kParamThreshold, true, 0.0f},
      {0, 0xB9, 74, 1, kParamLowCut, true, 0.0078125f},     // channel 10, every channel accepted
      {3, 0xB2, 74, 32, kParamLowCut, true, 0.25f},         // channel 3 passes "MIDI Ch" 3
      {3, 0xB3, 74, 32, kParamLowCut, false, 0.0f},         // channel 4 does not
      {0, kControl, 8, 100, kParamThreshold, false, 0.0f},    // unassigned controller
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("controller " + std::to_string(c.Controller) + " value " + std::to_string(c.Value) +
                 " status " + std::to_string(c.Status) + " MIDI Ch " + std::to_string(c.MidiChannel));
    auto plugin = NewInstance();
    plugin->SetParameter(kParamMidiChannel, c.MidiChannel / 16.0f);
    plugin->SetParameter(c.Parameter, 0.3f);
    Run(*plugin, 64);  // the channel setting takes effect
    plugin->Calls.clear();
    Deliver(*plugin, {{10, c.Status, c.Controller, c.Value}});
    Run(*plugin, 64);
    EXPECT_EQ(plugin->GetParameter(c.Parameter), c.Moves ? c.Expected : 0.3f);
    const std::vector<float> automated = c.Moves ? std::vector<float>{c.Expected} : std::vector<float>{};
    EXPECT_EQ(Automated(*plugin, c.Parameter), automated);
    EXPECT_EQ(plugin->CountCalls(vst::audioMasterAutomate), c.Moves ? 1 : 0);
  }
}

TEST_P(MidiControllers, BuiltInControllersNeverDriveAParameterWhateverTheFileSays) {
  TAssignmentTable everyController;
  everyController.fill(kParamThreshold);
  WriteAssignmentFile(Sandbox().CustomFile(), everyController);
  const std::vector<int> builtIn = {0,  1,  2,   6,   11,  32,  38,  64,  66,  67,  68,  69,  96,
                                    97, 98, 99,  100, 101, 120, 121, 122, 123, 124, 125, 126, 127};
  auto plugin = NewInstance();
  for (int controller = 0; controller < 128; ++controller) {
    SCOPED_TRACE("controller " + std::to_string(controller));
    plugin->SetParameter(kParamThreshold, 0.3f);
    plugin->Calls.clear();
    Deliver(*plugin, {{0, kControl, static_cast<std::uint8_t>(controller), 100}});
    Run(*plugin, 16);
    const bool assignable = std::find(builtIn.begin(), builtIn.end(), controller) == builtIn.end();
    EXPECT_EQ(plugin->GetParameter(kParamThreshold), assignable ? 0.78125f : 0.3f);
    EXPECT_EQ(plugin->CountCalls(vst::audioMasterAutomate), assignable ? 1 : 0);
  }
}

// --- Malformed event lists --------------------------------------------------------------------

TEST_P(MidiHost, NullEmptyAndMalformedEventListsAreIgnored) {
  // An address that faults if it is ever read.
  vst::VstEvent* const poisoned = reinterpret_cast<vst::VstEvent*>(std::uintptr_t{0x10});
  struct TCase {
    const char* Name;
    std::function<void(TEventBlock&)> Spoil;  // applied to a list of one left-key note on
    bool Keyed;
  };
  const TCase cases[] = {
      {"untouched", [](TEventBlock&) {}, true},
      {"count 0", [&](TEventBlock& b) { b.Events()->numEvents = 0; b.Entries()[0] = poisoned; }, false},
      {"count -1", [&](TEventBlock& b) { b.Events()->numEvents = -1; b.Entries()[0] = poisoned; }, false},
      {"count -2^31", [&](TEventBlock& b) { b.Events()->numEvents = INT32_MIN; b.Entries()[0] = poisoned; }, false},
      {"null entry", [](TEventBlock& b) { b.Entries()[0] = nullptr; }, false},
      {"system exclusive type", [](TEventBlock& b) { b.Event(0).type = 6; }, false},
      {"type 0", [](TEventBlock& b) { b.Event(0).type = 0; }, false},
      {"type -1", [](TEventBlock& b) { b.Event(0).type = -1; }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto plugin = NewGate();
    TEventBlock block({{0, kNoteOn, kLeftNote, 127}});
    c.Spoil(block);
    EXPECT_EQ(plugin->Dispatch(vst::effProcessEvents, 0, 0, block.Events()), 1);
    const float gain = GainsAfter(*plugin, 512)[0];
    if (c.Keyed) {
      EXPECT_NEAR(gain, SettledGain(1.0f), 1e-5f);
    } else {
      EXPECT_EQ(gain, kFloor);
    }
  }

  // No list at all, and null entries around a valid one in a longer list.
  auto plugin = NewGate();
  plugin->Dispatch(vst::effProcessEvents, 0, 0, nullptr);
  TEventBlock block({{0, kNoteOn, 61, 127}, {0, kNoteOn, kLeftNote, 127}, {0, kNoteOn, 61, 127}});
  block.Entries()[0] = nullptr;
  block.Entries()[2] = nullptr;
  EXPECT_EQ(plugin->Dispatch(vst::effProcessEvents, 0, 0, block.Events()), 1);
  EXPECT_NEAR(GainsAfter(*plugin, 512)[0], SettledGain(1.0f), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, MidiHost, ::testing::ValuesIn(kBuilds), BuildName);
INSTANTIATE_TEST_SUITE_P(AllBuilds, MidiTiming, ::testing::ValuesIn(kBuilds), BuildName);
INSTANTIATE_TEST_SUITE_P(AllBuilds, MidiControllers, ::testing::ValuesIn(kBuilds), BuildName);

// --- MIDI learn -------------------------------------------------------------------------------
// Learning is started from the panel, which the host interface does not reach, so these tests
// drive a stereo instance in-process: the learn state and target are set as the panel sets
// them, controllers arrive through effProcessEvents and take effect in processReplacing.

std::vector<std::pair<vst::Int32, float>> gAutomated;

vst::IntPtr LearnHost(vst::AEffect*, vst::Int32 opcode, vst::Int32 index, vst::IntPtr, void*, float opt) {
  if (opcode == vst::audioMasterVersion) return 2400;
  if (opcode == vst::audioMasterAutomate) gAutomated.emplace_back(index, opt);
  return 0;
}

// Any message box here would be an assignment file the plug-in could not read or write.
class TFailingDialogs : public TDialogService {
 public:
  void ShowMessage(const std::string& Text) override { ADD_FAILURE() << "message: " << Text; }
  TQuestionAnswer AskYesCancel(const std::string& Text) override {
    ADD_FAILURE() << "question: " << Text;
    return TQuestionAnswer::Cancel;
  }
  bool ChooseOpenFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool ChooseSaveFile(const TFileDialogRequest&, std::string&) override { return false; }
  bool OpenDocument(const std::string&, void*) override { return true; }
};

class MidiLearn : public ::testing::Test {
 protected:
  static constexpr std::int32_t kKeep = -99;

  void SetUp() override {
    Sandbox().RemoveAssignmentFiles();
    SetDialogService(&FDialogs);
    gAutomated.clear();
    FPlugin = NewPlugin();
  }
  void TearDown() override {
    FPlugin.reset();
    SetDialogService(nullptr);
    Sandbox().RemoveAssignmentFiles();
  }

  static std::unique_ptr<TCustomVSTMidiPlugin> NewPlugin() {
    auto plugin = std::make_unique<TCustomVSTMidiPlugin>(&LearnHost);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(512);
    plugin->resume();
    return plugin;
  }

  TCustomMidiHandler& Handler() { return *FPlugin->Core().MidiHandler(); }

  void Controller(std::uint8_t controller, std::uint8_t value) {
    TEventBlock block({{3, kControl, controller, value}});
    FPlugin->dispatcher(vst::effProcessEvents, 0, 0, block.Events(), 0.0f);
    std::vector<float> inL(32, 0.0f), inR(32, 0.0f), outL(32), outR(32);
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    FPlugin->processReplacing(inputs, outputs, 32);
  }

  std::array<float, kNumParams> Parameters() {
    std::array<float, kNumParams> values{};
    for (int i = 0; i < kNumParams; ++i) values[static_cast<std::size_t>(i)] = FPlugin->getParameter(i);
    return values;
  }

  TFailingDialogs FDialogs;
  std::unique_ptr<TCustomVSTMidiPlugin> FPlugin;
};

TEST_F(MidiLearn, LearnRulesStepByStep) {
  struct TStep {
    const char* What;
    std::int32_t State;   // SetLearnState, or kKeep
    std::int32_t Target;  // the control the user touches, or kKeep
    std::uint8_t Controller, Value;
    std::int32_t Assigned;     // the controller's entry afterwards
    std::int32_t TargetAfter;  // the learn target afterwards
    std::int32_t Moved;        // the parameter that moved (and was automated), -1 none
    float MovedTo;
  };
  const TStep steps[] = {
      {"learn on, nothing touched", 1, kKeep, 7, 100, -1, -1, -1, 0},
      {"Thrshold touched, controller 7 learnt and moving it", kKeep, kParamThreshold, 7, 100, kParamThreshold, -1,
       kParamThreshold, 0.78125f},
      {"Attack touched, bound controller 7 not rebound", kKeep, kParamAttack, 7, 32, kParamThreshold, kParamAttack,
       kParamThreshold, 0.25f},
      {"unbound controller 8 learnt for Attack", kKeep, kKeep, 8, 64, kParamAttack, -1, kParamAttack, 0.5f},
      {"built-in controller 64 ignored", kKeep, kParamRatio, 64, 127, -1, kParamRatio, -1, 0},
      {"unlearn on, controller 7 released without moving", 2, kKeep, 7, 127, -1, -1, -1, 0},
      {"unlearn, unbound controller 9 untouched", kKeep, kKeep, 9, 10, -1, -1, -1, 0},
      {"learn off, controller 8 still drives Attack", 0, kKeep, 8, 127, kParamAttack, -1, kParamAttack, 1.0f},
      {"learn off, a touched control learns nothing", kKeep, kParamRatio, 7, 5, -1, kParamRatio, -1, 0},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    if (step.State != kKeep) Handler().SetLearnState(step.State);
    if (step.Target != kKeep) Handler().SetLearnTarget(step.Target);
    std::array<float, kNumParams> expected = Parameters();
    if (step.Moved >= 0) expected[static_cast<std::size_t>(step.Moved)] = step.MovedTo;
    gAutomated.clear();

    Controller(step.Controller, step.Value);

    EXPECT_EQ(Handler().Assignment(step.Controller), step.Assigned);
    EXPECT_EQ(Handler().LearnTarget(), step.TargetAfter);
    EXPECT_EQ(Parameters(), expected);
    using TCalls = std::vector<std::pair<vst::Int32, float>>;
    const TCalls automated = step.Moved >= 0 ? TCalls{{step.Moved, step.MovedTo}} : TCalls{};
    EXPECT_EQ(gAutomated, automated);
  }
}

TEST_F(MidiLearn, LearntAssignmentsReachTheCustomFileAndEveryNewInstance) {
  Handler().SetLearnState(1);
  Handler().SetLearnTarget(kParamThreshold);
  Controller(20, 64);
  Handler().SetLearnTarget(kParamDecay);
  Controller(21, 64);
  Handler().SetLearnState(2);
  Controller(20, 64);
  Handler().SetLearnState(0);
  // The editor's idle call saves what the audio thread learnt.
  FPlugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);

  TAssignmentTable expected = Unassigned();
  expected[21] = kParamDecay;
  TAssignmentTable written{};
  ASSERT_TRUE(ReadAssignmentFile(Sandbox().CustomFile(), written));
  EXPECT_EQ(written, expected);

  // Instances of every build created now read the learnt table.
  for (const TBuild& build : kBuilds) {
    SCOPED_TRACE(build.Name);
    TPluginLibrary library(testhost::PluginPath(build.Name));
    ASSERT_TRUE(library.Loaded());
    TPluginInstance plugin(library);
    plugin.Start();
    plugin.SetParameter(kParamThreshold, 0.3f);
    Deliver(plugin, {{0, kControl, 20, 127}, {1, kControl, 21, 127}});
    TBuffers in(static_cast<std::size_t>(build.Inputs), std::vector<float>(64, 0.0f));
    TBuffers out(static_cast<std::size_t>(build.Outputs), std::vector<float>(64));
    plugin.ProcessReplacing(in, out, 64);
    EXPECT_EQ(plugin.GetParameter(kParamDecay), 1.0f);
    EXPECT_EQ(plugin.GetParameter(kParamThreshold), 0.3f);
    EXPECT_EQ(plugin.CountCalls(vst::audioMasterAutomate), 1);
  }
}

TEST_F(MidiLearn, BuiltInControllersAreNeverLearnt) {
  Handler().SetLearnState(1);
  for (const int controller : {0, 1, 2, 6, 11, 32, 38, 64, 66, 67, 68, 69, 96, 97, 98, 99, 100, 101, 120, 121, 122,
                               123, 124, 125, 126, 127}) {
    SCOPED_TRACE("controller " + std::to_string(controller));
    Handler().SetLearnTarget(kParamThreshold);
    Controller(static_cast<std::uint8_t>(controller), 90);
    EXPECT_EQ(Handler().Assignment(controller), -1);
    EXPECT_EQ(Handler().LearnTarget(), kParamThreshold);
  }
  EXPECT_TRUE(gAutomated.empty());
  // The neighbours that are assignable are learnt at once.
  Controller(3, 90);
  EXPECT_EQ(Handler().Assignment(3), kParamThreshold);
}

TEST_F(MidiLearn, LearnSwitchedOnAndOffWithoutAControllerWritesNothing) {
  Handler().SetLearnState(1);
  Handler().SetLearnTarget(kParamThreshold);
  Handler().SetLearnState(0);
  Controller(7, 100);
  FPlugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
  FPlugin.reset();
  EXPECT_FALSE(fs::exists(Sandbox().CustomFile()));
}

}  // namespace
