// The parameter table holds together: each description is consistent in itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "model/Parameters.h"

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

}  // namespace
