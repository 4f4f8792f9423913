// The knob: coarse and fine drags, re-anchoring, clamping, OnChange against the last reported
// position, the Cut margins and the frame each position shows.
#include <gtest/gtest.h>

#include <vector>

#include "editor/ControlBench.h"
#include "editor/QVDIBKnob.h"

namespace {

using synthetic::Coded;

// A strip of Frames frames of Size x Size, frame k coded with tag k + 1 and the position within it.
synthetic::TPictureRecipe KnobStrip(int Frames, int Size, bool Vertical = false) {
  if (Vertical) return {Size, Size * Frames, [=](int x, int y) { return Coded(y / Size + 1, x, y % Size); }};
  return {Size * Frames, Size, [=](int x, int y) { return Coded(x / Size + 1, x % Size, y); }};
}

struct TKnobSetup {
  int Max, Coarse, CoarseQuant, Fine, Frames, Size, Cut;
};
constexpr TKnobSetup kThreshold{800, 200, 160, 2000, 101, 84, 18};
constexpr TKnobSetup kSideChainSource{2, 100, 2, 100, 3, 68, 14};

class KnobFixture {
 public:
  explicit KnobFixture(const TKnobSetup& Setup)
      : Bench(200, 100, {KnobStrip(Setup.Frames, Setup.Size)}), Knob(Bench.Container.Add<TQVDIBKnob>()) {
    Knob.SetBounds(10, 5, 1, 1);
    Knob.SetMax(Setup.Max);
    Knob.SetCoarse(Setup.Coarse);
    Knob.CoarseQuant = Setup.CoarseQuant;
    Knob.SetFine(Setup.Fine);
    Knob.SetFrames(Setup.Frames);
    Knob.CutLeft = Knob.CutTop = Knob.CutRight = Knob.CutBottom = Setup.Cut;
    Knob.IndexMain.Assign(&Bench.Images, 1);
    Knob.OnChange = [this](TCustomDIBControl& sender) {
      EXPECT_EQ(&sender, &Knob);
      Reported.push_back(Knob.Position());
    };
  }

