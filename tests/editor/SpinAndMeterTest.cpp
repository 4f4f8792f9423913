// The spin controls (arrows, drags, texts, text placement) and the LED meter (lit rectangle,
// clamping, painted rows).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/ControlBench.h"
#include "editor/ImageLEDMeter.h"
#include "editor/QVDIBSpinNote.h"
#include "editor/QVMidiChSelector.h"

namespace {

using synthetic::Coded;

// The panel's key selector: 45 x 19 background (picture 1), 42 x 19 arrows (picture 2).
class NoteSpinFixture {
 public:
  // The arrow picture is three 14-pixel frames side by side. Each pixel is coded with tag 2 plus
  // its frame number and its x inside the frame, so a painted arrow pixel shows which frame, and
  // so which arrow state 0, 1 or 2, is on screen.
  NoteSpinFixture()
      : Bench(100, 40,
              {{45, 19, [](int x, int y) { return Coded(1, x, y); }},
               {42, 19, [](int x, int y) { return Coded(2 + x / 14, x % 14, y); }}}),
        Font(synthetic::MakeBlockFont(3, 10)),
        Spin(Bench.Container.Add<TQVDIBSpinNote>()) {
    Spin.SetBounds(10, 10, 45, 19);
    Spin.IndexMain.Assign(&Bench.Images, 1);
    Spin.Arrows.Assign(&Bench.Images, 2);
    Spin.SetAlignment(TAlignment::taCenter);
    // Two pixels of vertical drag make one position, so the drag tests get half steps from odd
    // travels, e.g. 3 px is 1.5 positions.
    Spin.SetVerticalPixelsPerPosition(2);
    Spin.TextOffsetX = 3;
    Spin.TextOffsetY = -1;
    Spin.Font = &Font;
    // Painted text pixels read back as this colour with full alpha, 0xFFFFFFE1.
    Spin.FontColor = 0xFFFFE1;
    // Records the position at each change report, so the tests check both how many reports came
    // and what they carried.
    Spin.OnChange = [this](TCustomDIBControl&) { Reported.push_back(Spin.Position()); };
  }

