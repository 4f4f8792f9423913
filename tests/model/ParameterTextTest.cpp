// Typed parameter values: every way of writing a value that the value fields and --set take,
// the texts that are refused, and the normalised values they land on (shown again as the host
// shows them).
#include <gtest/gtest.h>

#include <string>

#include "model/ParameterTable.h"
#include "model/ParameterText.h"

namespace {

// Display is what ReadParameterText returns, in the unit the parameter is shown in, not
// normalised.
struct TReadCase {
  int Index;
  const char* Text;
  double Display;
};

// Lets a failing case print as the parameter name and the text instead of raw bytes.
void PrintTo(const TReadCase& Case, std::ostream* Out) { *Out << ParameterNames[Case.Index] << " \"" << Case.Text << "\""; }

class ParameterTextRead : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ParameterTextRead, GivesTheDisplayValue) {
  // The result is optional; the assertion stops the test before an empty one is dereferenced.
  const auto value = ReadParameterText(GetParam().Index, GetParam().Text);
  ASSERT_TRUE(value.has_value());
  EXPECT_DOUBLE_EQ(*value, GetParam().Display);
}

// Units convert to the shown unit: low cut is in Hz, so "2k" gives 2000, while high cut is in kHz,
// so "2000 Hz" gives 2; attack "20 us" gives 0.02 ms and hold "150 ms" gives 0.15 s. Spaces and
// letter case are ignored, the ratio takes "1:4", "4:1" or "4", and notes count C4 as 60, so F#2
// is 42 and Bb-1 is 10.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParameterTextRead,
    ::testing::Values(TReadCase{kParamThreshold, "-30", -30}, TReadCase{kParamThreshold, "-30 dB", -30},
                      TReadCase{kParamThreshold, " -30dB ", -30}, TReadCase{kParamThreshold, "-40.0 dB", -40},
                      TReadCase{kParamThreshold, "+3", 3}, TReadCase{kParamLowCut, "2k", 2000},
                      TReadCase{kParamLowCut, "2 kHz", 2000}, TReadCase{kParamLowCut, "2000 Hz", 2000},
                      TReadCase{kParamLowCut, "150hz", 150}, TReadCase{kParamHighCut, "2k", 2},
                      TReadCase{kParamHighCut, "2 kHz", 2}, TReadCase{kParamHighCut, "2000 Hz", 2},
                      TReadCase{kParamHighCut, "20.0 kHz", 20}, TReadCase{kParamAttack, "150 ms", 150},
                      TReadCase{kParamAttack, "0.5 s", 500}, TReadCase{kParamAttack, "20 us", 0.02},
                      TReadCase{kParamHold, "150 ms", 0.15}, TReadCase{kParamHold, "0.5 s", 0.5},
                      TReadCase{kParamDecay, "1.5s", 1500}, TReadCase{kParamRatio, "1:4", 4},
                      TReadCase{kParamRatio, "4", 4}, TReadCase{kParamRatio, "4:1", 4},
                      TReadCase{kParamRatio, "5.50 ", 5.5}, TReadCase{kParamKnee, "3 dB", 3},
                      TReadCase{kParamEffect, "On", 1}, TReadCase{kParamEffect, "off", 0},
                      TReadCase{kParamDucking, "ON", 1}, TReadCase{kParamListen, "0", 0},
                      TReadCase{kParamSideChain, "Ext", 1}, TReadCase{kParamSideChain, "internal", 0},
                      TReadCase{kParamSideChain, "MIDI", 2}, TReadCase{kParamSideChain, "2.00", 2},
                      TReadCase{kParamMidiChannel, "All", 0}, TReadCase{kParamMidiChannel, "10", 10},
                      TReadCase{kParamLowKey, "C4", 60}, TReadCase{kParamLowKey, "F#2", 42},
                      TReadCase{kParamHighKey, "Bb-1", 10}, TReadCase{kParamHighKey, "127", 127}));

