// The hold cascade's vector kernels: the one chosen for this processor, AVX2 and the portable
// one must give the same bits for every block length and coefficient order, including the
// first and last steps of a block where only some stages are busy, and the steps that converge.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dsp/GateKernels.h"
#include "tests/dsp/GateReference.h"

namespace {

using gate_kernels::THoldCascade;
using gate_kernels::TSmootherSettings;

// Every kernel on the same inputs from the same state. Where a kernel is not available here it
// falls back to a slower one, which the comparison then covers twice.
class TAllKernels {
 public:
  TAllKernels(float Envelope, const float* Stages)
      : FCascades{THoldCascade(Envelope, Stages, THoldCascade::TKernel::Automatic),
                  THoldCascade(Envelope, Stages, THoldCascade::TKernel::Avx2),
                  THoldCascade(Envelope, Stages, THoldCascade::TKernel::Portable)} {}

  // The portable kernel's envelope values for Inputs; the others must give the same bits.
  std::vector<float> Run(const TSmootherSettings& Settings, const std::vector<float>& Inputs) {
    std::vector<float> results[kKernels];
    for (int k = 0; k < kKernels; ++k) {
      results[k] = Inputs;
      FCascades[k].Run(Settings, results[k].data(), static_cast<std::int32_t>(Inputs.size()), true);
    }
    for (int k = 0; k + 1 < kKernels; ++k) EXPECT_EQ(results[k], results[kKernels - 1]) << kNames[k];
    return results[kKernels - 1];
  }

  // The portable kernel's state; the others must hold the same.
  void Store(float& Envelope, float* Stages) const {
    FCascades[kKernels - 1].Store(Envelope, Stages);
    for (int k = 0; k + 1 < kKernels; ++k) {
      float envelope, stages[10];
      FCascades[k].Store(envelope, stages);
      EXPECT_EQ(envelope, Envelope) << kNames[k];
      for (int s = 0; s < 10; ++s) EXPECT_EQ(stages[s], Stages[s]) << kNames[k] << ", stage " << s;
    }
  }

