// The parameter and variant tables hold together: each description is consistent in itself, and
// what the LV2 layout derives from them (control ports, whole-number ports) agrees with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "model/ParameterTable.h"
#include "model/Parameters.h"
#include "model/Variants.h"
#include "formats/lv2/Lv2Layout.h"

namespace {

bool IsLv2Symbol(std::string_view Symbol) {
  if (Symbol.empty() || (Symbol.front() >= '0' && Symbol.front() <= '9')) return false;
  for (const char c : Symbol) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

bool IsWhole(float Value) { return std::isfinite(Value) && std::nearbyint(Value) == Value; }

bool SameMapping(const Mapping& A, const Mapping& B) {
  return A.Min == B.Min && A.Max == B.Max && A.Curve == B.Curve;
}

TEST(ParameterDescriptions, SymbolsAreUniqueValidLv2SymbolsAndNamesAreUnique) {
  std::set<std::string_view> symbols;
  std::set<std::string_view> names;
  for (const ParameterDescription& p : kParameters) {
    EXPECT_TRUE(IsLv2Symbol(p.Symbol)) << "\"" << p.Symbol << "\"";
    EXPECT_TRUE(symbols.insert(p.Symbol).second) << p.Symbol;
    EXPECT_TRUE(names.insert(p.Name).second) << p.Name;
  }
}

TEST(ParameterDescriptions, EachMappingSpansARangeItsCurveCanMap) {
  for (const ParameterDescription& p : kParameters) {
    SCOPED_TRACE(p.Name);
    for (const Mapping& m : {p.Display, p.Processing}) {
      EXPECT_LT(m.Min, m.Max);
      // The exponential curves work in logarithms: both ends on the positive side.
      if (m.Curve == kCurveExponential || m.Curve == kCurveReverseExponential) {
        EXPECT_GT(m.Min, 0.0f);
      }
    }
    EXPECT_GE(p.Default, 0.0f);
    EXPECT_LE(p.Default, 1.0f);
  }
}

TEST(ParameterDescriptions, KindAgreesWithTheMappingsAndTheItems) {
  for (const ParameterDescription& p : kParameters) {
    SCOPED_TRACE(p.Name);
    const bool switchCurve = p.Display.Curve == kCurveSwitch || p.Processing.Curve == kCurveSwitch;
    switch (p.Kind) {
      case ParameterKind::Switch:
        // Off and on are the ends of 0..1 on both sides; the default is one of them.
        EXPECT_TRUE(SameMapping(p.Display, {0.0f, 1.0f, kCurveSwitch}));
        EXPECT_TRUE(SameMapping(p.Processing, {0.0f, 1.0f, kCurveSwitch}));
        EXPECT_TRUE(p.Default == 0.0f || p.Default == 1.0f) << p.Default;
        EXPECT_TRUE(p.Items.empty());
        break;
      case ParameterKind::Integer:
      case ParameterKind::List:
        // Whole numbers, shown as the processing takes them, so that a port or a list item
        // means exactly the number the plug-in uses.
        EXPECT_EQ(p.Processing.Curve, kCurveLinear);
        EXPECT_TRUE(SameMapping(p.Display, p.Processing));
        EXPECT_TRUE(IsWhole(p.Processing.Min) && IsWhole(p.Processing.Max));
        if (p.Kind == ParameterKind::List) {
          EXPECT_EQ(static_cast<float>(p.Items.size()), p.Processing.Max - p.Processing.Min + 1.0f);
          std::set<std::string> items;
          for (const char* item : p.Items) {
            EXPECT_GT(std::strlen(item), 0u);
            EXPECT_TRUE(items.insert(item).second) << item;
          }
        } else {
          EXPECT_TRUE(p.Items.empty());
        }
        break;
      case ParameterKind::Continuous:
        EXPECT_FALSE(switchCurve);
        EXPECT_TRUE(p.Items.empty());
        break;
    }
  }
}

TEST(Lv2Ports, EveryShownParameterHasOneControlPortInIndexOrderAndNoReservedOneHas) {
  int previous = -1;
  for (const int parameter : lv2_layout::kControlParameters) {
    EXPECT_GT(parameter, previous);
    previous = parameter;
  }
  for (int i = 0; i < kNumParams; ++i) {
    SCOPED_TRACE(ParameterNames[i]);
    const int control = lv2_layout::ControlOf(i);
    if (DescriptionOf(i).Reserved) {
      EXPECT_EQ(control, -1);
    } else {
      ASSERT_GE(control, 0);
      EXPECT_EQ(lv2_layout::kControlParameters[static_cast<std::size_t>(control)], i);
    }
  }
  EXPECT_EQ(lv2_layout::ControlOf(-1), -1);
  EXPECT_EQ(lv2_layout::ControlOf(kNumParams), -1);
}

TEST(Lv2Ports, WholeNumberPortsAreTheIntegersAndListsAndShowTheirItemsValues) {
  for (int i = 0; i < kNumParams; ++i) {
    const ParameterDescription& p = DescriptionOf(i);
    SCOPED_TRACE(p.Name);
    const bool whole = !p.Reserved && (p.Kind == ParameterKind::Integer || p.Kind == ParameterKind::List);
    EXPECT_EQ(lv2_layout::IsWholeNumberPort(i), whole);
    if (!whole) continue;
    // Across the whole normalised range the port shows only whole numbers of the range, and each
    // list item is reached.
    std::set<float> shown;
    for (int step = 0; step <= 1000; ++step) {
      const float value = lv2_layout::DisplayOf(i, static_cast<float>(step) / 1000.0f);
      EXPECT_TRUE(IsWhole(value)) << value;
      EXPECT_GE(value, p.Display.Min);
      EXPECT_LE(value, p.Display.Max);
      shown.insert(value);
    }
    if (p.Kind == ParameterKind::List) {
      EXPECT_EQ(shown.size(), p.Items.size());
    }
  }
  EXPECT_FALSE(lv2_layout::IsWholeNumberPort(-1));
  EXPECT_FALSE(lv2_layout::IsWholeNumberPort(kNumParams));
}

TEST(VariantTable, FourCharIsBigEndianWithUnsignedCharacters) {
  const struct {
    char A, B, C, D;
    std::uint32_t Expected;
  } cases[] = {{'V', 's', 't', 'P', 0x56737450u},
               {'\x01', '\x02', '\x03', '\x04', 0x01020304u},
               {'\xFF', '\x00', '\x00', '\x80', 0xFF000080u}};
  for (const auto& c : cases) EXPECT_EQ(FourChar(c.A, c.B, c.C, c.D), c.Expected) << std::hex << c.Expected;
}

TEST(VariantTable, RowsAreDistinctWhereHostsTellThemApart) {
  std::set<std::uint32_t> ids;
  std::set<std::string> texts;
  for (const VariantDescription& v : kVariantTable) {
    SCOPED_TRACE(v.EffectName);
    EXPECT_TRUE(ids.insert(v.UniqueId).second);
    // Names, titles, URIs and file names: no two rows share any of them.
    for (const char* text : {v.EffectName, v.AboutTitle, v.Lv2Uri, v.Lv2UiUri, v.Lv2Binary, v.Lv2Turtle})
      EXPECT_TRUE(texts.insert(text).second) << text;
  }
}

TEST(VariantTable, ChannelLayoutsAreOnesTheProcessingHandles) {
  for (const VariantDescription& v : kVariantTable) {
    SCOPED_TRACE(v.EffectName);
    const ChannelLayout& c = v.Channels;
    EXPECT_TRUE(c.MainInputs == 1 || c.MainInputs == 2) << c.MainInputs;
    // A side-chain has the main input's channels; one output and one meter per main channel.
    EXPECT_TRUE(c.SideInputs == 0 || c.SideInputs == c.MainInputs) << c.SideInputs;
    EXPECT_EQ(c.Outputs, c.MainInputs);
    EXPECT_EQ(c.Meters, c.Outputs);
  }
}

// The build makes one deliverable per row, named as the row's files are: ZUL5_Stereo_SC builds
// ZUL5_Stereo_SC_lv2.so and zul5_stereo_sc.ttl.
TEST(VariantTable, TheBuildMakesEveryRowAndNothingElse) {
  std::set<std::string> built;
  std::string list = ZUL5_BUILT_PLUGINS;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    built.insert(list.substr(start, end - start));
    start = end + 1;
  }
  std::set<std::string> described;
  for (const VariantDescription& v : kVariantTable) {
    const std::string binary = v.Lv2Binary;
    ASSERT_TRUE(binary.size() > 7 && binary.ends_with("_lv2.so")) << binary;
    const std::string target = binary.substr(0, binary.size() - 7);
    std::string turtle = target + ".ttl";
    for (char& c : turtle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(turtle, v.Lv2Turtle);
    described.insert(target);
  }
  EXPECT_EQ(built, described);
}

}  // namespace
