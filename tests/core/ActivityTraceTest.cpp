// The activity trace of the real plug-in core: written only while somebody reads, one entry per
// stretch of at least 256 frames and at most one per block, and what it says matches what the
// audio did: a burst signal's history shows the gate open in the bursts and closed between
// them, with the gain within 1 dB of the gain the renderer measures on the same frames.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/GatePlugin.h"
#include "model/ParameterTable.h"
#include "tools/render/LevelMeter.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

// Runs Frames frames of Signal(frame) into every input of Plugin in blocks of Block frames; the
// outputs go to Output (per block) when given.
template <class TSignal, class TOutput>
void Play(GatePlugin& Plugin, int Frames, int Block, TSignal&& Signal, TOutput&& Output) {
  std::vector<float> input(static_cast<std::size_t>(Block));
  std::vector<std::vector<float>> outputs(GatePlugin::kOutputs, std::vector<float>(static_cast<std::size_t>(Block)));
  for (int start = 0; start < Frames; start += Block) {
    const int frames = std::min(Block, Frames - start);
    for (int i = 0; i < frames; ++i) input[static_cast<std::size_t>(i)] = Signal(start + i);
    std::vector<const float*> in(GatePlugin::kInputs, input.data());
    std::vector<float*> out;
    for (auto& o : outputs) out.push_back(o.data());
    Plugin.Process(in.data(), out.data(), frames);
    Output(input.data(), out, frames);
  }
}

void Play(GatePlugin& Plugin, int Frames, int Block) {
  Play(Plugin, Frames, Block, [](int) { return 0.1f; }, [](const float*, const std::vector<float*>&, int) {});
}

std::vector<GateActivity> Drain(ActivityReader& Reader) {
  std::vector<GateActivity> entries;
  Reader.Drain([&](const GateActivity& E) { entries.push_back(E); });
  return entries;
}

class ActivityTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Plugin.SetSampleRate(kRate);
    Plugin.SetMaxBlockFrames(4096);
  }
  GatePlugin Plugin;
};

TEST_F(ActivityTraceTest, NothingIsWrittenWhileNobodyReads) {
  Play(Plugin, 48000, 512);
  EXPECT_EQ(Plugin.Activity().Published(), 0u);
  Plugin.Activity().AddReader();
  Play(Plugin, 4096, 512);
  EXPECT_EQ(Plugin.Activity().Published(), 8u);
  Plugin.Activity().RemoveReader();
  Play(Plugin, 48000, 512);
  EXPECT_EQ(Plugin.Activity().Published(), 8u);
  Plugin.KeepActivity(true);  // a host's inline display
  Play(Plugin, 4096, 512);
  EXPECT_EQ(Plugin.Activity().Published(), 16u);
}

// Stretches of at least 256 frames, never more than one entry per block, back to back in time.
TEST_F(ActivityTraceTest, EntriesCoverTheFramesBackToBackWhateverTheBlockSize) {
  struct TCase {
    int Block;
    int EntryFrames;
  };
  for (const TCase c : {TCase{64, 256}, TCase{100, 300}, TCase{256, 256}, TCase{1000, 1000}, TCase{4096, 4096}}) {
    SCOPED_TRACE(c.Block);
    GatePlugin plugin;
    plugin.SetSampleRate(kRate);
    plugin.SetMaxBlockFrames(4096);
    plugin.Activity().AddReader();
    Play(plugin, 10 * c.Block, c.Block);  // frames before the reader comes still count
    ActivityReader reader(plugin.Activity());
    Play(plugin, 20 * c.EntryFrames, c.Block);
    const std::vector<GateActivity> entries = Drain(reader);
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i].Frames, c.EntryFrames);
      if (i > 0) {
        EXPECT_EQ(entries[i].StartFrame, entries[i - 1].EndFrame());
      }
    }
  }
}

// Bursts of a 1 kHz tone at -6 dBFS for 0.3 s, then 0.6 s at -70 dBFS, self-keyed with the
// factory program: threshold -49.6 dB, hold 0.1 s, decay about 40 ms, range -40 dB.
TEST_F(ActivityTraceTest, ABurstSignalsHistoryShowsTheGateOpenInTheBurstsAndClosedBetween) {
  constexpr int kBurst = 14400, kPeriod = 43200, kFrames = 4 * kPeriod, kBlock = 256;
  Plugin.ApplyAllNow();
  Plugin.Activity().AddReader();
  ActivityReader reader(Plugin.Activity());
  const auto signal = [](int Frame) {
    const double level = Frame % kPeriod < kBurst ? 0.5 : 0.0003;
    return static_cast<float>(level * std::sin(2 * kPi * 1000.0 * Frame / static_cast<double>(kRate)));
  };
  zul5::render::TLevelMeter input(1, kBlock), output(GatePlugin::kOutputs, kBlock);
  Play(Plugin, kFrames, kBlock, signal, [&](const float* In, const std::vector<float*>& Out, int Frames) {
    const float* in[1] = {In};
    input.Add(in, Frames);
    output.Add(Out.data(), Frames);
  });
  const std::vector<GateActivity> entries = Drain(reader);
  const std::vector<double> measured = zul5::render::WindowGainDb(input, output);
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kFrames / kBlock));
  int open = 0, closed = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const GateActivity& entry = entries[i];
    ASSERT_EQ(entry.StartFrame, i * kBlock);
    const int phase = static_cast<int>(entry.StartFrame % kPeriod);
    const double gainDb = 20.0 * std::log10(static_cast<double>(entry.DeepestGain));
    // Well into a burst, and the last third of a gap (after the hold, well into the decay).
    const bool inBurst = phase >= kBurst / 4 && phase + kBlock <= kBurst;
    const bool inGap = phase >= kPeriod - (kPeriod - kBurst) / 3 && phase + kBlock <= kPeriod;
    if (!inBurst && !inGap) continue;
    SCOPED_TRACE(i);
    EXPECT_NEAR(gainDb, measured[i], 1.0);
    if (inBurst) {
      ++open;
      EXPECT_GT(gainDb, -1.0);
      EXPECT_NEAR(20.0 * std::log10(static_cast<double>(entry.KeyPeak)), -6.0, 1.0);
      EXPECT_NEAR(entry.OutputPeak, 0.5f, 0.06f);
    } else {
      ++closed;
      EXPECT_LT(gainDb, -30.0);
      EXPECT_LT(entry.OutputPeak, 0.0003f * 0.05f);
    }
  }
  EXPECT_GT(open, 100);
  EXPECT_GT(closed, 100);
}

}  // namespace
