// The drawing layer: blending, clipping, dirty rectangles, containers and their stacking,
// mouse capture, the timer and text.
#include <gtest/gtest.h>

#include <vector>

#include "editor/SyntheticArt.h"
#include "editor/dib/DIBContainer.h"
#include "editor/dib/DIBFont.h"
#include "editor/dib/DIBTimer.h"
#include "editor/dib/DirtyRegion.h"

namespace {

using synthetic::Coded;

// A control that fills a rectangle of its surface with one pixel and records its events.
class TPatchControl : public TCustomDIBControl {
 public:
  TRect Patch{0, 0, 0, 0};
  std::uint32_t PatchPixel = 0xFF0000FFu;
  int Paints = 0;
  std::vector<std::string> Events;

  void MouseDown(TMouseButton, TShiftState, int X, int Y) override { Log("down", X, Y); }
  void MouseMove(TShiftState, int X, int Y) override { Log("move", X, Y); }
  void MouseUp(TMouseButton, TShiftState, int X, int Y) override { Log("up", X, Y); }

 protected:
  void Paint(TDIBSurface& Surface) override {
    ++Paints;
    Surface.Fill(Patch, PatchPixel);
  }

 private:
  void Log(const char* what, int X, int Y) {
    Events.push_back(std::string(what) + " " + std::to_string(X) + "," + std::to_string(Y));
  }
};

TEST(DIBSurfaceTest, BlendFollowsPremultipliedSourceOver) {
  struct TCase {
    std::uint32_t Dest, Source;
    unsigned Opacity;
    std::uint32_t Expected;
  };
  const TCase cases[] = {
      {0xFF102030u, 0xFFA0B0C0u, 255, 0xFFA0B0C0u},  // opaque source replaces
      {0xFF102030u, 0x00000000u, 255, 0xFF102030u},  // transparent source leaves
      {0xFF000000u, 0x80800000u, 255, 0xFF800000u},  // half-covered red over black
      {0xFFFFFFFFu, 0x80800000u, 255, 0xFFFF7F7Fu},  // the white shows through by 127/255
      {0xFF000000u, 0xFFFF0000u, 128, 0xFF800000u},  // opacity scales an opaque source
      {0xFF204060u, 0xFFFFFFFFu, 0, 0xFF204060u},    // opacity 0 draws nothing
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(BlendPixel(c.Dest, c.Source, c.Opacity), c.Expected)
        << std::hex << c.Dest << " " << c.Source << " " << std::dec << c.Opacity;
  }
}

TEST(DIBSurfaceTest, TransfersAreClippedToBothPictures) {
  const TDIBImageList list = synthetic::MakeImageList({{4, 4, [](int x, int y) { return Coded(1, x, y); }}});
  const TDIBImage& image = *list.Image(0);
  TDIBSurface surface(4, 4);
  surface.Copy(image, 0, 0, 4, 4, -2, -1);  // the left two columns and top row fall outside
  EXPECT_EQ(surface.Pixel(0, 0), Coded(1, 2, 1));
  EXPECT_EQ(surface.Pixel(1, 2), Coded(1, 3, 3));
  EXPECT_EQ(surface.Pixel(2, 0), 0u);
  EXPECT_EQ(surface.Pixel(0, 3), 0u);
  surface.Blend(image, 3, 3, 5, 5, 3, 3, 255);  // source block runs past the picture's edge
  EXPECT_EQ(surface.Pixel(3, 3), Coded(1, 3, 3));
  EXPECT_EQ(surface.Pixel(3, 2), 0u);
}

TEST(DirtyRegionTest, KeepsAShortListAndFallsBackToTheUnion) {
  TDirtyRegion region;
  region.Add({0, 0, 10, 10});
  region.Add({2, 2, 5, 5});  // covered
  region.Add({});            // empty
  EXPECT_EQ(region.Rects(), (std::vector<TRect>{{0, 0, 10, 10}}));
  region.Add({20, 0, 30, 10});
  region.Add({-5, -5, 15, 15});  // covers the first
  EXPECT_EQ(region.Rects(), (std::vector<TRect>{{20, 0, 30, 10}, {-5, -5, 15, 15}}));
  for (int i = 0; i < 6; ++i) region.Add({100 + 10 * i, 100, 105 + 10 * i, 105});
  EXPECT_EQ(region.Rects().size(), TDirtyRegion::kMaxRects);
  region.Add({0, 200, 1, 201});
  EXPECT_EQ(region.Rects(), (std::vector<TRect>{{-5, -5, 155, 201}}));
  EXPECT_EQ(region.Take().size(), 1u);
  EXPECT_TRUE(region.Empty());
}

TEST(DIBImageLinkTest, NotifiesOnlyRealChanges) {
  const TDIBImageList list = synthetic::MakeImageList({{1, 1, [](int, int) { return 0xFFFFFFFFu; }}});
  TDIBImageLink link;
  int changes = 0;
  link.OnChange = [&] { ++changes; };
  EXPECT_EQ(link.Image(), nullptr);
  link.Assign(&list, 0);
  link.SetIndex(0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(link.Image(), list.Image(0));
  link.SetIndex(5);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(link.Image(), nullptr);
}

// A 20 x 10 form: container A (back, picture 0 over the whole form) and container B (front,
// picture 1, 6 x 4 at (2, 3)); control on A at (10, 2) 4 x 4 painting a patch at half opacity.
class DIBFormTest : public ::testing::Test {
 protected:
  DIBFormTest()
      : Images(synthetic::MakeImageList({{20, 10, [](int x, int y) { return Coded(1, x, y); }},
                                         {6, 4, [](int x, int y) { return Coded(2, x, y); }}})),
        Form(20, 10, 0x000000),
        A(Form.AddContainer()),
        B(Form.AddContainer()),
        Control(A.Add<TPatchControl>()) {
    A.IndexMain.Assign(&Images, 0);
    B.IndexMain.Assign(&Images, 1);
    B.SetBounds(2, 3, 6, 4);
    Control.SetBounds(10, 2, 4, 4);
    Control.Patch = {1, 1, 3, 3};
    Form.Repaint();
  }

  TDIBImageList Images;
  TDIBForm Form;
  TDIBImageContainer& A;
  TDIBImageContainer& B;
  TPatchControl& Control;
};

TEST_F(DIBFormTest, ControlsPaintOverTheirContainersPicture) {
  const TDIBSurface& canvas = Form.Canvas();
  EXPECT_EQ(canvas.Pixel(0, 0), Coded(1, 0, 0));
  EXPECT_EQ(canvas.Pixel(2, 3), Coded(2, 0, 0));    // B in front
  EXPECT_EQ(canvas.Pixel(10, 2), Coded(1, 10, 2));  // undrawn part of the control shows A's picture
  EXPECT_EQ(canvas.Pixel(11, 3), 0xFF0000FFu);
  Control.SetOpacity(128);
  Form.Repaint();
  EXPECT_EQ(canvas.Pixel(11, 3), BlendPixel(Coded(1, 11, 3), 0xFF0000FFu, 128));
  EXPECT_EQ(canvas.Pixel(10, 2), BlendPixel(Coded(1, 10, 2), Coded(1, 10, 2), 128));
}

TEST_F(DIBFormTest, RepaintComposesOnlyWhatWasInvalidated) {
  const int paints = Control.Paints;
  EXPECT_TRUE(Form.Repaint().empty());
  EXPECT_EQ(Control.Paints, paints);
  Control.PatchPixel = 0xFF00FF00u;
  Control.Invalidate();
  EXPECT_EQ(Form.Repaint(), (std::vector<TRect>{{10, 2, 14, 6}}));
  EXPECT_EQ(Control.Paints, paints + 1);
  EXPECT_EQ(Form.Canvas().Pixel(12, 4), 0xFF00FF00u);
}

TEST_F(DIBFormTest, BringingAContainerToFrontChangesWhatShowsAndWhatIsHit) {
  auto& onB = B.Add<TPatchControl>();
  onB.SetBounds(0, 0, 6, 4);
  Form.Repaint();
  Form.MouseDown(TMouseButton::mbLeft, 0, 3, 4);
  Form.MouseUp(TMouseButton::mbLeft, 0, 3, 4);
  EXPECT_EQ(onB.Events, (std::vector<std::string>{"down 1,1", "up 1,1"}));
  Form.BringToFront(A);
  EXPECT_TRUE(Form.InFront(A));
  EXPECT_EQ(Form.Repaint(), (std::vector<TRect>{{0, 0, 20, 10}}));
  EXPECT_EQ(Form.Canvas().Pixel(3, 4), Coded(1, 3, 4));
  Form.MouseDown(TMouseButton::mbLeft, 0, 3, 4);  // A is in front and has no control there
  EXPECT_EQ(onB.Events.size(), 2u);
}

TEST_F(DIBFormTest, ThePressedControlKeepsTheMouseUntilTheLastButtonIsReleased) {
  auto& other = A.Add<TPatchControl>();
  other.SetBounds(15, 0, 4, 4);
  Form.MouseDown(TMouseButton::mbLeft, ssLeft, 11, 3);
  Form.MouseMove(ssLeft, 16, 1);  // over the other control, outside the form part of the first
  Form.MouseDown(TMouseButton::mbRight, ssLeft | ssRight, 16, 1);
  Form.MouseUp(TMouseButton::mbLeft, ssRight, 30, -5);
  Form.MouseUp(TMouseButton::mbRight, 0, 16, 1);
  EXPECT_EQ(Control.Events, (std::vector<std::string>{"down 1,1", "move 6,-1", "down 6,-1", "up 20,-7", "up 6,-1"}));
  EXPECT_TRUE(other.Events.empty());
  EXPECT_EQ(Form.CaptureControl(), nullptr);
  Form.MouseMove(0, 16, 1);
  EXPECT_EQ(other.Events, (std::vector<std::string>{"move 1,1"}));
}

TEST(DIBTimerTest, FiresOncePerIntervalOfTheTimeHandedIn) {
  TDIBTimer timer;
  int events = 0;
  timer.OnTimer = [&] { ++events; };
  timer.SetInterval(250);
  timer.Advance(1000);
  EXPECT_EQ(events, 0);  // disabled
  timer.SetEnabled(true);
  timer.Advance(100);
  timer.Advance(100);
  EXPECT_EQ(events, 0);
  timer.Advance(60);
  EXPECT_EQ(events, 1);
  timer.Advance(490);  // 500 with the 10 left over
  EXPECT_EQ(events, 3);
  timer.SetEnabled(false);
  timer.SetEnabled(true);  // a new interval starts
  timer.Advance(240);
  EXPECT_EQ(events, 3);
  timer.Advance(100000);
  EXPECT_EQ(events, 3 + TDIBTimer::kMaxEventsPerAdvance);
}

TEST(DIBFontTest, TextIsPlacedByAdvancesAndClipped) {
  const TDIBFont font = synthetic::MakeBlockFont(3, 5);
  EXPECT_EQ(font.TextWidth("AB C"), 16);
  TDIBSurface surface(20, 10);
  DrawText(surface, font, "A B", 1, 2, 0xFFFF00, {0, 0, 9, 10});
  // 'A' covers x 1..3, y 2..6; the blank advances; 'B' at x 9..11 lies outside the clip.
  EXPECT_EQ(surface.Pixel(1, 2), 0xFFFFFF00u);
  EXPECT_EQ(surface.Pixel(3, 6), 0xFFFFFF00u);
  EXPECT_EQ(surface.Pixel(4, 2), 0u);
  EXPECT_EQ(surface.Pixel(1, 7), 0u);
  EXPECT_EQ(surface.Pixel(9, 2), 0u);
}

}  // namespace