  // Declared before Spin, so the bench and its container exist when Spin is initialised from them.
  TControlBench Bench;
  TDIBFont Font;
  TQVDIBSpinNote& Spin;
  std::vector<int> Reported;
};

// The arrows are the rightmost 14 columns, x 31..44. Rows 0..8 step up and rows 9..18 step down. A
// press at x 30 lands in the text area and neither moves nor reports. At 127 or 0 the clamped
// press still reports the unchanged position once.
TEST(SpinTest, ArrowsStepOncePerPressAndSplitAtHalfTheHeight) {
  struct TCase {
    int X, Y, Start, Position, ArrowState;
  };
  const TCase cases[] = {
      {31, 0, 60, 61, 1},   {40, 8, 60, 61, 1}, {44, 9, 60, 59, 2},
      {31, 18, 60, 59, 2},  {30, 0, 60, 60, 0},  // the text area ends just left of the arrows
      {35, 3, 127, 127, 1},                      // at the maximum: unchanged, still reported
      {35, 12, 0, 0, 2},
  };
  for (const TCase& c : cases) {
    NoteSpinFixture f;
    // 14 is the 42-pixel arrow picture divided into its three frames.
    ASSERT_EQ(f.Spin.ArrowWidth(), 14);
    f.Spin.SetPosition(c.Start);
    f.Bench.Press(f.Spin, c.X, c.Y);
    EXPECT_EQ(f.Spin.Position(), c.Position) << c.X << "," << c.Y;
    EXPECT_EQ(f.Spin.ArrowState(), c.ArrowState);
    EXPECT_EQ(f.Reported, c.ArrowState == 0 ? std::vector<int>{} : std::vector<int>{c.Position});
    // The pressed arrow frame shows while the button is held.
    EXPECT_EQ(f.Bench.Painted(f.Spin, 31, 2), Coded(2 + c.ArrowState, 0, 2));
    f.Bench.Release(f.Spin, c.X, c.Y);
    EXPECT_EQ(f.Spin.ArrowState(), 0);
    EXPECT_EQ(f.Bench.Painted(f.Spin, 31, 2), Coded(2, 0, 2));
  }
}

// Each drag presses at (10, 10) in the text area and moves up. The position is the anchor plus
// travel / 2, rounded half to even. For anchor 60, 1 px gives 60.5, which rounds to 60, and 3 px
// gives 61.5, which rounds to 62. Downward, -1 px gives 59.5 -> 60 and -3 px gives 58.5 -> 58,
// while -200 px is -40 positions, clamped to 0.
TEST(SpinTest, DragsStepPerPixelsAndRoundHalfStepsToEven) {
  struct TCase {
    int Anchor;
    std::vector<int> Travel;  // pixels above the press
    std::vector<int> Positions;
  };
  const TCase cases[] = {
      {60, {1, 2, 3, 4}, {60, 61, 62, 62}},
      {61, {1, 2, 3, 5}, {62, 62, 62, 64}},  // 62.5 -> 62, 63.5 -> 64
      {60, {-1, -3, -200}, {60, 58, 0}},
  };
  for (const TCase& c : cases) {
    NoteSpinFixture f;
    f.Spin.SetPosition(c.Anchor);
    f.Bench.Press(f.Spin, 10, 10);
    for (std::size_t i = 0; i < c.Travel.size(); ++i) {
      f.Bench.Move(f.Spin, 10, 10 - c.Travel[i]);
      EXPECT_EQ(f.Spin.Position(), c.Positions[i]) << c.Anchor << " +" << c.Travel[i];
    }
    f.Bench.Release(f.Spin, 10, 10);
  }
}

TEST(SpinTest, ADragReportsPositionsThatDifferFromTheLastOneSetOrReported) {
  NoteSpinFixture f;
  f.Spin.SetPosition(60);
  f.Bench.Press(f.Spin, 10, 10);
  // 4 px up at 2 px per position gives 60 + 2 = 62, the only report of this drag.
  f.Bench.Move(f.Spin, 10, 6);
  f.Bench.Release(f.Spin, 10, 6);
  EXPECT_EQ(f.Reported, (std::vector<int>{62}));
  f.Spin.SetPosition(70);  // from outside
  f.Bench.Press(f.Spin, 10, 10);
  f.Bench.Move(f.Spin, 10, 26);  // 16 px down: 62 again, which differs from what the spin was set to
  EXPECT_EQ(f.Spin.Position(), 62);
  EXPECT_EQ(f.Reported, (std::vector<int>{62, 62}));
  f.Bench.Release(f.Spin, 10, 26);
  // Setting 62 makes it the last value set, so the press and zero move that follow report nothing.
  f.Spin.SetPosition(62);
  f.Bench.Press(f.Spin, 10, 10);
  f.Bench.Move(f.Spin, 10, 10);  // no move from the position set: nothing
  EXPECT_EQ(f.Reported, (std::vector<int>{62, 62}));
}

// Notes count up from 0 = C-1 using sharps, with octave = position div 12 - 1, so 60 -> C4 and 16
// -> E0. Out-of-range positions clamp to 0..127. The channel selector shows All at 0 and clamps
// anything above its maximum of 16.
TEST(SpinTest, NoteAndChannelTexts) {
  struct TCase {
    int Position;
    const char* Note;
    const char* Channel;
  };
  const TCase cases[] = {{-4, "C-1", "All"}, {0, "C-1", "All"}, {1, "C#-1", "1"},  {16, "E0", "16"}, {17, "F0", "16"},
                         {60, "C4", "16"},   {61, "C#4", "16"}, {127, "G9", "16"}, {500, "G9", "16"}};
  for (const TCase& c : cases) {
    NoteSpinFixture f;
    auto& channel = f.Bench.Container.Add<TQVMidiChSelector>();
    f.Spin.SetPosition(c.Position);
    channel.SetPosition(c.Position);
    EXPECT_EQ(f.Spin.Text(), c.Note) << c.Position;
    EXPECT_EQ(channel.Text(), c.Channel) << c.Position;
  }
  // Default-constructed controls outside a bench start at their lowest texts.
  TQVDIBSpinNote fresh;
  TQVMidiChSelector freshChannel;
  EXPECT_EQ(fresh.Text(), "C-1");
  EXPECT_EQ(freshChannel.Text(), "All");
  EXPECT_EQ(freshChannel.Max(), 16);
}

TEST(SpinTest, TextIsCentredInTheAreaLeftOfTheArrows) {
  NoteSpinFixture f;
  f.Spin.SetPosition(60);  // "C4": two block glyphs of 3 px, advance 4 -> 8 px wide
  // Centred in 31 px and moved 3 right; (19 - 10 - 1) div 2 - 1 = 3 from the top.
  EXPECT_EQ(f.Spin.TextX(), (31 - 8) / 2 + 3);
  EXPECT_EQ(f.Spin.TextY(), 3);
  const int x = f.Spin.TextX();
  // TextX is 14 here. x and x + 6 lie inside the first and second 3-px glyphs, the second spanning
  // x + 4..x + 6. Rows 3..12 are the 10-px glyph height. The column before the text and the row
  // after it show the background.
  EXPECT_EQ(f.Bench.Painted(f.Spin, x, 3), 0xFFFFFFE1u);
  EXPECT_EQ(f.Bench.Painted(f.Spin, x + 6, 12), 0xFFFFFFE1u);
  EXPECT_EQ(f.Bench.Painted(f.Spin, x - 1, 3), Coded(1, x - 1, 3));
  EXPECT_EQ(f.Bench.Painted(f.Spin, x, 13), Coded(1, x, 13));
  // Left and right alignment.
  f.Spin.SetAlignment(TAlignment::taLeftJustify);
  // 6 equals the 3-px offset plus 3. Right alignment gives 31 - 8 - 3 + 3 = 23.
  EXPECT_EQ(f.Spin.TextX(), 6);
  f.Spin.SetAlignment(TAlignment::taRightJustify);
  EXPECT_EQ(f.Spin.TextX(), 45 - 14 - 8 - 3 + 3);
  // Text running into the arrows is clipped at their edge.
  f.Spin.TextOffsetX = 20;
  f.Spin.Invalidate();
  EXPECT_EQ(f.Bench.Painted(f.Spin, 31, 5), Coded(2, 0, 5));
}

class MeterFixture {
 public:
  MeterFixture()
      : Bench(40, 100, {{10, 70, [](int x, int y) { return Coded(1, x, y); }}}),
        Meter(Bench.Container.Add<TImageLEDMeter>()) {
    // Same size as the 10 x 70 picture, placed at form position (5, 10), which the dirty rectangle
    // check relies on.
    Meter.SetBounds(5, 10, 10, 70);
    Meter.IndexMain.Assign(&Bench.Images, 1);
  }
  TControlBench Bench;
  TImageLEDMeter& Meter;
};

// The lit part is Position times the bar length, rounded half to even, measured from the edge the
// direction starts at. Up lights from the bottom, Down from the top, Left from the right edge and
// Right from the left edge. Values above 1 light the whole bar, while negatives and NaN light
// none, and Position afterwards stays within 0..1.
TEST(MeterTest, LightsTheRoundedPartFromItsEdge) {
  struct TCase {
    TMeterDirection Direction;
    float Position;
    TRect Lit;
  };
  using D = TMeterDirection;
  const TCase cases[] = {
      {D::mdUp, 0.5f, {0, 35, 10, 70}},   {D::mdUp, 0.25f, {0, 52, 10, 70}},  // Round(17.5) = 18 rows
      {D::mdUp, 0.0f, {0, 70, 10, 70}},   {D::mdUp, 1.0f, {0, 0, 10, 70}},           {D::mdUp, 2.0f, {0, 0, 10, 70}},
      {D::mdUp, -0.5f, {0, 70, 10, 70}},  {D::mdUp, std::nanf(""), {0, 70, 10, 70}}, {D::mdDown, 0.25f, {0, 0, 10, 18}},
      {D::mdLeft, 0.25f, {8, 0, 10, 70}},  // Round(2.5) = 2
      {D::mdRight, 0.75f, {0, 0, 8, 70}},  // Round(7.5) = 8
  };
  for (const TCase& c : cases) {
    MeterFixture f;
    f.Meter.SetDirection(c.Direction);
    f.Meter.SetPosition(c.Position);
    EXPECT_EQ(f.Meter.LitRect(), c.Lit) << c.Position;
    EXPECT_GE(f.Meter.Position(), 0.0f);
    EXPECT_LE(f.Meter.Position(), 1.0f);
  }
}

// At 0.25, rows 52..69 show the picture's own pixels and row 51 shows the form background. 0.005 *
// 70 = 0.35 rounds to 0 rows, the same as at 0, so nothing is marked dirty. 1.0 dirties the whole
// meter in form coordinates, x 5..15 and y 10..80.
TEST(MeterTest, PaintsOnlyTheLitRowsOfTheBar) {
  MeterFixture f;
  f.Meter.SetPosition(0.25f);
  EXPECT_EQ(f.Bench.Painted(f.Meter, 3, 52), Coded(1, 3, 52));
  EXPECT_EQ(f.Bench.Painted(f.Meter, 9, 69), Coded(1, 9, 69));
  EXPECT_EQ(f.Bench.Painted(f.Meter, 3, 51), f.Bench.Background(f.Meter, 3, 51));
  f.Meter.SetPosition(0.0f);
  EXPECT_EQ(f.Bench.Painted(f.Meter, 3, 69), f.Bench.Background(f.Meter, 3, 69));
  // A level that lights the same rows costs no paint.
  f.Meter.SetPosition(0.005f);
  EXPECT_TRUE(f.Bench.Form.Dirty().Empty());
  f.Meter.SetPosition(1.0f);
  EXPECT_EQ(f.Bench.Form.Dirty().Rects(), (std::vector<TRect>{{5, 10, 15, 80}}));
  EXPECT_EQ(f.Bench.Painted(f.Meter, 0, 0), Coded(1, 0, 0));
}

}  // namespace
