// The hold cascade's vector kernels: the one chosen for this processor and the portable one
// must give the same bits for every block length and coefficient order, including the first
// and last steps of a block where only some stages are busy.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/GateKernels.h"
#include "tests/dsp/GateReference.h"

namespace {

using gate_kernels::THoldCascade;
using gate_kernels::TSmootherSettings;

TEST(GateKernels, PortableAndAutomaticCascadesAgree) {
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
    THoldCascade automatic(1.25f, startStages), portable(1.25f, startStages);
    for (int count : {1, 2, 8, 9, 10, 11, 17, 64, 512, 3}) {
      SCOPED_TRACE(testing::Message() << "coefs " << c.Hold << "/" << c.Attack << ", block " << count);
      std::vector<float> a(static_cast<std::size_t>(count)), p;
      for (float& v : a) {
        // Hold inputs (gain + 1), with long runs of silence and jumps to full gain.
        const float u = signal.Uniform();
        v = u > 0.6f ? 2.0f : (u < -0.5f ? 1.0f : 1.5f + 0.5f * u);
      }
      p = a;
      automatic.Run(settings, a.data(), count, true);
      portable.Run(settings, p.data(), count, true, THoldCascade::TKernel::Portable);
      ASSERT_EQ(a, p);
      float envA, envP, stagesA[10], stagesP[10];
      automatic.Store(envA, stagesA);
      portable.Store(envP, stagesP);
      ASSERT_EQ(envA, envP);
      for (int s = 0; s < 10; ++s) ASSERT_EQ(stagesA[s], stagesP[s]) << "stage " << s;
    }
  }
}

}  // namespace
