// Looks inside a stereo instance (static build of the same code) for what the host interface
// does not show: the values handed to the gate, routing flags, gain meters, program resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "dsp/DownwardExpanderGate.h"
#include "dsp/SideChainFilters.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "model/ParameterTable.h"

namespace {

std::vector<vst::Int32> gHostCalls;

vst::IntPtr RecordingHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  if (opcode == vst::audioMasterVersion) return 2400;
  gHostCalls.push_back(opcode);
  return 0;
}

class InProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    gHostCalls.clear();
    plugin = std::make_unique<TCustomVSTMidiPlugin>(&RecordingHost);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(512);
    plugin->resume();
  }
  void Run(int frames, float level = 0.0f) {
    std::vector<float> inL(static_cast<std::size_t>(frames), level), inR = inL, outL = inL, outR = inL;
    float* inputs[] = {inL.data(), inR.data()};
    float* outputs[] = {outL.data(), outR.data()};
    plugin->processReplacing(inputs, outputs, frames);
  }
  void Settle() {
    for (int i = 0; i < 10; ++i) Run(512);
  }
  std::unique_ptr<TCustomVSTMidiPlugin> plugin;
};

TEST_F(InProcess, ThresholdGlidesInEqualPhysicalSteps) {
  plugin->setParameter(kParamThreshold, 0.0f);
  Settle();
  ASSERT_EQ(plugin->Core().Gate().Threshold(), 0.0001f);
  plugin->setParameter(kParamThreshold, 1.0f);
  const float step = static_cast<float>((1.0 - static_cast<double>(0.0001f)) / 4410.0);
  float expected = 0.0001f;
  for (int k = 1; k <= 4410; ++k) {
    Run(1);
    expected = k >= 4409 ? 1.0f : static_cast<float>(static_cast<double>(expected) + static_cast<double>(step));
    ASSERT_EQ(plugin->Core().Gate().Threshold(), expected) << "sample " << k;
  }
  EXPECT_NEAR(plugin->Core().Gate().Threshold() - 0.0001f, 1.0f - 0.0001f, 1e-6f);
}

// A ramp re-armed by the control thread while the audio thread advances it may carry a step
// computed from a value read a moment earlier. Emulated here with a step that overshoots.
TEST(RampRace, OvershootingStepNeverLeavesTheParameterRange) {
  TCustomVSTMidiPlugin plugin(&RecordingHost);
  plugin.setSampleRate(44100.0f);
  plugin.setBlockSize(64);
  std::vector<float> in(64, 0.1f), out(64);
  float* inputs[] = {in.data(), in.data()};
  float* outputs[] = {out.data(), out.data()};
  plugin.processReplacing(inputs, outputs, 64);
  for (const int index : {kParamThreshold, kParamAttack, kParamKnee}) {
    plugin.setParameter(index, 0.0f);
    plugin.Core().Ramps().ForceStep(index, -0.01f);  // far more than the glide needs
    const TParameterInfo& info = ParameterInfo[index];
    for (int block = 0; block < 80; ++block) {
      plugin.processReplacing(inputs, outputs, 64);
      EXPECT_GE(plugin.Core().CurrentValue(index), info.DspMin) << ParameterNames[index];
      for (float s : out) ASSERT_TRUE(std::isfinite(s)) << ParameterNames[index];
    }
    EXPECT_EQ(plugin.Core().CurrentValue(index), info.DspMin);
  }
  EXPECT_TRUE(std::isfinite(plugin.Core().Gate().Envelope(0)));
}

TEST_F(InProcess, ListenFollowsTheKeySource) {
  plugin->setParameter(kParamListen, 1.0f);
  const std::pair<float, bool> cases[] = {{1.0f, false}, {0.0f, true}, {0.5f, true}, {0.75f, false}};
  for (const auto& [source, listening] : cases) {
    plugin->setParameter(kParamSideChain, source);
    Run(1);
    EXPECT_EQ(plugin->Core().ListenActive(), listening) << source;
  }
}

TEST_F(InProcess, ProgramChangeAppliesAllValuesAtTheNextBlockWithoutRamp) {
  Run(16);
  plugin->setProgram(5);  // "MIDI Gate I": MIDI key, threshold 0 dB
  EXPECT_EQ(plugin->Core().KeySource(), 0);
  Run(1);
  EXPECT_EQ(plugin->Core().KeySource(), 2);
  EXPECT_EQ(plugin->Core().Gate().Threshold(), 1.0f);
  EXPECT_EQ(plugin->Core().Gate().StereoLink(), false);
}

