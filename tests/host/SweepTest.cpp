// Every factory program of ZUL5_Stereo_SC at six sample rates and five block sizes, through the
// entry point: a sine burst at 0 dBFS between stretches at -100 dBFS, on the main and the
// side-chain inputs (the MIDI-keyed programs get note on and note off of both key notes at the
// burst's edges instead). Checked for each combination:
// - every output sample is finite;
// - the applied gain (output over input) passes half-way between its quiet and its burst level
//   when a one-pole attack, and a cascade of ten hold stages followed by the decay smoother,
//   with the program's time constants at that rate say it should, within a tolerance of a
//   fifth of that time plus two periods of the burst and a few samples;
// - the output at every block size equals the output at 512 frames to within the effect of the
//   key noise, whose seed is fixed with the vendor call so that it is the same noise each run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

constexpr int kInputs = 4;
constexpr int kOutputs = 2;
const float kRates[] = {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
const vst::Int32 kBlocks[] = {1, 7, 64, 512, 4096};
constexpr vst::Int32 kReferenceBlock = 512;
constexpr double kBurstAmplitude = 1.0;
constexpr double kQuietAmplitude = 1e-5;
constexpr std::uint8_t kLowKeyNote = 60;   // the factory programs' key notes
constexpr std::uint8_t kHighKeyNote = 62;

vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// The physical value of a factory program's parameter.
double Physical(int program, int index) {
  const TParameterInfo& info = ParameterInfo[index];
  return MapValue(info.DspCurve, info.DspMin, info.DspMax, FactoryPrograms[program][index]);
}

// The settings of one program as the timing model needs them.
struct TProgramTimes {
  double Attack, Hold, Decay;
  double Frequency;  // of the burst: between the side-chain filters' corners
  bool MidiKey;
  explicit TProgramTimes(int program, double rate) {
    Attack = Physical(program, kParamAttack);
    Hold = Physical(program, kParamHold);
    Decay = Physical(program, kParamDecay);
    Frequency = std::min(std::sqrt(Physical(program, kParamLowCut) * Physical(program, kParamHighCut)), 0.1 * rate);
    MidiKey = std::lround(Physical(program, kParamSideChain)) == 2;
  }
};

// Samples after a step until a one-pole smoother with time constant t reaches half-way.
double AttackHalfway(double t, double rate) {
  const double coef = 1.0 - std::exp(-1.0 / (t * rate));
  double e = 0.0;
  long n = 0;
  for (; e < 0.5; ++n) e += (1.0 - e) * coef;
  return static_cast<double>(n);
}

// Samples after the key drops until ten hold stages (each hold / 8) and the decay smoother
// bring the gain half-way down.
double ReleaseHalfway(double hold, double decay, double rate) {
  const double holdCoef = 1.0 - std::exp(-1.0 / (hold * 0.125 * rate));
  const double decayCoef = 1.0 - std::exp(-1.0 / (decay * rate));
  double stages[10];
  std::fill(std::begin(stages), std::end(stages), 1.0);
  double e = 1.0;
  long n = 0;
  for (; e > 0.5; ++n) {
    double h = 0.0;
    for (double& s : stages) h = s += (h - s) * holdCoef;
    e += (h - e) * decayCoef;
  }
  return static_cast<double>(n);
}

// The test signal and the frames of its two edges.
struct TBurst {
  std::vector<float> Signal;
  long Onset, End;
};

TBurst MakeBurst(const TProgramTimes& times, double rate) {
  const double burstSeconds = 0.05 + 6.0 * times.Attack + 2.0 / times.Frequency;
  const double tailSeconds = 0.05 + 2.0 * times.Hold + 5.0 * times.Decay;
  TBurst burst;
  burst.Onset = std::lround(0.05 * rate);
  burst.End = burst.Onset + std::lround(burstSeconds * rate);
  const long total = burst.End + std::lround(tailSeconds * rate);
  burst.Signal.resize(static_cast<std::size_t>(total));
  for (long i = 0; i < total; ++i) {
    const double amplitude = i >= burst.Onset && i < burst.End ? kBurstAmplitude : kQuietAmplitude;
    burst.Signal[static_cast<std::size_t>(i)] =
        static_cast<float>(amplitude * std::sin(2.0 * M_PI * times.Frequency * static_cast<double>(i) / rate));
  }
  return burst;
}

// Runs the signal through a fresh instance in blocks of the given size; left output.
std::vector<float> Render(const testhost::TPluginLibrary& library, int program, float rate, vst::Int32 block,
                          const TBurst& burst, bool midiKey) {
  vst::AEffect* effect = library.Entry()(&QuietHost);
  const auto dispatch = [effect](vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  };
  dispatch(vst::effOpen, 0, 0, nullptr, 0.0f);
  dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
  dispatch(vst::effSetBlockSize, 0, block, nullptr, 0.0f);
  dispatch(vst::effSetProgram, 0, program, nullptr, 0.0f);
  dispatch(vst::effVendorSpecific, vst::FourCC('Q', 'v', 'S', 'd'), 2026, nullptr, 0.0f);
  dispatch(vst::effMainsChanged, 0, 1, nullptr, 0.0f);
  const long total = static_cast<long>(burst.Signal.size());
  std::vector<float> left(static_cast<std::size_t>(total)), right(left);
  for (long pos = 0; pos < total; pos += block) {
    const auto frames = static_cast<vst::Int32>(std::min<long>(block, total - pos));
    if (midiKey) {
      // One delivery per block, as hosts send them.
      std::vector<testhost::TMidiMessage> messages;
      for (const long edge : {burst.Onset, burst.End}) {
        if (edge < pos || edge >= pos + frames) continue;
        const auto delta = static_cast<vst::Int32>(edge - pos);
        const std::uint8_t status = edge == burst.Onset ? 0x90 : 0x80;
        messages.push_back({delta, status, kLowKeyNote, 127});
        messages.push_back({delta, status, kHighKeyNote, 127});
      }
      if (!messages.empty()) {
        testhost::TEventBlock events(messages);
        dispatch(vst::effProcessEvents, 0, 0, events.Events(), 0.0f);
      }
    }
    auto* in = const_cast<float*>(burst.Signal.data()) + pos;
    float* inputs[kInputs] = {in, in, in, in};
    float* outputs[kOutputs] = {left.data() + pos, right.data() + pos};
    effect->processReplacing(effect, inputs, outputs, frames);
  }
  dispatch(vst::effClose, 0, 0, nullptr, 0.0f);
  return left;
}

// The gain at each frame where the input is far enough from zero to measure it; NaN elsewhere.
std::vector<double> Gains(const std::vector<float>& out, const TBurst& burst) {
  std::vector<double> gains(out.size(), std::nan(""));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto frame = static_cast<long>(i);
    const double amplitude = frame >= burst.Onset && frame < burst.End ? kBurstAmplitude : kQuietAmplitude;
    if (std::fabs(static_cast<double>(burst.Signal[i])) >= 0.5 * amplitude)
      gains[i] = static_cast<double>(out[i]) / static_cast<double>(burst.Signal[i]);
  }
  return gains;
}

