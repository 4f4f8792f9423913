// The button: the three behaviours' state sequences and reports, the Active rectangle, pending
// releases, SetValue rounding, groups and the blink.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/ControlBench.h"
#include "editor/QVDIBButton.h"

namespace {

using synthetic::Coded;

// Four frames of W x H side by side; frame k coded with tag k + 1.
synthetic::TPictureRecipe ButtonStrip(int W, int H) {
  return {4 * W, H, [=](int x, int y) { return Coded(x / W + 1, x % W, y); }};
}

class ButtonFixture {
 public:
  explicit ButtonFixture(TButtonBehavior Behavior, int W = 20, int H = 10)
      : Bench(120, 60, {ButtonStrip(W, H)}), Button(Add(Behavior)) {}

  TQVDIBButton& Add(TButtonBehavior Behavior) {
    auto& button = Bench.Container.Add<TQVDIBButton>();
    button.SetBounds(4, 4, 1, 1);
    button.IndexMain.Assign(&Bench.Images, 1);
    button.ButtonBehavior = Behavior;
    button.ActiveLeft = 0;
    button.ActiveTop = 0;
    button.ActiveRight = button.Width();
    button.ActiveBottom = button.Height();
    button.OnChange = [this](TCustomDIBControl& sender) {
      auto& b = static_cast<TQVDIBButton&>(sender);
      Reports.push_back(b.GetActive() ? "on" : "off");
    };
    return button;
  }