  TControlBench Bench;
  TQVDIBKnob& Knob;
  std::vector<int> Reported;
};

// Drags from the middle of the knob: each step moves the pointer DY pixels above the press.
struct TDragStep {
  int DY;
  TShiftState Shift;
  int Position;
};
struct TDragCase {
  const char* Name;
  TKnobSetup Setup;
  int Anchor;
  std::vector<TDragStep> Steps;
};

TEST(KnobTest, DragsMoveAndQuantiseAsWorkedOut) {
  const TDragCase cases[] = {
      {"coarse 1 px", kThreshold, 400, {{1, 0, 405}}},
      {"coarse 10 px", kThreshold, 400, {{10, 0, 440}}},
      {"coarse 11 px", kThreshold, 400, {{11, 0, 445}}},
      {"coarse down", kThreshold, 400, {{-1, 0, 395}, {-3, 0, 390}}},
      // Shift from the start: the first move re-anchors, 10 px above that give 404.
      {"fine", kThreshold, 400, {{0, ssShift, 400}, {10, ssShift, 404}, {11, ssShift, 404}, {12, ssShift, 405}}},
      // Shift released: the coarse drag re-anchors at 404 and snaps to its step grid (80.8 -> 81).
      {"fine then coarse", kThreshold, 400, {{5, ssShift, 400}, {15, ssShift, 404}, {15, 0, 405}, {16, 0, 410}}},
      // Past the bound and back: the pointer must return the whole way before the value leaves 800.
      {"clamped", kThreshold, 700, {{100, 0, 800}, {50, 0, 800}, {25, 0, 800}, {24, 0, 795}}},
      {"selector from 1", kSideChainSource, 1, {{24, 0, 1}, {25, 0, 2}}},
      {"selector from 0", kSideChainSource, 0, {{25, 0, 0}, {26, 0, 1}, {75, 0, 2}}},
      {"selector down", kSideChainSource, 2, {{-25, 0, 2}, {-26, 0, 1}, {-76, 0, 0}}},
  };
  for (const TDragCase& c : cases) {
    SCOPED_TRACE(c.Name);
    KnobFixture f(c.Setup);
    f.Knob.SetPosition(c.Anchor);
    const int middle = f.Knob.Width() / 2;
    f.Bench.Press(f.Knob, middle, middle, c.Steps.front().Shift);
    for (const TDragStep& step : c.Steps) {
      f.Bench.Move(f.Knob, middle, middle - step.DY, step.Shift);
      EXPECT_EQ(f.Knob.Position(), step.Position) << "at " << step.DY << " px";
    }
    f.Bench.Release(f.Knob, middle, middle);
    EXPECT_FALSE(f.Knob.Dragging());
  }
}

TEST(KnobTest, OnChangeReportsPositionsThatDifferFromTheLastOneSetOrReported) {
  KnobFixture f(kThreshold);
  f.Knob.SetPosition(400);
  f.Bench.Press(f.Knob, 42, 42);
  f.Bench.Move(f.Knob, 42, 41);
  f.Bench.Move(f.Knob, 50, 41);  // sideways only: no change, no report
  f.Bench.Release(f.Knob, 50, 41);
  EXPECT_EQ(f.Reported, (std::vector<int>{405}));
  // Moved back from outside (a reset, the host), then dragged onto the last reported position:
  // reported, or the knob would show 405 while the plug-in holds 400.
  f.Knob.SetPosition(400);
  f.Bench.Press(f.Knob, 42, 42);
  f.Bench.Move(f.Knob, 42, 41);
  f.Bench.Release(f.Knob, 42, 41);
  EXPECT_EQ(f.Reported, (std::vector<int>{405, 405}));
  // A first move that keeps the position set from outside reports nothing.
  f.Knob.SetPosition(440);
  f.Bench.Press(f.Knob, 42, 42);
  f.Bench.Move(f.Knob, 42, 42);
  EXPECT_EQ(f.Reported, (std::vector<int>{405, 405}));
}

TEST(KnobTest, OnlyPressesInsideTheCutMarginsStartADrag) {
  struct TCase {
    int X, Y;
    bool Drags;
  };
  const TCase cases[] = {{18, 18, true}, {66, 66, true}, {17, 40, false}, {40, 67, false}, {67, 18, false}};
  for (const TCase& c : cases) {
    KnobFixture f(kThreshold);
    int mouseUps = 0;
    f.Knob.OnMouseUp = [&](TCustomDIBControl&, TMouseButton, TShiftState, int, int) { ++mouseUps; };
    f.Knob.SetPosition(400);
    f.Bench.Press(f.Knob, c.X, c.Y);
    EXPECT_EQ(f.Knob.Dragging(), c.Drags) << c.X << "," << c.Y;
    f.Bench.Move(f.Knob, c.X, c.Y - 10);
    EXPECT_EQ(f.Knob.Position(), c.Drags ? 440 : 400);
    f.Bench.Release(f.Knob, c.X, c.Y - 10);
    EXPECT_EQ(mouseUps, 1);
  }
  KnobFixture f(kThreshold);
  f.Bench.Press(f.Knob, 42, 42, 0, TMouseButton::mbRight);
  EXPECT_FALSE(f.Knob.Dragging());
}

TEST(KnobTest, ShowsTheFrameOfItsPositionRoundedToEven) {
  struct TCase {
    int Position, Frame;
  };
  const TCase cases[] = {{0, 0}, {4, 0}, {12, 2}, {20, 2}, {28, 4}, {404, 50}, {800, 100}};
  KnobFixture f(kThreshold);
  ASSERT_EQ(f.Knob.Width(), 84);
  ASSERT_EQ(f.Knob.Height(), 84);
  for (const TCase& c : cases) {
    f.Knob.SetPosition(c.Position);
    EXPECT_EQ(f.Knob.FrameIndex(), c.Frame) << c.Position;
    EXPECT_EQ(f.Bench.Painted(f.Knob, 0, 0), Coded(c.Frame + 1, 0, 0)) << c.Position;
    EXPECT_EQ(f.Bench.Painted(f.Knob, 83, 50), Coded(c.Frame + 1, 83, 50)) << c.Position;
  }
}

TEST(KnobTest, VerticalStripsAndTransparentFramesShowTheBackground) {
  TControlBench bench(200, 100, {KnobStrip(3, 20, true)});
  auto& knob = bench.Container.Add<TQVDIBKnob>();
  knob.SetBounds(5, 5, 1, 1);
  knob.SetMax(2);
  knob.SetFrameStack(TFrameStack::fsVertical);
  knob.SetFrames(3);
  knob.IndexMain.Assign(&bench.Images, 1);
  EXPECT_EQ(knob.Width(), 20);
  EXPECT_EQ(knob.Height(), 20);
  knob.SetPosition(2);
  EXPECT_EQ(bench.Painted(knob, 7, 9), Coded(3, 7, 9));
  knob.IndexMain.SetIndex(7);  // no picture: the background shows
  EXPECT_EQ(bench.Painted(knob, 7, 9), bench.Background(knob, 7, 9));
}

TEST(KnobTest, ChangesWithinOneFrameRepaintNothing) {
  KnobFixture f(kThreshold);
  f.Knob.SetPosition(400);
  f.Bench.Form.Repaint();
  f.Knob.SetPosition(403);  // still frame 50
  EXPECT_TRUE(f.Bench.Form.Dirty().Empty());
  f.Knob.SetPosition(405);  // frame 51 (50.625)
  EXPECT_EQ(f.Bench.Form.Dirty().Rects(), (std::vector<TRect>{f.Knob.BoundsRect()}));
}

TEST(KnobTest, BoundsPullThePositionIn) {
  KnobFixture f(kThreshold);
  f.Knob.SetPosition(600);
  f.Knob.SetMax(500);
  EXPECT_EQ(f.Knob.Position(), 500);
  f.Knob.SetMax(0);
  EXPECT_EQ(f.Knob.Max(), 1);
  EXPECT_EQ(f.Knob.Position(), 0);
  f.Knob.SetPosition(-5);
  EXPECT_EQ(f.Knob.Position(), 0);
  f.Knob.SetCoarse(0);
  f.Knob.SetFine(-3);
  f.Knob.SetFrames(0);
  EXPECT_EQ(f.Knob.Coarse(), 1);
  EXPECT_EQ(f.Knob.Fine(), 1);
  EXPECT_EQ(f.Knob.Frames(), 1);
}

}  // namespace
