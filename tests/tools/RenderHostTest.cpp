// zul5-render end to end: the built executable renders files written at test time through the
// built plug-in libraries, and its output is checked against the same library driven directly
// in this process.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/PluginHost.h"
#include "tools/ToolTestSupport.h"

namespace {

using namespace tooltest;

// The rate of every file and of the direct host, unless a test gives its own.
constexpr int kRate = 44100;
// The ZUL-5 call that seeds the key noise, and the renderer's seed when --seed is not given.
constexpr vst::Int32 kSeedKeyNoise = vst::FourCC('Q', 'v', 'S', 'd');
// Sent with kSeedKeyNoise through effVendorSpecific right after Start in RenderDirect; RenderSeed
// shows that --seed 1 gives the same bytes as no --seed.
constexpr vst::IntPtr kDefaultSeed = 1;

// A MIDI event at an absolute frame of the render, as the direct host delivers it.
struct TFrameMessage {
  // Absolute frame from the start of the file; RenderDirect subtracts the block's start to get the
  // delta frame.
  int Frame;
  std::uint8_t Status, Data1, Data2;
};

// What the renderer is told on its command line, restated for RenderDirect: plug-in name, block
// size, program, parameters and MIDI.
struct TDirectSetup {
  std::string Plugin;
  int Block = 512;
  int Program = -1;  // -1: keep the plug-in's own
  // Parameter index and normalized value, set through setParameter after the program, so they
  // override what the program holds.
  std::vector<std::pair<int, float>> Parameters;
  std::vector<TFrameMessage> Midi;
};

// Drives the library as the renderer should: start, program and parameters, then blocks with
// the MIDI events of each block delivered just before it.
TChannels RenderDirect(const TDirectSetup& setup, const TChannels& main, const TChannels& sideChain) {
  // The same built library the renderer gets through --plugin, found by name.
  testhost::TPluginLibrary library(testhost::PluginPath(setup.Plugin));
  testhost::TPluginInstance plugin(library);
  vst::AEffect* effect = plugin.Effect();
  // Start, seed, program and then parameters, each only once, before the first block.
  plugin.Start(static_cast<float>(kRate), setup.Block);
  plugin.Dispatch(vst::effVendorSpecific, kSeedKeyNoise, kDefaultSeed);
  if (setup.Program >= 0) plugin.Dispatch(vst::effSetProgram, 0, setup.Program);
  for (const auto& [index, value] : setup.Parameters) plugin.SetParameter(index, value);
  // The file length comes from the first main channel; the output has one channel per output pin,
  // each that long.
  const int frames = static_cast<int>(main[0].size());
  TChannels output(effect->numOutputs, std::vector<float>(static_cast<std::size_t>(frames)));
  // Reused by every block; ProcessReplacing grows them to the block length when needed.
  TChannels inputs(effect->numInputs), outputs(effect->numOutputs);
  // The last block is shorter: with 33198 frames and 300-frame blocks, 110 full blocks cover 33000
  // frames and the last one holds 198.
  for (int position = 0; position < frames; position += setup.Block) {
    const int length = std::min(setup.Block, frames - position);
    for (int pin = 0; pin < effect->numInputs; ++pin) {
      const bool isMain = pin < static_cast<int>(main.size());
      // Pins beyond the main ones take side-chain channels in order, and any pin past the last
      // side-chain channel reuses that last channel, so a mono side-chain file feeds both
      // side-chain pins. For main pins the value is not used.
      const std::size_t sidePin = std::min<std::size_t>(pin - main.size(), sideChain.empty() ? 0 : sideChain.size() - 1);
      // Without a side-chain file, the side-chain pins have no source and stay at the zeros
      // assigned next.
      const std::vector<float>* source = isMain ? &main[pin] : (sideChain.empty() ? nullptr : &sideChain[sidePin]);
      // Refilled with zeros each block, so a pin without a source is silent and every pin is
      // exactly one block long.
      inputs[pin].assign(static_cast<std::size_t>(length), 0.0f);
      if (source) std::copy_n(source->begin() + position, length, inputs[pin].begin());
    }
    std::vector<testhost::TMidiMessage> events;
    for (const auto& message : setup.Midi) {
      // Half-open window of the block. Example: frame 22785 with 300-frame blocks falls in the
      // block starting at 22500 and is sent with delta 285.
      if (message.Frame >= position && message.Frame < position + length) {
        events.push_back({message.Frame - position, message.Status, message.Data1, message.Data2});
      }
    }
    // Delivered just before the block it belongs to, and not at all for blocks without events.
    if (!events.empty()) plugin.SendMidi(events);
    plugin.ProcessReplacing(inputs, outputs, length);
    // Copies only length frames into the full-length output at the block's position.
    for (int c = 0; c < effect->numOutputs; ++c) std::copy_n(outputs[c].begin(), length, output[c].begin() + position);
  }
  // Suspends the plug-in before the instance goes out of scope, which then sends effClose.
  plugin.Dispatch(vst::effMainsChanged, 0, 0);
  return output;
}

// Largest absolute sample difference over the channels and frames both sides have; 0 when either
// is empty.
float MaxDifference(const TChannels& a, const TChannels& b) {
  float largest = 0;
  for (std::size_t c = 0; c < std::min(a.size(), b.size()); ++c) {
    for (std::size_t i = 0; i < std::min(a[c].size(), b[c].size()); ++i) largest = std::max(largest, std::fabs(a[c][i] - b[c][i]));
  }
  return largest;
}

// The key notes of "MIDI Gate I" are 60 (left, and the only one in mono) and 62 (right). The
// file is format 1: a tempo track that halves the quarter note after one beat, and a note track
// that uses running status, so the frames below hold only if both are honoured:
// tick 480 = 0.5 s = 22050; after it a tick is 250000 / 480 us = 22.96875 frames.
std::vector<std::uint8_t> KeyNotesMidiFile() {
  TMidiTrack tempo;
  // Tempo is microseconds per quarter note: 500000 up to tick 480, then 250000, at the 480 ticks
  // per quarter given below.
  tempo.Tempo(0, 500000).Tempo(480, 250000);
  TMidiTrack notes;
  // A track-name meta event at tick 0; the deltas after it add up to ticks 512, 600, 800 and 900.
  notes.Event(0, {0xFF, 0x03, 0x04, 'k', 'e', 'y', 's'})
      .Event(512, {0x90, 60, 127})  // tick 512: 22050 + 32 x 22.96875 = 22785
      .Event(88, {62, 127})         // tick 600: 24806.25, running status
      .Event(200, {60, 0})          // tick 800: 29400, a note-off as velocity 0
      .Event(100, {0x80, 62, 64});  // tick 900: 31696.875
  // Format 1, 480 ticks per quarter note, tempo track first.
  return MidiFileBytes(1, 480, {tempo, notes});
}

// The exact frames of the comments above, rounded to the nearest frame (24806.25 gives 24806,
// 31696.875 gives 31697). The velocity-zero note-on is kept as written. The renderer's output must
// equal a direct render using these frames, so it has to land on the same frames.
const std::vector<TFrameMessage> kKeyNoteFrames{
    {22785, 0x90, 60, 127}, {24806, 0x90, 62, 127}, {29400, 0x90, 60, 0}, {31697, 0x80, 62, 64}};

// The program the renderer finds by name in the parametrised test and by number 5 in
// GateOpensOnTheNotesExactFrame.
constexpr int kMidiGateProgram = 5;  // "MIDI Gate I": key source MIDI

// ---------------------------------------------------------------------------------------------
// One case per build and key source: the rendered file against the directly driven library.

struct TBuildCase {
  const char* Name;
  const char* Plugin;
  int MainChannels;
  int SideChainChannels;  // channels of the --sidechain file, 0 for none
  bool MidiKey;           // program "MIDI Gate I" with the key-note file: no key noise
};

// Parametrised by TBuildCase; each case runs the executable and RenderDirect on the same inputs
// and settings.
class RenderMatchesDirectHost : public ::testing::TestWithParam<TBuildCase> {};

TEST_P(RenderMatchesDirectHost, OutputEqualsTheLibraryDrivenDirectly) {
  const TBuildCase& build = GetParam();
  TScratchFolder folder;
  // 33075 + 123 = 33198 frames, not a multiple of the 300-frame block, so both renders end on a
  // partial block.
  const int frames = kRate * 3 / 4 + 123;
  const TChannels main = MakeBursts(build.MainChannels, frames, kRate, 7);
  TChannels sideChain;
  // The renderer and the direct host both use 300-frame blocks, so MIDI splits into blocks at the
  // same frames on both sides.
  std::vector<std::string> arguments{"--plugin", testhost::PluginPath(build.Plugin), "--block", "300", "-q"};
  TDirectSetup setup;
  setup.Plugin = build.Plugin;
  setup.Block = 300;
  if (build.SideChainChannels > 0) {
    // Side-chain bursts fall between the main bursts, so keying by the side-chain shows.
    sideChain = MakeBursts(build.SideChainChannels, frames + kRate / 8, kRate, 11);
    for (auto& channel : sideChain) channel.erase(channel.begin(), channel.begin() + kRate / 8);
    WriteSound(folder / "side.wav", sideChain, kRate);
    // --set SideChn=Ext shows display 1.00; the direct host's counterpart is normalized 0.5 on
    // parameter 10, which the --set-normalized case below places between 0.00 and 2.00.
    arguments.insert(arguments.end(), {"--sidechain", folder / "side.wav", "--set", "SideChn=Ext"});
    setup.Parameters.push_back({10, 0.5f});
  }
  if (build.MidiKey) {
    WriteBytes(folder / "keys.mid", KeyNotesMidiFile());
    // The program is chosen by name here and by index in the direct setup; both must reach the
    // same program for the samples to match.
    arguments.insert(arguments.end(), {"--program", "MIDI Gate I", "--midi", folder / "keys.mid"});
    setup.Program = kMidiGateProgram;
    setup.Midi = kKeyNoteFrames;
  }
  WriteSound(folder / "in.wav", main, kRate);
  arguments.insert(arguments.end(), {folder / "in.wav", folder / "out.wav"});

  // Runs the built renderer as a separate process with these arguments; the exit code and standard
  // error come back in TRunResult.
  const TRunResult run = RunRender(arguments);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const TSound rendered = ReadSound(folder / "out.wav");
  const TChannels direct = RenderDirect(setup, main, sideChain);
  // Shape first, so a wrong channel count or length fails clearly before any sample is compared.
  ASSERT_EQ(rendered.Channels.size(), direct.size());
  ASSERT_EQ(rendered.Channels[0].size(), direct[0].size());
  // The output must differ from the input, or the comparison proves nothing about the gate.
  EXPECT_GT(MaxDifference(rendered.Channels, main), 1e-3f);
  // Both seed the key noise alike, so even audio keys give the same samples.
  EXPECT_EQ(MaxDifference(rendered.Channels, direct), 0.0f);
}

// ZUL5_Stereo has no side-chain case because it has no side-chain inputs, as the
// SideChainWithoutPins error case shows; ZUL5_Stereo_SC is also fed a mono side-chain file.
INSTANTIATE_TEST_SUITE_P(Builds, RenderMatchesDirectHost,
                         ::testing::Values(TBuildCase{"MonoInternalKey", "ZUL5_Mono_SC", 1, 0, false},
                                           TBuildCase{"MonoSideChain", "ZUL5_Mono_SC", 1, 1, false},
                                           TBuildCase{"MonoMidiKey", "ZUL5_Mono_SC", 1, 0, true},
                                           TBuildCase{"StereoInternalKey", "ZUL5_Stereo", 2, 0, false},
                                           TBuildCase{"StereoMidiKey", "ZUL5_Stereo", 2, 0, true},
                                           TBuildCase{"StereoScSideChain", "ZUL5_Stereo_SC", 2, 2, false},
                                           TBuildCase{"StereoScMonoSideChainFile", "ZUL5_Stereo_SC", 2, 1, false},
                                           TBuildCase{"StereoScMidiKey", "ZUL5_Stereo_SC", 2, 0, true}),
                         [](const auto& testCase) { return std::string(testCase.param.Name); });

// ---------------------------------------------------------------------------------------------

// The first frame at which the output rises above twice its closed level (read well before).
int FirstOpenFrame(const std::vector<float>& output, int closedAt) {
  // The reference is the magnitude at closedAt; returns the first frame from there on whose
  // magnitude exceeds twice it, or -1 when none does. With a reference of 0, any nonzero sample
  // counts as open.
  const float closed = std::fabs(output[closedAt]);
  for (std::size_t i = static_cast<std::size_t>(closedAt); i < output.size(); ++i) {
    if (std::fabs(output[i]) > 2 * closed) return static_cast<int>(i);
  }
  return -1;
}

TEST(RenderMidiKey, GateOpensOnTheNotesExactFrame) {
  TScratchFolder folder;
  // One second at a constant 0.5 on both channels, so any rise in the output comes from the gate
  // and not from the input.
  const TChannels steady(2, std::vector<float>(kRate, 0.5f));
  WriteSound(folder / "in.wav", steady, kRate);
  WriteBytes(folder / "keys.mid", KeyNotesMidiFile());
  // The program is given by number here; with 256-frame blocks, 22785 = 89 × 256 + 1 and 24806 =
  // 96 × 256 + 230, so both notes fall inside blocks.
  const TRunResult run = RunRender({"--program", "5", "--midi", folder / "keys.mid", "--block", "256", "-q", folder / "in.wav",
                                    folder / "out.wav"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const TSound out = ReadSound(folder / "out.wav");
  // Note 60 keys the left channel at frame 22785 (one frame into a 256-frame block), note 62 the
  // right one at 24806; before that both are held at the range floor.
  EXPECT_LT(std::fabs(out.Channels[0][20000]), 0.01f);
  // Left opens exactly on note 60's frame; right stays closed until note 62 because note 60 keys
  // only the left channel.
  EXPECT_EQ(FirstOpenFrame(out.Channels[0], 20000), 22785);
  EXPECT_EQ(FirstOpenFrame(out.Channels[1], 20000), 24806);
}

TEST(RenderSideChain, LengthMismatchIsPaddedOrCutWithOneWarning) {
  struct TCase {
    int SideChainFrames;
    const char* Warning;
  };
  // One side-chain file half as long as the input and one twice as long; each must give its own
  // single warning.
  for (const TCase& test : {TCase{kRate / 2, "padded with silence"}, TCase{kRate * 2, "are not used"}}) {
    SCOPED_TRACE(test.Warning);
    TScratchFolder folder;
    WriteSound(folder / "in.wav", MakeBursts(2, kRate, kRate, 3), kRate);
    WriteSound(folder / "side.wav", MakeBursts(2, test.SideChainFrames, kRate, 4), kRate);
    // No --plugin: the renderer picks the plug-in from the file's channels and the presence of a
    // side-chain.
    const TRunResult run = RunRender({"--sidechain", folder / "side.wav", "-q", folder / "in.wav", folder / "out.wav"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // With -q the warning is the only line on standard error.
    EXPECT_EQ(LineCount(run.Err), 1) << run.Err;
    EXPECT_NE(run.Err.find(test.Warning), std::string::npos) << run.Err;
    const TSound out = ReadSound(folder / "out.wav");
    EXPECT_EQ(out.Channels.size(), 2u);  // ZUL5_Stereo_SC was chosen for a stereo file with side-chain
    // The output takes the main input's length, whatever the side-chain file's length.
    EXPECT_EQ(out.Channels[0].size(), static_cast<std::size_t>(kRate));
  }
}

// ---------------------------------------------------------------------------------------------
// --set with display values lands on the intended display text; checked through --list.

struct TSetCase {
  const char* Option;
  const char* Setting;
  const char* Parameter;
  const char* Display;
};

class RenderSetDisplayValue : public ::testing::TestWithParam<TSetCase> {};

// --list prints the parameters after the settings are applied, without rendering; the case passes
// when the listed display text matches.
TEST_P(RenderSetDisplayValue, LandsOnTheDisplayText) {
  const TSetCase& test = GetParam();
  // Only ZUL5_Stereo is used, so each setting's parameter belongs to that build.
  const TRunResult run = RunRender({"--list", "--plugin", testhost::PluginPath("ZUL5_Stereo"), test.Option, test.Setting});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ListedDisplay(run.Out, test.Parameter), test.Display) << run.Out;
}

// The cases trace unit handling. 0.5s is shown as 500 (ms); 250ms as 0.25 in Hold's unit; 2000 Hz
// as 2.00 in HiCut's unit; C4 as 60 and C#4 as 61; Int, Ext and MIDI as 0, 1 and 2; All as channel
// 0. Normalized Thrshold 0.5 gives -40.0, half of -80..0; normalized SideChn 1 gives the top step.
INSTANTIATE_TEST_SUITE_P(
    Units, RenderSetDisplayValue,
    ::testing::Values(TSetCase{"--set", "Thrshold=-30dB", "Thrshold", "-30.0"}, TSetCase{"--set", "Thrshold=-80dB", "Thrshold", "-80.0"},
                      TSetCase{"--set", "Thrshold=-30", "Thrshold", "-30.0"}, TSetCase{"--set", "Ratio=4", "Ratio", "4.00"},
                      TSetCase{"--set", "SideChn=1", "SideChn", "1.00"}, TSetCase{"--set", "SideChn=Ext", "SideChn", "1.00"},
                      TSetCase{"--set", "SideChn=MIDI", "SideChn", "2.00"}, TSetCase{"--set", "SideChn=Int", "SideChn", "0.00"},
                      TSetCase{"--set", "MIDI Ch=0", "MIDI Ch", "0.00"}, TSetCase{"--set", "MIDI Ch=All", "MIDI Ch", "0.00"},
                      TSetCase{"--set", "MIDI Ch=16", "MIDI Ch", "16.0"}, TSetCase{"--set", "Low Key=C4", "Low Key", "60.0"},
                      TSetCase{"--set", "Low Key=62", "Low Key", "62.0"}, TSetCase{"--set", "High Key=C#4", "High Key", "61.0"},
                      TSetCase{"--set", "Ducking=ON", "Ducking", "ON"}, TSetCase{"--set-normalized", "SideChn=1", "SideChn", "2.00"},
                      TSetCase{"--set", "Thrshold=0dB", "Thrshold", "0.00"}, TSetCase{"--set", "Attack=5ms", "Attack", "5.00"},
                      TSetCase{"--set", "Attack=0.5s", "Attack", "500"}, TSetCase{"--set", "Hold=250ms", "Hold", "0.25"},
                      TSetCase{"--set", "Decay=158ms", "Decay", "158"}, TSetCase{"--set", "Range=-12.5dB", "Range", "-12.5"},
                      TSetCase{"--set", "LoCut=1kHz", "LoCut", "1000"}, TSetCase{"--set", "Effect=off", "Effect", "OFF"},
                      TSetCase{"--set-normalized", "Thrshold=0.5", "Thrshold", "-40.0"}, TSetCase{"--set", "MIDI Ch=10", "MIDI Ch", "10.0"},
                      TSetCase{"--set", "Ratio=1:4", "Ratio", "4.00"}, TSetCase{"--set", "LoCut=2k", "LoCut", "2000"},
                      TSetCase{"--set", "HiCut=2000 Hz", "HiCut", "2.00"}, TSetCase{"--set", "Listen=On", "Listen", "ON"}),
    [](const auto& testCase) { return std::to_string(testCase.index); });

// The renderer knows nothing of ZUL-5 units: another maker's effect, exporting only "main",
// with a display that falls as its value rises.
TEST(RenderOtherPlugin, LoadsByMainAndSetsDisplayValues) {
  // A fixture library that is not ZUL-5, passed by path.
  TScratchFolder folder;
  const TChannels input = MakeBursts(2, kRate / 2, kRate, 5);
  WriteSound(folder / "in.wav", input, kRate);
  const TRunResult run = RunRender({"--plugin", ZUL5_FIXTURE_GAIN, "--set", "Gain=-6dB", "--set", "Cut=-10dB", "--set", "Invert=ON",
                                    folder / "in.wav", folder / "out.wav"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // The renderer reports each setting in the plug-in's own display text and unit.
  EXPECT_NE(run.Out.find("Gain -6.0 dB, Cut -10.0 dB, Invert ON"), std::string::npos) << run.Out;
  const TSound out = ReadSound(folder / "out.wav");
  // Gain and Cut add up to -16 dB, about 0.158 in amplitude, and Invert flips the sign, so each
  // output sample should be input × -0.158.
  const float factor = -std::pow(10.0f, -16.0f / 20.0f);
  for (std::size_t i = 0; i < input[0].size(); i += 97) {
    // Checks every 97th right-channel sample; the tolerance is 0.1 % of the input plus 1e-7, so
    // samples near zero still pass.
    EXPECT_NEAR(out.Channels[1][i], input[1][i] * factor, 1e-3f * std::fabs(input[1][i]) + 1e-7f);
  }
}

// ---------------------------------------------------------------------------------------------

TEST(RenderBatch, EachFileGetsItsOwnInstanceAndTheSameResultAsAlone) {
  // Three inputs: a.wav mono, b.wav and c.wav stereo, each made with its own last argument to
  // MakeBursts.
  TScratchFolder folder;
  WriteBytes(folder / "keys.mid", KeyNotesMidiFile());
  const std::vector<std::string> names{"a.wav", "b.wav", "c.wav"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    WriteSound(folder / names[i], MakeBursts(i == 0 ? 1 : 2, kRate, kRate, static_cast<unsigned>(20 + i)), kRate);
  }
  // Shared by the batch run and each single run, so the only difference is batching.
  const std::vector<std::string> common{"--program", "MIDI Gate I", "--midi", folder / "keys.mid", "-q"};
  std::vector<std::string> batch = common;
  // Three jobs at once; the trailing slashes make plots/ and out/ folders that receive one file
  // per input.
  batch.insert(batch.end(), {"-j", "3", "--plot", folder / "plots/", folder / "a.wav", folder / "b.wav", folder / "c.wav", folder / "out/"});
  const TRunResult run = RunRender(batch);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  for (const auto& name : names) {
    std::vector<std::string> alone = common;
    alone.insert(alone.end(), {folder / name, folder / ("alone-" + name)});
    ASSERT_EQ(RunRender(alone).ExitCode, 0);
    const TSound batched = ReadSound(folder / ("out/" + name));
    // Exact equality with the single run shows that concurrent jobs share no state that changes
    // the samples.
    EXPECT_EQ(MaxDifference(batched.Channels, ReadSound(folder / ("alone-" + name)).Channels), 0.0f) << name;
    EXPECT_EQ(batched.Channels.size(), name == "a.wav" ? 1u : 2u);
    // The plot takes the input's name without its extension, for example plots/a.png.
    EXPECT_TRUE(fs::exists(folder / ("plots/" + name.substr(0, 1) + ".png")));
  }
}

TEST(RenderOutputFormat, KeepsTheInputFormatUnlessAskedAndFollowsTheExtension) {
  struct TCase {
    const char* Output;
    const char* FormatOption;
    int Expected;
  };
  // A 24-bit WAV input: without --format the sample format is kept where the target holds it;
  // --format overrides it; the extension picks the container.
  const TCase cases[] = {{"same.wav", nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                         {"float.wav", "float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                         {"lossless.flac", nullptr, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                         {"apple.aiff", "pcm16", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}};
  TScratchFolder folder;
  WriteSound(folder / "in.wav", MakeBursts(2, kRate / 4, 48000, 9), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
  for (const TCase& test : cases) {
    std::vector<std::string> arguments{"-q", folder / "in.wav", folder / test.Output};
    // Inserted at the front, so the option comes before the file names.
    if (test.FormatOption) arguments.insert(arguments.begin(), {"--format", test.FormatOption});
    const TRunResult run = RunRender(arguments);
    ASSERT_EQ(run.ExitCode, 0) << test.Output << ": " << run.Err;
    SF_INFO info{};
    SNDFILE* file = sf_open((folder / test.Output).c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << test.Output;
    sf_close(file);
    // Compares container and sample format together, ignoring the byte-order bits.
    EXPECT_EQ(info.format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK), test.Expected) << test.Output;
    EXPECT_EQ(info.samplerate, 48000);
    // kRate / 4 is 11025 frames; the count must survive unchanged at 48000 Hz.
    EXPECT_EQ(info.frames, kRate / 4);
  }
}

// The whole file as bytes; empty when it cannot be opened.
std::vector<char> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The picture is a PNG or an SVG by extension; the MIDI lane and the side-chain curve appear
// only when they key the gate.
TEST(RenderPlot, PngOrSvgWithKeyCurvesOnlyWhenTheyKeyTheGate) {
  TScratchFolder folder;
  WriteSound(folder / "in.wav", MakeBursts(2, kRate, kRate, 12), kRate);
  WriteSound(folder / "side.wav", MakeBursts(2, kRate, kRate, 13), kRate);
  WriteBytes(folder / "keys.mid", KeyNotesMidiFile());
  const auto render = [&](const std::string& plot, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{"-q", "--plot", folder / plot};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {folder / "in.wav", folder / ("out-" + plot + ".wav")});
    const TRunResult run = RunRender(arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
  };
  // Three PNGs: no key, MIDI that keys the gate, and MIDI with a program that does not use it.
  render("plain.png", {});
  render("midi-keyed.png", {"--program", "MIDI Gate I", "--midi", folder / "keys.mid"});
  render("midi-unused.png", {"--midi", folder / "keys.mid"});
  const auto height = [&](const std::string& name) {
    std::ifstream file(folder / name, std::ios::binary);
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(std::memcmp(header, "\x89PNG\r\n\x1A\n", 8), 0) << name;
    // The PNG signature takes 8 bytes and the IHDR chunk's length and type 8 more, so the width is
    // at bytes 16..19 and the height at bytes 20..23, big-endian.
    return (header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23];
  };
  // The MIDI lane adds more than 100 pixels of height only when it keys the gate; an unused --midi
  // file adds nothing.
  EXPECT_GT(height("midi-keyed.png"), height("plain.png") + 100);
  EXPECT_EQ(height("midi-unused.png"), height("plain.png"));

  // The side-chain curve is drawn in its own green; cairo writes colours into the SVG as text.
  render("side-keyed.svg", {"--sidechain", folder / "side.wav"});
  // The same side-chain file, but with the internal key source selected, so its curve must not be
  // drawn.
  render("side-unused.svg", {"--sidechain", folder / "side.wav", "--set", "SideChn=Int"});
  const auto text = [&](const std::string& name) {
    const auto bytes = FileBytes(folder / name);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string keyed = text("side-keyed.svg");
  const std::string unused = text("side-unused.svg");
  ASSERT_NE(keyed.find("<svg"), std::string::npos);
  // Looked up as plain text: present in the keyed SVG, absent from the unused one.
  const std::string sideChainGreen = "rgb(13%,55%,25%)";
  EXPECT_NE(keyed.find(sideChainGreen), std::string::npos);
  EXPECT_EQ(unused.find(sideChainGreen), std::string::npos);
}

TEST(RenderBench, TimesThePluginAndWritesNothing) {
  TScratchFolder folder;
  WriteSound(folder / "in.wav", MakeBursts(2, kRate, kRate, 13), kRate);
  // No output path: --bench only times the render.
  const TRunResult run = RunRender({"--bench", folder / "in.wav"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // Stereo input without side-chain selects ZUL5_Stereo, whose file name leads the timing line.
  EXPECT_NE(run.Out.find("ZUL5_Stereo.so: "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(" ns per frame"), std::string::npos) << run.Out;
  // Only the input remains: benchmarking writes neither output nor temporary files.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"in.wav"});
}

TEST(RenderBench, AutomatesANamedParameterAndRefusesWhatItCannotDo) {
  TScratchFolder folder;
  WriteSound(folder / "in.wav", MakeBursts(2, kRate, kRate, 13), kRate);
  // Benchmarks while automating Thrshold; it must still finish and report a time.
  const TRunResult automated = RunRender({"--bench", "--bench-automate", "Thrshold", folder / "in.wav"});
  ASSERT_EQ(automated.ExitCode, 0) << automated.Err;
  EXPECT_NE(automated.Out.find(" ns per frame"), std::string::npos) << automated.Out;
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Message;
  } refused[] = {
      {"an unknown name", {"--bench", "--bench-automate", "Volume", folder / "in.wav"},
       "no parameter named \"Volume\""},
      {"without --bench", {"--bench-automate", "Thrshold", folder / "in.wav", folder / "out.wav"},
       "--bench-automate goes with --bench"},
  };
  // Each refusal must exit non-zero and name its reason on standard error.
  for (const auto& c : refused) {
    const TRunResult run = RunRender(c.Arguments);
    EXPECT_NE(run.ExitCode, 0) << c.Name;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << c.Name << ": " << run.Err;
  }
  // Neither the successful bench nor the refused runs leave files behind.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"in.wav"});
}

// ---------------------------------------------------------------------------------------------
// Program and bank files through the plug-in's own loader.

std::vector<std::uint8_t> PresetFile(bool bank, const std::vector<std::pair<float, std::string>>& programs) {
  // Each program is a 212-byte record: 19 floats at offset 0 with the threshold second, the name
  // from offset 76 and a version float at 104. The records are zlib-compressed and put after a
  // header of 76 bytes (program) or 80 bytes (bank).
  std::vector<std::uint8_t> records;
  for (const auto& [threshold, name] : programs) {
    std::uint8_t record[212] = {};
    float values[19] = {1, threshold, 0.46f, 0.42f, 0.3f, 0, 0.5f, 0.4f, 0.33f, 1, 0, 0, 0.44f, 1, 0, 0.47f, 0.49f, 0, 0};
    std::memcpy(record, values, sizeof values);
    // At most 24 bytes are copied; a shorter name stays zero-terminated by the zeroed record.
    std::memcpy(record + 76, name.c_str(), std::min<std::size_t>(name.size(), 24));
    const float version = 1.02f;
    std::memcpy(record + 104, &version, 4);
    records.insert(records.end(), record, record + 212);
  }
  // compressBound gives the worst-case size; compress2 then overwrites packedSize with the real
  // one, and only that many bytes are appended.
  uLongf packedSize = compressBound(static_cast<uLong>(records.size()));
  std::vector<std::uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, records.data(), static_cast<uLong>(records.size()), 9);
  const std::string signature = bank ? "Quelvorn Patch Bank File" : "Quelvorn Patch File";
  std::vector<std::uint8_t> file(bank ? 80 : 76, 0);
  std::memcpy(file.data(), signature.c_str(), signature.size());
  // "ZUL-5" follows the signature's terminating zero, which the zeroed header supplies.
  std::memcpy(file.data() + signature.size() + 1, "ZUL-5", 5);
  const auto length = static_cast<std::uint32_t>(packedSize);
  // The compressed length goes into the header's last 4 bytes, in native byte order.
  std::memcpy(file.data() + file.size() - 4, &length, 4);
  file.insert(file.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
  return file;
}

TEST(RenderPreset, ProgramFileGoesIntoTheChosenProgramAndBankProgramsAreSelectable) {
  TScratchFolder folder;
  // Threshold 0.625 of -80..0 dB is -80 + 50 = -30 dB, checked as the display -30.0 below.
  WriteBytes(folder / "one.qvp", PresetFile(false, {{0.625f, "Thirty Below"}}));
  std::vector<std::pair<float, std::string>> bank;
  // Sixteen programs with thresholds 0/16 to 15/16 and names Bank 0 to Bank 15.
  for (int i = 0; i < 16; ++i) bank.push_back({static_cast<float>(i) / 16.0f, "Bank " + std::to_string(i)});
  WriteBytes(folder / "all.qvb", PresetFile(true, bank));

  const TRunResult program = RunRender({"--list", "--program", "3", "--preset", folder / "one.qvp"});
  ASSERT_EQ(program.ExitCode, 0) << program.Err;
  // A program file goes into the program chosen by number and takes the file's name.
  EXPECT_NE(program.Out.find("current: 3 \"Thirty Below\""), std::string::npos) << program.Out;
  EXPECT_EQ(ListedDisplay(program.Out, "Thrshold"), "-30.0");

  // A bank program is chosen by its name from the bank; Bank 12 is index 12.
  const TRunResult banked = RunRender({"--list", "--program", "Bank 12", "--preset", folder / "all.qvb"});
  ASSERT_EQ(banked.ExitCode, 0) << banked.Err;
  EXPECT_NE(banked.Out.find("current: 12 \"Bank 12\""), std::string::npos) << banked.Out;
  EXPECT_EQ(ListedDisplay(banked.Out, "Thrshold"), "-20.0");  // 12/16 of -80..0
}

// ---------------------------------------------------------------------------------------------
// Errors a user meets: one line on standard error, a non-zero exit, no output left behind.

struct TErrorCase {
  const char* Name;
  // The message may hold "@" too; both are expanded before use.
  std::vector<std::string> Arguments;  // "@" stands for the scratch folder
  const char* Message;
};

// Inputs every error case may use.
void WriteErrorInputs(const TScratchFolder& folder) {
  // Each case runs with all of these present, so refusals cannot come from a missing fixture. The
  // 48 kHz file serves as a side-chain of the wrong rate.
  WriteSound(folder / "stereo.wav", MakeBursts(2, kRate / 4, kRate, 1), kRate);
  WriteSound(folder / "three.wav", MakeBursts(3, kRate / 4, kRate, 1), kRate);
  WriteSound(folder / "side48k.wav", MakeBursts(2, 12000, 48000, 1), 48000);
  WriteBytes(folder / "text.wav", {'h', 'e', 'l', 'l', 'o', '\n'});
  auto midi = KeyNotesMidiFile();
  // Cutting 9 bytes ends the file inside the note track.
  midi.resize(midi.size() - 9);  // cut inside the last track
  WriteBytes(folder / "cut.mid", midi);
  WriteBytes(folder / "bad.qvp", {'Q', 'u', 'e', 'l'});
  // A folder with a sound-file name, and a symbolic and a hard link to stereo.wav, so the
  // same-file checks have to see through names.
  fs::create_directory(folder.Path() / "folder.wav");
  fs::create_symlink(folder.Path() / "stereo.wav", folder.Path() / "link.wav");
  fs::create_hard_link(folder.Path() / "stereo.wav", folder.Path() / "hard.wav");
}

class RenderErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(RenderErrors, OneLineNonZeroExitAndNoOutput) {
  TScratchFolder folder;
  WriteErrorInputs(folder);
  // The listing before the run; a refused run must leave it unchanged.
  const auto before = folder.Files();
  std::vector<std::string> arguments;
  const auto expand = [&](std::string text) {
    // Replaces each "@" with the scratch folder's path.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) text.replace(at, 1, folder.Path().string());
    return text;
  };
  for (const std::string& argument : GetParam().Arguments) arguments.push_back(expand(argument));
  const TRunResult run = RunRender(arguments);
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_EQ(LineCount(run.Err), 1) << run.Err;
  // Some messages quote paths, so the expected text is expanded the same way.
  EXPECT_NE(run.Err.find(expand(GetParam().Message)), std::string::npos) << run.Err;
  EXPECT_EQ(folder.Files(), before);
}

// OutputIsInputThroughDots goes into folder.wav and back out, reaching stereo.wav;
// BatchOverItsInput names the inputs' own folder as the output folder; ExtraArgumentIsNoFolder
// gives a third path that is not a folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderErrors,
    ::testing::Values(
        TErrorCase{"MissingInput", {"@/nothing.wav", "@/out.wav"}, "does not exist"},
        TErrorCase{"InputIsAFolder", {"@/folder.wav", "@/out.wav"}, "is a folder"},
        TErrorCase{"NotASoundFile", {"@/text.wav", "@/out.wav"}, "not in a supported sound format"},
        TErrorCase{"NoOutputExtension", {"@/stereo.wav", "@/out"}, "no extension; the extension chooses the format, one of .wav"},
        TErrorCase{"UnwritableExtension", {"@/stereo.wav", "@/out.xyz"}, "cannot write .xyz files"},
        TErrorCase{"UnknownSampleFormat", {"--format", "pcm12", "@/stereo.wav", "@/out.wav"}, "unknown --format pcm12"},
        TErrorCase{"FlacCannotHoldFloat", {"--format", "float", "@/stereo.wav", "@/out.flac"}, "cannot be written"},
        TErrorCase{"SideChainRate", {"--sidechain", "@/side48k.wav", "@/stereo.wav", "@/out.wav"}, "runs at 48000 Hz"},
        TErrorCase{"ThreeChannels", {"@/three.wav", "@/out.wav"}, "take mono or stereo files"},
        TErrorCase{"StereoIntoMono", {"--plugin", ZUL5_PLUGIN_DIR "/ZUL5_Mono_SC.so", "@/stereo.wav", "@/out.wav"}, "takes 1"},
        TErrorCase{"SideChainWithoutPins", {"--plugin", ZUL5_PLUGIN_DIR "/ZUL5_Stereo.so", "--sidechain", "@/stereo.wav", "@/stereo.wav", "@/out.wav"},
                   "no side-chain inputs"},
        TErrorCase{"NoEntryPoint", {"--plugin", ZUL5_FIXTURE_NOENTRY, "@/stereo.wav", "@/out.wav"}, "exports neither VSTPluginMain nor main"},
        TErrorCase{"EntryAnswersNull", {"--plugin", ZUL5_FIXTURE_NULLENTRY, "@/stereo.wav", "@/out.wav"}, "entry point answered null"},
        TErrorCase{"NotALibrary", {"--plugin", "@/stereo.wav", "@/stereo.wav", "@/out.wav"}, "cannot load plug-in"},
        TErrorCase{"UnknownParameter", {"--set", "Threshold=-30dB", "@/stereo.wav", "@/out.wav"}, "no parameter named \"Threshold\""},
        TErrorCase{"ValueOutOfRange", {"--set", "Thrshold=-100dB", "@/stereo.wav", "@/out.wav"}, "cannot reach that value"},
        TErrorCase{"WrongUnit", {"--set", "Attack=5dB", "@/stereo.wav", "@/out.wav"}, "is shown in \"ms\""},
        TErrorCase{"NoSuchText", {"--set", "Effect=maybe", "@/stereo.wav", "@/out.wav"}, "never shows \"maybe\""},
        TErrorCase{"NormalizedOutsideZeroOne", {"--set-normalized", "Ratio=4", "@/stereo.wav", "@/out.wav"}, "for example --set-normalized Ratio=0.5"},
        TErrorCase{"DisplayValueOutOfRange", {"--set", "Ratio=20", "@/stereo.wav", "@/out.wav"}, "its range is 1.00 .. 10.0; for example --set Ratio=5.50"},
        TErrorCase{"NoteNameUnknown", {"--set", "Low Key=H4", "@/stereo.wav", "@/out.wav"}, "a note name C-1..G9 or a note number 0..127"},
        TErrorCase{"SteppedNameUnknown", {"--set", "SideChn=Left", "@/stereo.wav", "@/out.wav"}, "SideChn takes Int, Ext or MIDI (or 0, 1, 2), for example --set SideChn=Ext"},
        TErrorCase{"UnknownProgram", {"--program", "Loud", "@/stereo.wav", "@/out.wav"}, "no program named \"Loud\""},
        TErrorCase{"DamagedMidi", {"--midi", "@/cut.mid", "@/stereo.wav", "@/out.wav"}, "is damaged"},
        TErrorCase{"MidiIsNotMidi", {"--midi", "@/stereo.wav", "@/stereo.wav", "@/out.wav"}, "not a Standard MIDI File"},
        TErrorCase{"DamagedPreset", {"--preset", "@/bad.qvp", "@/stereo.wav", "@/out.wav"}, "not a ZUL-5 program file"},
        TErrorCase{"OutputIsInput", {"@/stereo.wav", "@/stereo.wav"}, "is the input file itself"},
        TErrorCase{"OutputIsInputThroughDots", {"@/stereo.wav", "@/./folder.wav/../stereo.wav"}, "is the input"},
        TErrorCase{"OutputIsInputThroughLink", {"@/stereo.wav", "@/link.wav"}, "is the input"},
        TErrorCase{"OutputIsInputThroughHardLink", {"@/stereo.wav", "@/hard.wav"}, "is the input"},
        TErrorCase{"PlotOverInput", {"--plot", "@/stereo.wav", "@/stereo.wav", "@/out.wav"}, "plot @/stereo.wav is the input"},
        TErrorCase{"PlotOverOutput", {"--plot", "@/out.wav", "@/stereo.wav", "@/out.wav"}, "are the same file"},
        TErrorCase{"OutputOverSideChain", {"--sidechain", "@/side48k.wav", "@/stereo.wav", "@/side48k.wav"}, "is the --sidechain file"},
        TErrorCase{"OutputOverMidi", {"--midi", "@/cut.mid", "@/stereo.wav", "@/cut.mid"}, "is the --midi file"},
        TErrorCase{"PlotOverPreset", {"--preset", "@/bad.qvp", "--plot", "@/bad.qvp", "@/stereo.wav", "@/out.wav"}, "is the --preset file"},
        TErrorCase{"BatchOverItsInput", {"@/stereo.wav", "@/three.wav", "@/"}, "is the input"},
        TErrorCase{"PlotNotAPicture", {"--plot", "@/levels.jpg", "@/stereo.wav", "@/out.wav"}, "give a .png or .svg file name"},
        TErrorCase{"OutputFolderMissing", {"@/stereo.wav", "@/no/such/out.wav"}, "cannot write output @/no/such/out.wav: folder @/no/such: No such file or directory"},
        TErrorCase{"PlotFolderMissing", {"--plot", "@/nodir/x.png", "@/stereo.wav", "@/out.wav"}, "cannot write plot @/nodir/x.png: folder @/nodir: No such file or directory"},
        TErrorCase{"FolderIsAFile", {"@/stereo.wav", "@/text.wav/out.wav"}, "folder @/text.wav: Not a directory"},
        TErrorCase{"ExtraArgumentIsNoFolder", {"@/stereo.wav", "@/o.wav", "@/extra.wav"}, "@/extra.wav is not a folder"},
        TErrorCase{"UnknownOption", {"--gain", "3", "@/stereo.wav", "@/out.wav"}, "unknown option --gain"}),
    [](const auto& testCase) { return std::string(testCase.param.Name); });

// ---------------------------------------------------------------------------------------------

// The key noise is seeded: the same command gives the same bytes, another --seed other bytes
// (float output keeps the noise's trace, far below 16 bits).
TEST(RenderSeed, EqualCommandsGiveEqualBytesAndTheSeedMatters) {
  TScratchFolder folder;
  WriteSound(folder / "in.wav", MakeBursts(2, kRate, kRate, 31), kRate);
  const auto render = [&](const std::string& output, const std::vector<std::string>& extra) {
    // Float output keeps the key noise's trace, which 16 bits would lose, so the seed shows in the
    // bytes.
    std::vector<std::string> arguments{"-q", "--format", "float"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {folder / "in.wav", folder / output});
    const TRunResult run = RunRender(arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return FileBytes(folder / output);
  };
  const auto first = render("a.wav", {});
  ASSERT_FALSE(first.empty());
  // A second later: nothing of the time of writing may enter the file either.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(render("b.wav", {}), first);
  // --seed 1 equals the default seed, so c.wav must equal a.wav byte for byte.
  EXPECT_EQ(render("c.wav", {"--seed", "1"}), first);
  EXPECT_NE(render("d.wav", {"--seed", "7"}), first);
}

// Every format libsndfile on this machine writes is reached by its extension, and the result
// reads back with the input's rate, channels and length.
TEST(RenderOutputFormat, EveryWritableFormatWorksByItsExtension) {
  TScratchFolder folder;
  constexpr int kFormatRate = 48000;  // Opus takes 48 kHz, not 44.1
  WriteSound(folder / "in.au", MakeBursts(2, kFormatRate / 4, kFormatRate, 41), kFormatRate, SF_FORMAT_AU | SF_FORMAT_PCM_16);
  int count = 0;
  // Asks libsndfile how many major formats it knows, then for each one's code and extension.
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  std::vector<std::pair<std::string, int>> extensions;
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO major{};
    // On input the field is the index; SFC_GET_FORMAT_MAJOR replaces it with the format's code.
    major.format = i;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major);
    bool writable = false;
    int subtypes = 0;
    sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE_COUNT, &subtypes, sizeof subtypes);
    // A major format counts as writable when any subtype passes sf_format_check at 48 kHz stereo.
    for (int k = 0; k < subtypes && !writable; ++k) {
      SF_FORMAT_INFO subtype{};
      subtype.format = k;
      sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype);
      SF_INFO probe{};
      probe.samplerate = kFormatRate;
      probe.channels = 2;
      probe.format = major.format | subtype.format;
      writable = sf_format_check(&probe) != 0;
    }
    // Sound Designer II keeps part of itself in a resource-fork file beside the named one, which
    // the renderer's write-then-rename cannot carry over; it is refused by name.
    if (!writable || major.format == SF_FORMAT_SD2) continue;
    // Where two formats share an extension (MAT4, MAT5) the renderer takes the first.
    const bool taken = std::any_of(extensions.begin(), extensions.end(), [&](const auto& e) { return e.first == major.extension; });
    // OGG is reached by two extensions, ogg and opus; MPEG by mp3. The rest use libsndfile's own
    // extension.
    if (major.format == SF_FORMAT_OGG) {
      extensions.push_back({"ogg", major.format});
      extensions.push_back({"opus", major.format});
    } else if (major.format == SF_FORMAT_MPEG) {
      extensions.push_back({"mp3", major.format});
    } else if (!taken) {
      extensions.push_back({major.extension, major.format});
    }
  }
  // At least these four must be writable wherever the test runs.
  const std::vector<std::string> expected{"wav", "aiff", "flac", "ogg"};
  for (const auto& name : expected) {
    EXPECT_TRUE(std::any_of(extensions.begin(), extensions.end(), [&](const auto& e) { return e.first == name; })) << name;
  }
  for (const auto& [extension, major] : extensions) {
    SCOPED_TRACE(extension);
    const std::string output = folder / ("out." + extension);
    const TRunResult run = RunRender({"-q", folder / "in.au", output});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Raw output has no header, so it is written but not read back.
    if (major == SF_FORMAT_RAW) continue;  // headerless: nothing to read back by itself
    SF_INFO info{};
    SNDFILE* file = sf_open(output.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    // Only the container is compared; the renderer may choose the sample format.
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, major);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, kFormatRate);
  }
}

// A file whose header promises more frames than it holds: both counts are told, the frames
// there are rendered, and only --allow-truncated makes that a success.
TEST(RenderTruncatedInput, WarnsWithBothCountsAndFailsUnlessAllowed) {
  TScratchFolder folder;
  WriteSound(folder / "full.wav", MakeBursts(1, kRate, kRate, 51), kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  auto bytes = FileBytes(folder / "full.wav");
  // 16-bit mono takes 2 bytes a frame, so removing 20000 bytes leaves 44100 - 10000 = 34100 frames
  // while the header still says 44100.
  bytes.resize(bytes.size() - 2 * 10000);  // the last 10000 frames are gone
  std::ofstream(folder / "cut.wav", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const TRunResult strict = RunRender({"-q", folder / "cut.wav", folder / "strict.wav"});
  // Exit code 1 without --allow-truncated, and the message points to that option.
  EXPECT_EQ(strict.ExitCode, 1);
  EXPECT_NE(strict.Err.find("promises 44100 frames but it holds 34100"), std::string::npos) << strict.Err;
  EXPECT_NE(strict.Err.find("--allow-truncated"), std::string::npos) << strict.Err;
  const TRunResult allowed = RunRender({"-q", "--allow-truncated", folder / "cut.wav", folder / "allowed.wav"});
  EXPECT_EQ(allowed.ExitCode, 0) << allowed.Err;
  EXPECT_NE(allowed.Err.find("promises 44100 frames but it holds 34100"), std::string::npos) << allowed.Err;
  // With the option, only the frames present are rendered.
  EXPECT_EQ(ReadSound(folder / "allowed.wav").Channels[0].size(), 34100u);
}

// Any plug-in's NaN or infinity is counted and located, and no output is left.
TEST(RenderNonFinite, CountsAndLocatesThemAndWritesNothing) {
  TScratchFolder folder;
  WriteSound(folder / "in.wav", MakeBursts(2, 3000, kRate, 61), kRate);
  const TRunResult run = RunRender({"--plugin", ZUL5_FIXTURE_NAN, "--block", "256", folder / "in.wav", folder / "out.wav"});
  // A fixture that produces non-finite samples; the renderer must fail with exit code 1.
  EXPECT_EQ(run.ExitCode, 1);
  // Right channel NaN from frame 1000 (2000 samples), left +inf at frame 1200.
  EXPECT_NE(run.Err.find("returned 2001 samples that are not finite numbers (NaN or infinity), the first at frame 1000"),
            std::string::npos)
      << run.Err;
  // No level summary is printed, and no file is written.
  EXPECT_EQ(run.Out.find("dBFS"), std::string::npos) << run.Out;
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"in.wav"});
}

// --set repeated keeps the last value and reports the parameter once.
TEST(RenderSettings, RepeatedSetKeepsTheLastAndReportsItOnce) {
  TScratchFolder folder;
  WriteSound(folder / "in.wav", MakeBursts(2, kRate / 4, kRate, 71), kRate);
  // Ratio is set twice; the last value 4 counts.
  const TRunResult run = RunRender({"--set", "Ratio=2", "--set", "Thrshold=-20", "--set", "Ratio=4", folder / "in.wav", folder / "out.wav"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // The parameter is reported once, at the place of its first --set, with its last value.
  EXPECT_NE(run.Out.find("settings  Ratio 4.00, Thrshold -20.0 dB\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("at most "), std::string::npos) << run.Out;  // the deepest attenuation
}

// A folder that takes no files is refused before rendering, with the system's reason. Root
// writes anywhere, so the case needs an ordinary user.
TEST(RenderOutputChecks, ReadOnlyFolderGivesTheSystemsReason) {
  // Root ignores the folder's permissions, so the case cannot fail there and is skipped.
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop writing";
  TScratchFolder folder;
  WriteSound(folder / "in.wav", MakeBursts(1, 1000, kRate, 91), kRate);
  fs::create_directory(folder.Path() / "locked");
  // Read and search only: no file can be created inside.
  fs::permissions(folder.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const TRunResult run = RunRender({"-q", folder / "in.wav", folder / "locked/out.wav"});
  // Write permission is given back right after the run, before the checks.
  fs::permissions(folder.Path() / "locked", fs::perms::owner_all);
  EXPECT_NE(run.ExitCode, 0);
  EXPECT_NE(run.Err.find("Permission denied"), std::string::npos) << run.Err;
  // The refusal comes before anything, even a temporary file, is written.
  EXPECT_TRUE(fs::is_empty(folder.Path() / "locked"));
}

// A side-chain file keys the gate only with the external key source: the default plug-in selects
// it and says so; a chosen key source or plug-in is kept, with a warning.
TEST(RenderSideChain, KeySourceIsSelectedOrTheUserIsWarned) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Extra;
    const char* Message;
    bool ExternalKey;
  };
  // DefaultPlugin switches the key to Ext with a note; a chosen Int or a chosen plug-in keeps Int
  // with a warning; an explicit Ext is silent.
  const TCase cases[] = {
      {"DefaultPlugin", {}, "note: SideChn set to Ext (was Int)", true},
      {"ChosenInternal", {"--set", "SideChn=Int"}, "warning: " , false},
      {"ChosenPlugin", {"--plugin", testhost::PluginPath("ZUL5_Stereo_SC")}, "SideChn is Int, so the --sidechain file does not key the gate", false},
      {"ChosenExternal", {"--set", "SideChn=Ext"}, "", true},
  };
  TScratchFolder folder;
  const TChannels main = MakeBursts(2, kRate / 2, kRate, 81);
  WriteSound(folder / "in.wav", main, kRate);
  // A silent side-chain: when it keys the gate, the gate stays closed.
  WriteSound(folder / "side.wav", TChannels(2, std::vector<float>(kRate / 2, 0.0f)), kRate);
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // Range -80 dB pushes a closed gate far below the 0.01 threshold checked below.
    std::vector<std::string> arguments{"--set", "Range=-80dB", "--sidechain", folder / "side.wav"};
    arguments.insert(arguments.end(), test.Extra.begin(), test.Extra.end());
    arguments.insert(arguments.end(), {folder / "in.wav", folder / "out.wav"});
    const TRunResult run = RunRender(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Err.find(test.Message), std::string::npos) << run.Err;
    // An empty message is found at position 0 in any text, so for the silent case standard error
    // is checked to be empty.
    if (std::string(test.Message).empty()) {
      EXPECT_EQ(run.Err, "");
    }
    // A silent side-chain that keys the gate holds the output down at the range.
    const float peak = MaxDifference(ReadSound(folder / "out.wav").Channels, TChannels(2, std::vector<float>(kRate / 2, 0.0f)));
    if (test.ExternalKey) {
      EXPECT_LT(peak, 0.01f);
    } else {
      EXPECT_GT(peak, 0.1f);
    }
  }
}

// An interrupted render removes its unfinished output.
TEST(RenderInterrupt, LeavesNoOutputBehind) {
  TScratchFolder folder;
  // Sixty seconds of mono, so the render cannot finish before it is interrupted.
  WriteSound(folder / "long.wav", MakeBursts(1, kRate * 60, kRate, 2), kRate);
  const std::string output = folder / "out.wav";
  const pid_t child = fork();
  if (child == 0) {
    // The child's standard output and error go to /dev/null.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    // One frame per call keeps the render busy long enough to be caught in the middle.
    execl(ZUL5_RENDER_TOOL, ZUL5_RENDER_TOOL, "--block", "1", (folder / "long.wav").c_str(), output.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails; 127 marks that case.
    _exit(127);
  }
  bool sawTemporary = false;
  // Polls up to 5000 times at 1 ms for the renderer's temporary file, named .out.wav. followed by
  // more text.
  for (int wait = 0; wait < 5000 && !sawTemporary; ++wait) {
    for (const auto& name : folder.Files()) sawTemporary = sawTemporary || name.rfind(".out.wav.", 0) == 0;
    if (!sawTemporary) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // SIGINT only after the temporary file is there, so the interrupt falls in the middle of
  // writing.
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(sawTemporary) << "the render never started writing";
  // 130 is 128 plus the number of SIGINT, the usual exit code for an interrupted program.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130);
  // The temporary file is removed and no out.wav appears.
  EXPECT_EQ(folder.Files(), std::vector<std::string>{"long.wav"});
}

}  // namespace
