// The live transfer curve: the levels it draws are the gate's own static curve for the same
// settings, it follows the plug-in's parameters as the processing takes them, and it repaints
// only when the curve changes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "dsp/DownwardExpanderGate.h"
#include "editor/CurveDisplay.h"
#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "model/ParameterTable.h"
#include "presets/PresetTestSupport.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"

namespace {

// The gate's static output level for an input level: its curve, then its range.
double GateOutputDb(const TCurveSettings& Settings, double InputDb) {
  TDownwardExpanderGate gate(44100.0f);
  gate.SetThreshold(Settings.Threshold);
  gate.SetRatio(Settings.Ratio);
  gate.SetKnee(Settings.Knee);
  gate.SetRange(Settings.Range);
  double gain = gate.CurveFormula(static_cast<float>(std::pow(10.0, InputDb / 20.0)));
  if (Settings.Ducking) gain = 1.0 - gain;
  const double range = Settings.Range;
  gain = range + (1.0 - range) * gain;
  return InputDb + 20.0 * std::log10(gain);
}

TEST(CurveDisplayTest, DrawsTheGatesOwnCurve) {
  const TCurveSettings cases[] = {{0.01f, 4.0f, 3.0f, 0.01f, false},   {0.1f, 1.5f, 12.0f, 0.001f, false},
                                  {0.001f, 10.0f, 0.5f, 0.1f, false},  {0.03f, 3.0f, 6.0f, 0.01f, true},
                                  {0.5f, 8.0f, 1.0f, 0.0001f, true}};
  TCurveDisplay display;
  for (const TCurveSettings& settings : cases) {
    display.SetSettings(settings);
    for (double input = TCurveDisplay::kFloorDb; input <= 0.0; input += 1.5)
      EXPECT_NEAR(display.OutputDb(input), GateOutputDb(settings, input), 1e-9) << input;
  }
}

// The shape a musician expects to see: unity well above the threshold, the range as the floor
// well below it, and the mirror image while ducking.
TEST(CurveDisplayTest, ShowsUnityAboveTheThresholdAndTheRangeFarBelow) {
  TCurveDisplay display;
  display.SetSettings({0.01f, 4.0f, 1.0f, 0.01f, false});  // -40 dB threshold, -40 dB range
  EXPECT_NEAR(display.OutputDb(-10.0), -10.0, 0.01);
  EXPECT_NEAR(display.OutputDb(-70.0), -110.0, 0.5);
  EXPECT_LT(display.OutputDb(-45.0), -45.0 - 10.0);  // a ratio of 4: 5 dB under the threshold takes 15 dB off
  display.SetSettings({0.01f, 4.0f, 1.0f, 0.01f, true});
  EXPECT_NEAR(display.OutputDb(-10.0), -50.0, 0.01);  // ducked by the range while the key is loud
  EXPECT_NEAR(display.OutputDb(-70.0), -70.0, 0.5);
}

vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// The panel's curve follows the plug-in's values as the processing takes them, and a change of a
// parameter the curve does not show costs no paint.
TEST(CurveDisplayPanelTest, FollowsTheParametersTheGateTakes) {
  testsupport::TTempFolder folder;
  testsupport::TIsolatedSettings isolated{folder.Path()};
  TCustomVSTMidiPlugin plugin(&QuietHost);
  plugin.dispatcher(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  plugin.dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
  auto idle = [&] { plugin.dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); };
  idle();
  TPluginGUI& panel = *static_cast<PanelEditor*>(plugin.Editor())->Panel();
  TCurveDisplay& curve = *panel.CurveDisplay;
  panel.Form().Repaint();
  const int paints = curve.Paints();
  for (const auto& [index, value] : {std::pair{kParamThreshold, 0.3f}, std::pair{kParamRatio, 0.8f},
                                     std::pair{kParamKnee, 0.1f}, std::pair{kParamRange, 0.6f},
                                     std::pair{kParamDucking, 1.0f}}) {
    plugin.setParameter(index, value);
    idle();
  }
  // Blocks until every ramp has reached its target: the gate now runs on the stored values.
  std::vector<float> left(512), right(512);
  float* inputs[] = {left.data(), right.data(), left.data(), right.data()};
  float* outputs[] = {left.data(), right.data()};
  for (int block = 0; block < 200; ++block) plugin.processReplacing(inputs, outputs, 512);
  const TCurveSettings& shown = curve.Settings();
  EXPECT_EQ(shown.Threshold, plugin.Core().CurrentValue(kParamThreshold));
  EXPECT_EQ(shown.Ratio, plugin.Core().CurrentValue(kParamRatio));
  EXPECT_EQ(shown.Knee, plugin.Core().CurrentValue(kParamKnee));
  EXPECT_EQ(shown.Range, plugin.Core().CurrentValue(kParamRange));
  EXPECT_TRUE(shown.Ducking);
  panel.Form().Repaint();
  EXPECT_GT(curve.Paints(), paints);
  const int afterChanges = curve.Paints();
  plugin.setParameter(kParamAttack, 0.9f);
  idle();
  panel.Form().Repaint();
  EXPECT_EQ(curve.Paints(), afterChanges);
  plugin.dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
}

}  // namespace