  TControlBench Bench;
  TQVDIBButton& Button;
  std::vector<std::string> Reports;  // the activity the handler saw
};

struct TStep {
  char Event;  // 'p' left press, 'r' left release, 'R' right release, 'q' right press
  int State;
  std::vector<std::string> Reports;
};

struct TSequenceCase {
  const char* Name;
  TButtonBehavior Behavior;
  std::vector<TStep> Steps;
};

TEST(ButtonTest, BehavioursStepThroughTheirStatesAndReportWhenTheySay) {
  using B = TButtonBehavior;
  const TSequenceCase cases[] = {
      {"action", B::bbAction, {{'p', 1, {}}, {'r', 0, {"off"}}, {'p', 1, {"off"}}, {'r', 0, {"off", "off"}}}},
      {"hold", B::bbHold, {{'p', 1, {"on"}}, {'r', 2, {"on"}}, {'p', 3, {"on", "off"}}, {'r', 0, {"on", "off"}}}},
      {"radio", B::bbRadio, {{'p', 1, {"on"}}, {'r', 2, {"on"}}, {'p', 1, {"on", "on"}}, {'r', 2, {"on", "on"}}}},
      // A left press while the last release is still due changes nothing; any button's release
      // completes the step.
      {"pending action", B::bbAction, {{'p', 1, {}}, {'p', 1, {}}, {'R', 0, {"off"}}}},
      {"pending hold", B::bbHold, {{'p', 1, {"on"}}, {'p', 1, {"on"}}, {'R', 2, {"on"}}, {'q', 2, {"on"}}}},
  };
  for (const TSequenceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ButtonFixture f(c.Behavior);
    for (std::size_t i = 0; i < c.Steps.size(); ++i) {
      const TStep& step = c.Steps[i];
      switch (step.Event) {
        case 'p': f.Bench.Press(f.Button, 5, 5); break;
        case 'q': f.Bench.Press(f.Button, 5, 5, 0, TMouseButton::mbRight); break;
        case 'r': f.Bench.Release(f.Button, 5, 5); break;
        case 'R': f.Bench.Release(f.Button, 5, 5, 0, TMouseButton::mbRight); break;
      }
      EXPECT_EQ(f.Button.State(), step.State) << "step " << i;
      EXPECT_EQ(f.Reports, step.Reports) << "step " << i;
      EXPECT_EQ(f.Bench.Painted(f.Button, 3, 2), Coded(step.State + 1, 3, 2)) << "step " << i;
    }
  }
}

TEST(ButtonTest, OnlyTheActiveRectangleTakesPresses) {
  ButtonFixture f(TButtonBehavior::bbHold);
  f.Button.ActiveLeft = 9;
  f.Button.ActiveTop = 2;
  f.Button.ActiveRight = 15;
  f.Button.ActiveBottom = 6;
  f.Bench.Press(f.Button, 8, 4);
  f.Bench.Release(f.Button, 8, 4);
  f.Bench.Press(f.Button, 10, 7);
  f.Bench.Release(f.Button, 10, 7);
  EXPECT_EQ(f.Button.State(), 0);
  EXPECT_TRUE(f.Reports.empty());
  f.Bench.Press(f.Button, 15, 6);  // both ends inclusive
  EXPECT_EQ(f.Button.State(), 1);
  // An Active rectangle reaching past the control acts as its intersection with the control.
  ButtonFixture wide(TButtonBehavior::bbHold, 19, 18);
  wide.Button.ActiveLeft = 4;
  wide.Button.ActiveTop = 4;
  wide.Button.ActiveRight = 54;
  wide.Button.ActiveBottom = 20;
  wide.Bench.Press(wide.Button, 18, 17);
  EXPECT_EQ(wide.Reports, (std::vector<std::string>{"on"}));
  wide.Bench.Release(wide.Button, 18, 17);
  wide.Bench.Press(wide.Button, 25, 10);  // beyond the control: another place of the form
  EXPECT_EQ(wide.Button.State(), 2);
}

TEST(ButtonTest, AnActionButtonReleasedAnywhereReturnsAndReports) {
  ButtonFixture f(TButtonBehavior::bbAction);
  f.Bench.Press(f.Button, 5, 5);
  f.Bench.Move(f.Button, 90, 40);
  f.Bench.Release(f.Button, 90, 40);  // outside the control and the rectangle
  EXPECT_EQ(f.Button.State(), 0);
  EXPECT_EQ(f.Reports, (std::vector<std::string>{"off"}));
}

TEST(ButtonTest, SetValueRoundsHalfToEvenAndNeverReports) {
  struct TCase {
    TButtonBehavior Behavior;
    float Value;
    int State;
  };
  using B = TButtonBehavior;
  const TCase cases[] = {
      {B::bbHold, 0.5f, 1},    {B::bbHold, 0.25f, 0},  {B::bbHold, 0.75f, 2},         {B::bbHold, 1.0f, 2},
      {B::bbHold, 7.0f, 2},    {B::bbHold, -1.0f, 0},  {B::bbHold, std::nanf(""), 0}, {B::bbAction, 0.5f, 0},
      {B::bbAction, 0.75f, 1}, {B::bbAction, 3.0f, 1},
  };
  for (const TCase& c : cases) {
    ButtonFixture f(c.Behavior);
    f.Button.SetValue(c.Value);
    EXPECT_EQ(f.Button.State(), c.State) << c.Value;
    EXPECT_EQ(f.Button.GetValue(), c.State == 1 || c.State == 2 ? 1.0f : 0.0f) << c.Value;
    EXPECT_TRUE(f.Reports.empty());
  }
  ButtonFixture radio(TButtonBehavior::bbRadio);
  radio.Button.SetActive(true);
  radio.Button.SetValue(0.0f);
  EXPECT_EQ(radio.Button.State(), 2);
}

TEST(ButtonTest, RadioButtonsOfOneGroupClearEachOther) {
  ButtonFixture f(TButtonBehavior::bbRadio);
  TQVDIBButton& second = f.Add(TButtonBehavior::bbRadio);
  TQVDIBButton& ungrouped = f.Add(TButtonBehavior::bbRadio);
  second.SetBounds(40, 4, 20, 10);
  ungrouped.SetBounds(70, 4, 20, 10);
  f.Button.SetGroup(3);
  second.SetGroup(3);
  f.Bench.Press(f.Button, 5, 5);
  f.Bench.Release(f.Button, 5, 5);
  ungrouped.SetActive(true);
  f.Bench.Press(second, 5, 5);
  EXPECT_EQ(f.Button.State(), 0);
  EXPECT_EQ(second.State(), 1);
  EXPECT_EQ(ungrouped.State(), 2);                               // group 0 is no group
  EXPECT_EQ(f.Reports, (std::vector<std::string>{"on", "on"}));  // the cleared one reports nothing
  EXPECT_EQ(f.Bench.Painted(f.Button, 1, 1), Coded(1, 1, 1));
  try {
    f.Button.SetGroup(-1);
    ADD_FAILURE() << "no exception";
  } catch (const EDIBButtonError& error) {
    EXPECT_STREQ(error.what(), "Invalid group.");
  }
  EXPECT_EQ(f.Button.Group(), 3);
}

TEST(ButtonTest, AnActiveBlinkingButtonAlternatesFramesEvery250ms) {
  ButtonFixture f(TButtonBehavior::bbHold);
  f.Button.Blink = true;
  f.Button.SetActive(true);  // by program: no timer
  f.Bench.Form.AdvanceTime(1000);
  EXPECT_FALSE(f.Button.BlinkTimerEnabled());
  EXPECT_EQ(f.Bench.Painted(f.Button, 0, 0), Coded(3, 0, 0));
  f.Button.SetActive(false);
  f.Bench.Press(f.Button, 5, 5);  // state 1: the timer starts
  EXPECT_TRUE(f.Button.BlinkTimerEnabled());
  f.Bench.Form.AdvanceTime(249);
  EXPECT_EQ(f.Bench.Painted(f.Button, 0, 0), Coded(2, 0, 0));
  f.Bench.Form.AdvanceTime(1);
  EXPECT_EQ(f.Bench.Painted(f.Button, 0, 0), Coded(4, 0, 0));  // state 1 blinks with frame 3
  f.Bench.Release(f.Button, 5, 5);
  EXPECT_EQ(f.Bench.Painted(f.Button, 0, 0), Coded(1, 0, 0));  // state 2 blinks with frame 0
  f.Bench.Form.AdvanceTime(250);
  EXPECT_EQ(f.Bench.Painted(f.Button, 0, 0), Coded(3, 0, 0));
  // Switched off, the timer keeps running; the off frame does not change with the phase.
  f.Bench.Press(f.Button, 5, 5);
  f.Bench.Release(f.Button, 5, 5);
  EXPECT_TRUE(f.Button.BlinkTimerEnabled());
  for (int i = 0; i < 2; ++i) {
    f.Bench.Form.AdvanceTime(250);
    EXPECT_EQ(f.Bench.Painted(f.Button, 0, 0), Coded(1, 0, 0));
  }
  // A button that does not blink stops the timer when it is turned on.
  f.Button.Blink = false;
  f.Bench.Press(f.Button, 5, 5);
  EXPECT_FALSE(f.Button.BlinkTimerEnabled());
}

TEST(ButtonTest, EffectLayerIsDrawnUnderTheMainStripWithItsOpacity) {
  TControlBench bench(120, 60, {ButtonStrip(20, 10), {80, 10, [](int, int) { return 0x80000080u; }}});
  auto& button = bench.Container.Add<TQVDIBButton>();
  button.SetBounds(4, 4, 20, 10);
  button.EffectLayer.Assign(&bench.Images, 2);
  button.SetEffectOpacity(255);
  EXPECT_EQ(bench.Painted(button, 3, 3), BlendPixel(bench.Background(button, 3, 3), 0x80000080u, 255));
  button.IndexMain.Assign(&bench.Images, 1);
  EXPECT_EQ(button.Width(), 20);
  EXPECT_EQ(bench.Painted(button, 3, 3), Coded(1, 3, 3));
}

}  // namespace