TEST_F(InProcess, SelectingTheCurrentProgramAgainDoesNotResetTheGate) {
  Settle();
  Run(4410, 0.5f);
  const float open = plugin->Core().Gate().Envelope(0);
  ASSERT_GT(open, 1.9f);
  plugin->setProgram(0);
  Run(1, 0.5f);
  EXPECT_GT(plugin->Core().Gate().Envelope(0), 1.9f);
  plugin->setProgram(1);
  Run(1, 0.0f);
  EXPECT_LT(plugin->Core().Gate().Envelope(0), 1.01f);
}

TEST_F(InProcess, ResetProgramRestoresTheFactorySlotAndTellsTheHost) {
  plugin->setProgram(13);
  plugin->setParameter(kParamRatio, 0.9f);
  plugin->setProgramName("Mine");
  gHostCalls.clear();
  plugin->ResetProgram();
  EXPECT_EQ(plugin->getParameter(kParamRatio), 0.5f);
  char name[32];
  plugin->getProgramName(name);
  EXPECT_STREQ(name, "Default");
  EXPECT_EQ(std::count(gHostCalls.begin(), gHostCalls.end(), vst::audioMasterUpdateDisplay), 1);
}

TEST_F(InProcess, SampleRateSetsTheRampLengthAndReachesTheDsp) {
  const std::pair<float, vst::Int32> cases[] = {{44100.0f, 4410}, {48000.0f, 4800}, {96000.0f, 9600},
                                                {22050.0f, 2205}, {8.0f, 1}};
  for (const auto& [rate, length] : cases) {
    plugin->setSampleRate(rate);
    EXPECT_EQ(plugin->Core().RampLength(), length) << rate;
    EXPECT_EQ(plugin->Core().Gate().SampleRate(), rate);
    EXPECT_EQ(plugin->Core().Filters().SampleRate(), rate);
  }
  plugin->setSampleRate(0.0f);  // not taken over
  plugin->setSampleRate(NAN);
  EXPECT_EQ(plugin->Core().RampLength(), 1);
  EXPECT_EQ(plugin->Core().Gate().SampleRate(), 8.0f);
}

TEST_F(InProcess, GainMeterFallsToTheFloorWithinOneSecond) {
  Settle();
  Run(4410, 0.5f);  // open
  float left = 0, right = 0;
  plugin->Core().GainMeters(left, right);
  EXPECT_NEAR(left, 1.0f, 1e-3f);
  EXPECT_EQ(left, right);
  Run(88200, 0.0f);  // two seconds of silence: the gate has closed
  plugin->Core().GainMeters(left, right);
  // The closed gate's own meter: the range, plus what the float state keeps of the envelope.
  float gains[2];
  TDownwardExpanderGate& gate = const_cast<TDownwardExpanderGate&>(plugin->Core().Gate());
  Run(441, 0.0f);
  gate.ReadGainMeters(gains);
  const float floor = gains[0];
  ASSERT_NEAR(floor, plugin->Core().Gate().Range(), 1e-3f);
  plugin->Core().GainMeters(left, right);
  EXPECT_NEAR(left, 0.99f, 1e-4f);  // a hundredth of a second after showing 1.0
  float previous = left;
  int steps = 0;
  while (left > floor && steps < 20) {
    Run(4410, 0.0f);  // a tenth of a second
    plugin->Core().GainMeters(left, right);
    ++steps;
    EXPECT_GE(left, floor);
    if (left > floor) {
      EXPECT_NEAR(previous - left, 0.1f, 1e-4f) << steps;
    }
    previous = left;
  }
  EXPECT_LE(steps, 10);  // within one second of processed audio in all
  EXPECT_EQ(left, floor);
}

TEST_F(InProcess, GainMeterInDuckingModeJumpsDownAndRisesSlowly) {
  plugin->setParameter(kParamDucking, 1.0f);
  Settle();
  float left = 0, right = 0;
  plugin->Core().GainMeters(left, right);
  Run(4410, 0.5f);  // a loud key ducks the signal to the range
  plugin->Core().GainMeters(left, right);
  EXPECT_LT(left, 0.05f);
  const float ducked = left;
  Run(88200, 0.0f);
  plugin->Core().GainMeters(left, right);  // still holds the smallest gain of the period
  Run(4410, 0.0f);
  plugin->Core().GainMeters(left, right);
  EXPECT_NEAR(left, std::min(1.0f, ducked + 2.1f), 1.0f);
  EXPECT_LE(left, 1.0f);
}

}  // namespace