struct TRefusedCase {
  int Index;
  const char* Text;
};

// The refused cases include -1 and kNumParams, which would read past ParameterNames, so the index
// is checked before naming.
void PrintTo(const TRefusedCase& Case, std::ostream* Out) {
  const bool known = Case.Index >= 0 && Case.Index < kNumParams;
  *Out << (known ? ParameterNames[Case.Index] : "index " + std::to_string(Case.Index)) << " \"" << Case.Text << "\"";
}

class ParameterTextRefused : public ::testing::TestWithParam<TRefusedCase> {};

// EXPECT_FALSE on the optional passes only when it holds no value.
TEST_P(ParameterTextRefused, CannotBeRead) { EXPECT_FALSE(ReadParameterText(GetParam().Index, GetParam().Text)); }

// Refused: empty text, words without a number, a unit alone or another parameter's unit, trailing
// characters, a ratio with zero after the colon, nan and inf, and indices just outside the table.
INSTANTIATE_TEST_SUITE_P(Texts, ParameterTextRefused,
                         ::testing::Values(TRefusedCase{kParamThreshold, ""}, TRefusedCase{kParamThreshold, "loud"},
                                           TRefusedCase{kParamThreshold, "dB"}, TRefusedCase{kParamAttack, "5 dB"},
                                           TRefusedCase{kParamLowCut, "2 kHz!"}, TRefusedCase{kParamRatio, "1:0"},
                                           TRefusedCase{kParamRatio, "4 dB"}, TRefusedCase{kParamEffect, "maybe"},
                                           TRefusedCase{kParamSideChain, "Left"}, TRefusedCase{kParamLowKey, "H4"},
                                           TRefusedCase{kParamThreshold, "nan"}, TRefusedCase{kParamThreshold, "inf"},
                                           TRefusedCase{-1, "0"}, TRefusedCase{kNumParams, "0"}));

// Read, turned into the normalised value, and shown again as the host shows it.
struct TLandCase {
  int Index;
  const char* Text;
  const char* Shown;
};

class ParameterTextLands : public ::testing::TestWithParam<TLandCase> {};

// Round trip from text to display value, to normalised value and back to the shown text; 16 bytes
// is enough since shown texts stay within eight characters.
TEST_P(ParameterTextLands, OnTheValueItNames) {
  const TLandCase& c = GetParam();
  const auto display = ReadParameterText(c.Index, c.Text);
  ASSERT_TRUE(display.has_value());
  char shown[16];
  FormatParameterDisplay(c.Index, NormalisedFromDisplay(c.Index, *display), shown);
  EXPECT_STREQ(shown, c.Shown) << c.Text;
}

// Values outside a range land on its nearest end: "-100" dB shows "-80.0", "12 dB" shows "0.00",
// "1 us" shows "0.01", ratio "40" shows "10.0" and knee "0" shows "1.00"; values inside come back
// as written.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParameterTextLands,
    ::testing::Values(TLandCase{kParamThreshold, "-30 dB", "-30.0"}, TLandCase{kParamThreshold, "-100", "-80.0"},
                      TLandCase{kParamThreshold, "12 dB", "0.00"}, TLandCase{kParamAttack, "0.5 s", "500"},
                      TLandCase{kParamAttack, "1 us", "0.01"}, TLandCase{kParamHold, "250 ms", "0.25"},
                      TLandCase{kParamLowCut, "2k", "2000"}, TLandCase{kParamHighCut, "2000 Hz", "2.00"},
                      TLandCase{kParamRatio, "1:4", "4.00"}, TLandCase{kParamRatio, "40", "10.0"},
                      TLandCase{kParamKnee, "0", "1.00"}, TLandCase{kParamEffect, "Off", "OFF"},
                      TLandCase{kParamSideChain, "Ext", "1.00"}, TLandCase{kParamLowKey, "C4", "60.0"}));

}  // namespace
