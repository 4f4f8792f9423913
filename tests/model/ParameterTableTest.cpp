/*
 * Checks the parameter model: the text FormatParameterDisplay gives for normalised values, the
 * curves MapValue applies, how UsableValue and RoundClamped tame stored values, and what
 * FillFactoryProgram writes into a program record. Most tests read their ranges and curves from
 * ParameterInfo, so the tests follow the table when it changes. The expected texts use two
 * decimals below 10, one below 100 and none above that, as in "3.16", "63.5" and "158". Display
 * wraps the formatter so that every display test checks the same buffer handling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"

namespace {

// Filling the buffer with 'x' first means a text only matches when the formatter wrote its own
// terminator; a missing one shows up as trailing x characters.
std::string Display(int index, float value) {
  char text[64];
  std::memset(text, 'x', sizeof text);
  FormatParameterDisplay(index, value, text);
  return text;
}

struct TDisplayCase {
  int Index;
  float Value;
  const char* Expected;
};

class DisplayText : public ::testing::TestWithParam<TDisplayCase> {};

// The failure message names the parameter and the value, so one failing row among the many below
// can be found.
TEST_P(DisplayText, MatchesTheDocumentedText) {
  const TDisplayCase& c = GetParam();
  EXPECT_EQ(Display(c.Index, c.Value), c.Expected) << ParameterNames[c.Index] << " at " << c.Value;
}

// Each parameter is checked at 0, 0.5 and 1; the exponential ones show the geometric mean at 0.5,
// for example decay 5..5000 gives sqrt(25000) = 158.1, shown "158", and low cut 20..4000 gives
// 282.8, shown "283". The last two rows trace 1.125 exactly, rounded to "1.13", and -80 + 80 *
// 0.99999994, about -4.8e-6, shown unsigned.
INSTANTIATE_TEST_SUITE_P(
    AtZeroHalfAndOne, DisplayText,
    ::testing::Values(TDisplayCase{kParamThreshold, 0.0f, "-80.0"}, TDisplayCase{kParamThreshold, 0.5f, "-40.0"},
                      TDisplayCase{kParamThreshold, 1.0f, "0.00"}, TDisplayCase{kParamAttack, 0.0f, "0.01"},
                      TDisplayCase{kParamAttack, 0.5f, "3.16"}, TDisplayCase{kParamAttack, 1.0f, "1000"},
                      TDisplayCase{kParamHold, 0.0f, "0.01"}, TDisplayCase{kParamHold, 0.5f, "0.16"},
                      TDisplayCase{kParamHold, 1.0f, "2.50"}, TDisplayCase{kParamDecay, 0.0f, "5.00"},
                      TDisplayCase{kParamDecay, 0.5f, "158"}, TDisplayCase{kParamDecay, 1.0f, "5000"},
                      TDisplayCase{kParamLowCut, 0.0f, "20.0"}, TDisplayCase{kParamLowCut, 0.5f, "283"},
                      TDisplayCase{kParamLowCut, 1.0f, "4000"}, TDisplayCase{kParamHighCut, 0.0f, "0.20"},
                      TDisplayCase{kParamHighCut, 0.5f, "2.00"}, TDisplayCase{kParamHighCut, 1.0f, "20.0"},
                      TDisplayCase{kParamKnee, 0.0f, "1.00"}, TDisplayCase{kParamKnee, 0.5f, "3.50"},
                      TDisplayCase{kParamKnee, 1.0f, "6.00"}, TDisplayCase{kParamRatio, 0.0f, "1.00"},
                      TDisplayCase{kParamRatio, 0.5f, "5.50"}, TDisplayCase{kParamRatio, 1.0f, "10.0"},
                      TDisplayCase{kParamSideChain, 0.0f, "0.00"}, TDisplayCase{kParamSideChain, 0.5f, "1.00"},
                      TDisplayCase{kParamSideChain, 1.0f, "2.00"}, TDisplayCase{kParamMidiChannel, 0.0f, "0.00"},
                      TDisplayCase{kParamMidiChannel, 0.5f, "8.00"}, TDisplayCase{kParamMidiChannel, 1.0f, "16.0"},
                      TDisplayCase{kParamLowKey, 0.0f, "0.00"}, TDisplayCase{kParamLowKey, 0.5f, "63.5"},
                      TDisplayCase{kParamLowKey, 1.0f, "127"}, TDisplayCase{kParamEffect, 0.0f, "OFF"},
                      TDisplayCase{kParamEffect, 0.5f, "ON"}, TDisplayCase{kParamEffect, 1.0f, "ON"},
                      // Halves round away from zero, and a value that shows as zero has no sign.
                      TDisplayCase{kParamMidiChannel, 1.125f / 16.0f, "1.13"},
                      TDisplayCase{kParamThreshold, 0.99999994f, "0.00"}));

// One expected text per parameter in index order; the initialiser must hold exactly kNumParams
// entries to match the loop below.
TEST(DisplayText, NoiseGateFactoryProgramReadsAsDocumented) {
  const char* expected[kNumParams] = {"ON",  "-49.6", "2.00", "0.10", "39.7", "OFF",  "-40.0", "3.00", "3.97", "ON",
                                      "0.00", "OFF",  "206",  "20.0", "0.00", "59.7", "62.2",  "0.00", "0.00"};
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(Display(i, FactoryPrograms[0][i]), expected[i]) << ParameterNames[i];
}

// Only the length is checked here, for stored values far outside 0..1, both infinities and NaN, so
// the formatter must cope with anything a host might store.
TEST(DisplayText, NeverExceedsEightCharactersWhateverTheStoredValue) {
  const float values[] = {-1e30f, -5.0f, 0.0f, 1.0f, 7.5f, 1e30f, INFINITY, -INFINITY, NAN};
  for (int i = 0; i < kNumParams; ++i) {
    for (float v : values) EXPECT_LE(Display(i, v).size(), 8u) << ParameterNames[i] << " " << v;
  }
}

TEST(ParameterTable, NamesAndLabelsFitTheHostsEightCharacters) {
  for (int i = 0; i < kNumParams; ++i) {
    EXPECT_LE(std::strlen(ParameterNames[i]), 8u);
    EXPECT_LE(std::strlen(ParameterLabels[i]), 8u);
  }
}

// The logarithm is taken in double so that the 1e-3 dB margin measures the table, not float
// rounding.
TEST(ParameterTable, DisplayAndProcessingMappingsAgreeWherePhysical) {
  // -80 dB shown equals 0.0001 amplitude processed; 1000 ms shown equals 1 s processed.
  for (float v : {0.0f, 0.25f, 0.5f, 1.0f}) {
    const TParameterInfo& t = ParameterInfo[kParamThreshold];
    const float db = MapValue(t.DisplayCurve, t.DisplayMin, t.DisplayMax, v);
    const float amplitude = MapValue(t.DspCurve, t.DspMin, t.DspMax, v);
    EXPECT_NEAR(20.0 * std::log10(static_cast<double>(amplitude)), db, 1e-3);
    const TParameterInfo& a = ParameterInfo[kParamAttack];
    EXPECT_NEAR(MapValue(a.DisplayCurve, a.DisplayMin, a.DisplayMax, v) / 1000.0f,
                MapValue(a.DspCurve, a.DspMin, a.DspMax, v), 1e-6f);
  }
}

struct TCurveCase {
  float Curve, Min, Max, Value;
  double Expected;
};

// Traced: exponential is Min * (Max/Min)^v, so 20 * 200^0.5; reverse exponential at 0.5 is 100 -
// (10 - 1) = 91, the exponential value mirrored inside 1..100; switch gives Min below 0.5 and Max
// from 0.5; cubic is 8 * 0.5^3 = 1; an unknown curve number gives 0.
TEST(MapValue, EachCurveFollowsItsFormula) {
  const TCurveCase cases[] = {
      {kCurveLinear, -80.0f, 0.0f, 0.25f, -60.0},
      {kCurveExponential, 20.0f, 4000.0f, 0.5f, 20.0 * std::sqrt(200.0)},
      {kCurveReverseExponential, 1.0f, 100.0f, 0.5f, 100.0 - (10.0 - 1.0)},
      {kCurveReverseExponential, 1.0f, 100.0f, 1.0f, 100.0},
      {kCurveSwitch, 0.0f, 1.0f, 0.49999997f, 0.0},
      {kCurveSwitch, 0.0f, 1.0f, 0.5f, 1.0},
      {kCurveCubic, 0.0f, 8.0f, 0.5f, 1.0},
      {5.0f, 0.0f, 8.0f, 0.5f, 0.0},  // unknown curve
  };
  for (const TCurveCase& c : cases) {
    // The margin is relative plus a small absolute part, so rows expecting 0.0 still get a nonzero
    // tolerance.
    EXPECT_NEAR(MapValue(c.Curve, c.Min, c.Max, c.Value), c.Expected, std::fabs(c.Expected) * 1e-6 + 1e-7)
        << "curve " << c.Curve;
  }
  // The curve number comes from the table by rounding: 0.6 means exponential.
  EXPECT_FLOAT_EQ(MapValue(0.6f, 20.0f, 4000.0f, 0.5f), MapValue(1.0f, 20.0f, 4000.0f, 0.5f));
}

// Below 0, including -infinity, becomes 0; above 1 becomes 1; values inside 0..1 pass through; NaN
// becomes the parameter's own default, checked separately below.
TEST(UsableValue, OutOfRangeIsTheNearestEndNaNTheDefaultTheRestUnchanged) {
  const float inf = INFINITY;
  const struct {
    float Stored, Usable;
  } cases[] = {{-4.6e33f, 0.0f}, {-1.0f, 0.0f}, {-inf, 0.0f}, {-0.0f, -0.0f}, {0.0f, 0.0f},
               {0.37f, 0.37f},   {1.0f, 1.0f},  {2.0f, 1.0f}, {2048.0f, 1.0f}, {inf, 1.0f}};
  for (int index = 0; index < kNumParams; ++index) {
    for (const auto& c : cases) EXPECT_EQ(UsableValue(index, c.Stored), c.Usable) << index << ": " << c.Stored;
    // NaN cannot go in the table above because the expected value differs per parameter.
    EXPECT_EQ(UsableValue(index, NAN), ParameterInfo[index].Default) << index;
  }
}

// Ties go to the even neighbour (0.5 to 0, 1.5 and 2.5 to 2), results are then held inside the
// bounds, and NaN gives the low bound.
TEST(RoundClamped, RoundsTiesToEvenAndKeepsTheRange) {
  EXPECT_EQ(RoundClamped(0.5f, 0, 2), 0);
  EXPECT_EQ(RoundClamped(1.5f, 0, 2), 2);
  EXPECT_EQ(RoundClamped(2.5f, 0, 16), 2);
  EXPECT_EQ(RoundClamped(59.69f, 0, 127), 60);
  EXPECT_EQ(RoundClamped(1e9f, 0, 127), 127);
  EXPECT_EQ(RoundClamped(-3.0f, 0, 127), 0);
  EXPECT_EQ(RoundClamped(NAN, 0, 2), 0);
}

// The switch points land on 0 at 0.25 and on 2 at 0.75, which is what ties-to-even gives when
// those values map to 0.5 and 1.5.
TEST(SideChainSource, SwitchesAtTheDocumentedNormalisedValues) {
  const TParameterInfo& s = ParameterInfo[kParamSideChain];
  auto source = [&](float v) { return RoundClamped(MapValue(s.DspCurve, s.DspMin, s.DspMax, v), 0, 2); };
  EXPECT_EQ(source(0.25f), 0);
  EXPECT_EQ(source(0.2500001f), 1);
  EXPECT_EQ(source(0.7499999f), 1);
  EXPECT_EQ(source(0.75f), 2);
}

// The record is filled with 0xAB first, so any byte FillFactoryProgram leaves alone still reads
// 0xAB; the reserved fields must read zero and Padding211 must not.
TEST(FactoryPrograms, RecordsCarryNameVersionAndZeroedReservedBytes) {
  TProgramRecord record;
  std::memset(&record, 0xAB, sizeof record);
  FillFactoryProgram(record, 10);
  EXPECT_STREQ(record.Name, "Amplifier Breakdown");
  std::uint32_t version;
  // Version is copied into an integer so that its exact bit pattern is compared rather than a
  // float value.
  std::memcpy(&version, &record.Version, 4);
  EXPECT_EQ(version, 0x3F828F5Cu);
  EXPECT_EQ(record.Reserved108, 0);
  for (std::uint8_t b : record.Reserved109) EXPECT_EQ(b, 0);
  for (std::uint8_t b : record.Reserved160) EXPECT_EQ(b, 0);
  // Padding is left as it was.
  EXPECT_EQ(record.Padding211, 0xAB);
  // Compared exactly: the stored value must be the float literal itself, not a value recomputed
  // through a mapping.
  EXPECT_EQ(record.Values[kParamAttack], 0.74f);
}

// Every factory program is checked, not only one, so a new program with other key values fails
// here.
TEST(FactoryPrograms, KeyNotesRoundToSixtyAndSixtyTwo) {
  const TParameterInfo& k = ParameterInfo[kParamLowKey];
  for (int p = 0; p < kNumPrograms; ++p) {
    EXPECT_EQ(RoundClamped(MapValue(k.DspCurve, k.DspMin, k.DspMax, FactoryPrograms[p][kParamLowKey]), 0, 127), 60);
    EXPECT_EQ(RoundClamped(MapValue(k.DspCurve, k.DspMin, k.DspMax, FactoryPrograms[p][kParamHighKey]), 0, 127), 62);
  }
  EXPECT_STREQ(FactoryProgramNames[15], "Default");
}

}  // namespace