 private:
  static constexpr int kKernels = 3;
  static constexpr const char* kNames[kKernels] = {"fastest kernel", "AVX2 kernel", "portable kernel"};
  THoldCascade FCascades[kKernels];
};

TEST(GateKernels, AllKernelsAgree) {
  gate_test::TSignal signal(99);
  struct TCoefs {
    float Hold, Attack, Decay;
  };
  const TCoefs coefs[] = {{0.00072536f, 0.20289f, 0.022421f},  // attack faster than decay
                          {0.01f, 0.001f, 0.3f},               // decay faster
                          {1.0f, 1.0f, 1.0f},                  // zero time constants
                          {0.0f, 0.5f, 0.5f}};
  for (const TCoefs& c : coefs) {
    const TSmootherSettings settings(c.Hold, c.Attack, c.Decay, 0.01f, false);
    float startStages[10];
    for (float& s : startStages) s = 1.0f + 0.5f * (signal.Uniform() + 1.0f);
    TAllKernels kernels(1.25f, startStages);
    for (int count : {1, 2, 8, 9, 10, 11, 17, 64, 512, 3}) {
      SCOPED_TRACE(testing::Message() << "coefs " << c.Hold << "/" << c.Attack << ", block " << count);
      std::vector<float> inputs(static_cast<std::size_t>(count));
      for (float& v : inputs) {
        // Hold inputs (gain + 1), with long runs of silence and jumps to full gain.
        const float u = signal.Uniform();
        v = u > 0.6f ? 2.0f : (u < -0.5f ? 1.0f : 1.5f + 0.5f * u);
      }
      kernels.Run(settings, inputs);
      float envelope, stages[10];
      kernels.Store(envelope, stages);
      if (HasFailure()) return;
    }
  }
}

// Long constant inputs with small coefficients: nearly every step ends below half a float step
// and must move one float step instead, in every kernel alike (wavefront and stage after stage,
// AVX-512, AVX2 and portable), until stages and envelope equal the input.
TEST(GateKernels, ConvergingStepsAgreeAndReachTheInput) {
  struct TCoefs {
    float Hold, Attack, Decay;
  };
  const TCoefs coefs[] = {{gate_test::Coef(2.5f * 0.125f, 96000.0f), gate_test::Coef(1.0f, 96000.0f),
                           gate_test::Coef(5.0f, 96000.0f)},
                          {gate_test::Coef(0.01f * 0.125f, 44100.0f), gate_test::Coef(0.00001f, 44100.0f),
                           gate_test::Coef(0.005f, 44100.0f)}};
  const int blockSizes[] = {512, 1, 3, 37, 2, 4096};
  for (const TCoefs& c : coefs) {
    SCOPED_TRACE(testing::Message() << "hold coefficient " << c.Hold);
    const TSmootherSettings settings(c.Hold, c.Attack, c.Decay, 0.01f, false);
    float startStages[10];
    for (float& s : startStages) s = 2.0f;
    TAllKernels kernels(2.0f, startStages);
    // Falling to 1.0 (closing), rising to 1.75 (an attack to settle), falling to 1.5.
    for (const float input : {1.0f, 1.75f, 1.5f}) {
      SCOPED_TRACE(input);
      // Enough for 1.25 x hold + 15 x decay + 0.5 s.
      const int frames = c.Hold < 1e-3f ? 96000 * 80 : 44100;
      for (int done = 0, block = 0; done < frames; ++block) {
        const int count = std::min(blockSizes[block % 6], frames - done);
        kernels.Run(settings, std::vector<float>(static_cast<std::size_t>(count), input));
        if (HasFailure()) FAIL() << "frame " << done;
        done += count;
      }
      float envelope, stages[10];
      kernels.Store(envelope, stages);
      EXPECT_EQ(envelope, input);
      for (int s = 0; s < 10; ++s) EXPECT_EQ(stages[s], input) << "stage " << s;
    }
  }
}

// The quiet key limit: every key no larger in magnitude than it gives a hold-stage input of
// exactly 1.0 through the table lookup, and for the usual shapes it reaches well above the
// plug-in's key noise (about 1e-9), so a closed gate on a silent track skips the lookup.
TEST(GateKernels, KeysBelowTheQuietLimitGiveAnInputOfOne) {
  struct TShape {
    float Threshold, Ratio, Knee;
    float AtLeast;  // the limit is at least this (negative: there is no limit)
  };
  const TShape shapes[] = {{0.0033f, 3.97f, 3.0f, 1e-7f},   // the factory "Noise Gate"
                           {1.0f, 4.0f, 3.0f, 1e-7f},       // the defaults
                           {0.0001f, 10.0f, 1.0f, 1e-7f},   // steep and low
                           {0.05f, 1.5f, 6.0f, 0.0f},       // gentle: even faint keys open it a little
                           {0.001f, 1.0f, 3.0f, -1.0f}};    // ratio 1: no entry gives 1.0
  std::vector<float> table(40002);
  for (const TShape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.Threshold << " / " << shape.Ratio << " / " << shape.Knee);
    const auto exponent = static_cast<float>(6.02 / static_cast<double>(shape.Knee));
    for (int i = 0; i < 40002; ++i) {
      table[static_cast<std::size_t>(i)] =
          gate_test::CurveFormula(shape.Threshold, shape.Ratio, exponent, gate_test::EntryLevel(i));
    }
    const float limit = gate_kernels::TCurveReader::QuietKeyLimit(table.data());
    if (shape.AtLeast < 0.0f) {
      EXPECT_LT(limit, 0.0f);
      continue;
    }
    EXPECT_GT(limit, shape.AtLeast);
    const auto lookup = [&table](int n) { return table[static_cast<std::size_t>(n)]; };
    for (int step = 0; step <= 4096; ++step) {
      const float key = step == 4096 ? limit : limit * static_cast<float>(step) / 4096.0f;
      const auto level = static_cast<float>(static_cast<double>(key) + 1e-20);
      ASSERT_EQ(gate_test::Interpolate(lookup, level) + 1.0f, 1.0f) << "key " << key;
    }
  }
}

}  // namespace