double MedianGain(const std::vector<double>& gains, long from, long to) {
  std::vector<double> values;
  for (long i = from; i < to; ++i)
    if (!std::isnan(gains[static_cast<std::size_t>(i)])) values.push_back(gains[static_cast<std::size_t>(i)]);
  if (values.empty()) return std::nan("");
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The first frame from `from` on where the gain has gone more than half-way from `start` to
// `target`; -1 if it never does.
long HalfwayFrame(const std::vector<double>& gains, long from, double start, double target) {
  for (long i = from; i < static_cast<long>(gains.size()); ++i) {
    const double g = gains[static_cast<std::size_t>(i)];
    if (!std::isnan(g) && (g - start) / (target - start) >= 0.5) return i;
  }
  return -1;
}

struct TSweepCase {
  int Program;
  float Rate;
};

class Sweep : public ::testing::TestWithParam<TSweepCase> {
 protected:
  static void SetUpTestSuite() { sLibrary = std::make_unique<testhost::TPluginLibrary>(testhost::PluginPath("ZUL5_Stereo_SC")); }
  static void TearDownTestSuite() { sLibrary.reset(); }
  static std::unique_ptr<testhost::TPluginLibrary> sLibrary;
};

std::unique_ptr<testhost::TPluginLibrary> Sweep::sLibrary;

TEST_P(Sweep, FiniteTimedAndIndependentOfTheBlockSize) {
  ASSERT_TRUE(sLibrary->Loaded());
  const int program = GetParam().Program;
  const double rate = GetParam().Rate;
  const TProgramTimes times(program, rate);
  const TBurst burst = MakeBurst(times, rate);
  const std::vector<float> reference = Render(*sLibrary, program, GetParam().Rate, kReferenceBlock, burst, times.MidiKey);

  for (const vst::Int32 block : kBlocks) {
    SCOPED_TRACE("block " + std::to_string(block));
    const std::vector<float> out =
        block == kReferenceBlock ? reference : Render(*sLibrary, program, GetParam().Rate, block, burst, times.MidiKey);
    double largest = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out[i])) << "frame " << i;
      largest = std::max(largest, std::fabs(static_cast<double>(out[i]) - static_cast<double>(reference[i])));
    }
    // The key noise is of the order of 1e-9; through the gain it moves a full-scale output by a
    // few float steps (one step near 1.0 is 6e-8) at most.
    EXPECT_LE(largest, 1e-6) << "output differs from the 512-frame blocks by more than the key noise explains";
  }

  // Timing on the reference rendering.
  const auto gains = Gains(reference, burst);
  const double quiet = MedianGain(gains, burst.Onset / 2, burst.Onset);
  const double open = MedianGain(gains, burst.End - (burst.End - burst.Onset) / 5, burst.End);
  ASSERT_FALSE(std::isnan(quiet) || std::isnan(open));
  if (std::fabs(open - quiet) < 0.05) GTEST_SKIP() << "the burst hardly moves the gain: " << quiet << " -> " << open;
  const double period = rate / times.Frequency;
  const double attack = AttackHalfway(times.Attack, rate);
  const double release = ReleaseHalfway(times.Hold, times.Decay, rate);
  const long opened = HalfwayFrame(gains, burst.Onset, quiet, open);
  const long closed = HalfwayFrame(gains, burst.End, open, quiet);
  EXPECT_NEAR(static_cast<double>(opened - burst.Onset), attack, 0.2 * attack + 2.0 * period + 4.0)
      << "gain " << quiet << " -> " << open;
  EXPECT_NEAR(static_cast<double>(closed - burst.End), release, 0.2 * release + 2.0 * period + 4.0)
      << "gain " << open << " -> " << quiet;
}

std::vector<TSweepCase> AllCases() {
  std::vector<TSweepCase> cases;
  for (int program = 0; program < kNumPrograms; ++program)
    for (float rate : kRates) cases.push_back({program, rate});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(FactoryPrograms, Sweep, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<TSweepCase>& param) {
                           return "program" + std::to_string(param.param.Program) + "_" +
                                  std::to_string(static_cast<int>(param.param.Rate)) + "Hz";
                         });

}  // namespace
