/*
 * Lays out and paints the activity view from logical pixels scaled by Step, and turns feed updates
 * and clicks into repaints. Paint copies the cached FStill (box, header, curve plot, labels, wells
 * and scale), which is redrawn only when FStillValid is cleared or the size changes. It then draws
 * the moving parts over that copy: the dot from the newest entry, the held reading FReading as
 * numbers, and the history columns. Refresh moves new entries in and decides when the numbers take
 * a new reading. MouseDown and MouseUp act only on a press and a release over the same part.
 */
#include "editor/ActivityView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "editor/PanelDrawing.h"
#include "editor/PanelTable.h"

namespace {

using namespace panel_drawing;

constexpr std::uint32_t kDim = 0x9097A0;        // secondary text
constexpr std::uint32_t kValueText = 0xFFFFE1;  // as the panel's value fields
constexpr std::uint32_t kButtonLit = 0xFF4A4236;

// The layout in logical pixels, relative to the view.
constexpr int kMargin = 10;
constexpr int kHeaderHeight = 15;
constexpr int kPlotTop = 24;
constexpr int kPlotSize = 114;
constexpr int kNumbersLeft = 134;
constexpr int kNumberWidth = 66;
constexpr int kNumberHeight = 17;
constexpr int kScaleWidth = 22;
// The history starts right of the number wells, past an 8-pixel gap and the scale: 134 + 66 + 8 +
// 22 = 230.
constexpr int kHistoryLeft = kNumbersLeft + kNumberWidth + 8 + kScaleWidth;

const char* const kNumberNames[3] = {"KEY", "OUTPUT", "REDUCTION"};

std::string DbText(double Db) {
  // LevelDb gives kFloorDb - 1 for silence, so that value and anything below it show as -inf.
  if (Db <= activity_drawing::kFloorDb - 1.0) return "-inf dB";
  char text[24];
  std::snprintf(text, sizeof text, "%.1f dB", Db);
  return text;
}

}  // namespace

// Converts logical pixels to device pixels at the zoom Step, where 100 is one to one.
int TActivityView::S(int Logical) const { return panel::Scaled(Logical, Step); }

TRect TActivityView::Box(int Left, int Top, int Width, int Height) const {
  return RectOfSize(S(Left), S(Top), S(Width), S(Height));
}

// Both buttons sit in the header band, 4 below the top: the close mark is 18 wide at the right
// margin, and the pause button is 50 wide, 6 to its left.
TRect TActivityView::CloseRect() const { return Box(kWidth - kMargin - 18, 4, 18, kHeaderHeight); }
TRect TActivityView::PauseRect() const { return Box(kWidth - kMargin - 18 - 6 - 50, 4, 50, kHeaderHeight); }
TRect TActivityView::CurveRect() const { return Box(kMargin, kPlotTop, kPlotSize, kPlotSize); }
TRect TActivityView::HistoryRect() const {
  return Box(kHistoryLeft, kPlotTop, kWidth - kMargin - kHistoryLeft, kPlotSize);
}
// Rows are 38 logical pixels apart, starting 12 below the plots' top, which leaves room for each
// caption above its well.
TRect TActivityView::NumberRect(int Row) const {
  return Box(kNumbersLeft, kPlotTop + 12 + Row * 38, kNumberWidth, kNumberHeight);
}

void TActivityView::SetFeed(std::shared_ptr<TActivityFeed> Feed) {
  // A new feed starts without a reading, and the still is redrawn because the pause button's state
  // comes from the feed.
  FFeed = std::move(Feed);
  FReading = GateActivity{};
  FStillValid = false;
  Invalidate();
}

void TActivityView::SetSettings(const TCurveSettings& Settings) {
  if (Settings == FSettings) return;
  FSettings = Settings;
  FStillValid = false;
  Invalidate();
}

void TActivityView::SetKeySource(const std::string& Text) {
  if (Text == FKeySource) return;
  FKeySource = Text;
  FStillValid = false;
  Invalidate();
}

void TActivityView::Refresh() {
  // Nothing new means nothing to do; while paused, Take drops entries and answers false, so the
  // picture stays as it was.
  if (FFeed == nullptr || !FFeed->Take()) return;
  GateActivity newest;
  Newest(newest);
  // hold is kNumberSeconds in frames: 6000 at 48 kHz.
  const auto hold = static_cast<std::uint64_t>(kNumberSeconds * static_cast<double>(FFeed->SampleRate()));
  // The reading is replaced when there is none yet, when the newest entry starts hold frames or
  // more past its end, or when the newest ends before it (the history restarted). Otherwise the
  // numbers keep one moment.
  if (FReading.Frames == 0 || newest.StartFrame >= FReading.EndFrame() + hold || newest.EndFrame() < FReading.EndFrame())
    FReading = newest;
  // Only a visible view repaints.
  if (Visible()) Invalidate();
}

void TActivityView::SetPaused(bool Paused) {
  if (FFeed == nullptr || Paused == FFeed->Paused()) return;
  FFeed->SetPaused(Paused);
  // The pause button's lit face and its label belong to the still.
  FStillValid = false;
  Invalidate();
}

bool TActivityView::Newest(GateActivity& Out) const {
  if (FFeed == nullptr || FFeed->History().Count() == 0) return false;
  Out = FFeed->History().At(FFeed->History().Count() - 1);
  return true;
}

void TActivityView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseDown(Button, Shift, X, Y);
  // Every press forgets the previous one. Only a left press on a part is recorded, and the pause
  // button counts only with a feed.
  FPressed = -1;
  if (Button != TMouseButton::mbLeft) return;
  if (CloseRect().Contains(X, Y)) FPressed = 0;
  else if (PauseRect().Contains(X, Y) && FFeed != nullptr) FPressed = 1;
  else if (CurveRect().Contains(X, Y)) FPressed = 2;
}

void TActivityView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseUp(Button, Shift, X, Y);
  const int pressed = FPressed;
  FPressed = -1;
  if (Button != TMouseButton::mbLeft) return;
  const TRect areas[3] = {CloseRect(), PauseRect(), CurveRect()};
  // A release away from the pressed part cancels the click.
  if (pressed < 0 || !areas[pressed].Contains(X, Y)) return;
  // Pause toggles; both the close mark and the curve ask to close through OnClose, if it is set.
  if (pressed == 1) {
    SetPaused(!Paused());
  } else if (OnClose) {
    OnClose();
  }
}

void TActivityView::PaintButton(TDIBSurface& Surface, const TRect& Area, bool Lit) {
  RaisedBox(Surface, Area, S(3));
  if (Lit) FillRounded(Surface, Inset(Area, S(2)), S(2), kButtonLit, kButtonLit);
}

void TActivityView::PaintHeader(TDIBSurface& Surface) {
  // Centres the text vertically in the header band.
  const int textTop = S(4) + (S(kHeaderHeight) - Font->Ascent - Font->Descent) / 2;
  DrawText(Surface, *Font, "ACTIVITY", S(kMargin), textTop, kAmber, Surface.Bounds());
  const std::string caption = FKeySource + ", last 5 s";
  DrawText(Surface, *Font, caption, S(kMargin + 62), textTop, kDim, Surface.Bounds());
  // The legend above the history.
  int x = S(kHistoryLeft);
  const struct {
    const char* Text;
    std::uint32_t Colour;
  } legend[] = {{"Key", activity_drawing::kKey}, {"Output", activity_drawing::kOutput},
                {"Reduction", activity_drawing::kReduction}};
  for (const auto& item : legend) {
    // Each legend item is a colour swatch 9 wide and at least 2 tall, set at half the ascent,
    // followed 12 further right by its name and then 10 pixels of space.
    Surface.Fill(RectOfSize(x, textTop + Font->Ascent / 2 - S(1), S(9), std::max(2, S(3))), OpaquePixel(item.Colour));
    x += S(12);
    DrawText(Surface, *Font, item.Text, x, textTop, kTextColour, Surface.Bounds());
    x += Font->TextWidth(item.Text) + S(10);
  }
  // Pause (or run on) and the close mark.
  const TRect pause = PauseRect();
  PaintButton(Surface, pause, Paused());
  const char* pauseText = Paused() ? "Resume" : "Pause";
  DrawText(Surface, *Font, pauseText, pause.Left + (pause.Width() - Font->TextWidth(pauseText)) / 2,
           pause.Top + (pause.Height() - Font->Ascent - Font->Descent) / 2, Paused() ? kAmber : kTextColour, pause);
  const TRect close = CloseRect();
  PaintButton(Surface, close, false);
  // The close mark is an X of two strokes reaching 4 logical pixels from the centre; the stroke is
  // 1.6 at Step 100 and never thinner than 1.2.
  const double cx = close.Left + close.Width() / 2.0, cy = close.Top + close.Height() / 2.0, arm = S(4);
  const double width = std::max(1.2, 1.6 * Step / 100.0);
  StrokePolyline(Surface, {{cx - arm, cy - arm}, {cx + arm, cy + arm}}, width, kTextColour);
  StrokePolyline(Surface, {{cx - arm, cy + arm}, {cx + arm, cy - arm}}, width, kTextColour);
}

void TActivityView::PaintNumbers(TDIBSurface& Surface, bool Have) {
  // Without a reading or a value font, the wells stay as the still drew them.
  if (!Have || ValueFont == nullptr) return;
  for (int row = 0; row < 3; ++row) {
    const TRect well = NumberRect(row);
    const std::string text = NumberText(row);
    // Each number is right-aligned 5 logical pixels inside its well, centred vertically and
    // clipped to the well.
    DrawText(Surface, *ValueFont, text, well.Right - S(5) - ValueFont->TextWidth(text),
             well.Top + (well.Height() - ValueFont->Ascent - ValueFont->Descent) / 2, kValueText, well);
  }
}

std::string TActivityView::NumberText(int Row) const {
  // Nothing has been read yet, so the text is empty.
  if (FReading.Frames == 0) return {};
  const GateActivity& recent = FReading;
  switch (Row) {
    case 0: return DbText(activity_drawing::LevelDb(recent.KeyPeak));
    case 1: return DbText(activity_drawing::LevelDb(recent.OutputPeak));
    default: {
      // A reduction shows as a cut below 0 dB; no reduction is 0.0 dB, never -0.0.
      const double db = std::min(0.0, activity_drawing::LevelDb(recent.DeepestGain));
      return DbText(db == 0.0 ? 0.0 : db);
    }
  }
}

void TActivityView::PaintStill(TDIBSurface& Surface) {
  // The still is drawn over a copy of the surface's content (see Paint).
  RaisedBox(Surface, Surface.Bounds(), S(5));
  PaintHeader(Surface);
  activity_drawing::DrawCurvePlot(Surface, CurveRect(), FSettings, Step / 100.0);
  for (int row = 0; row < 3; ++row) {
    const TRect well = NumberRect(row);
    // Each caption sits just above its well.
    DrawText(Surface, *Font, kNumberNames[row], well.Left, well.Top - Font->Ascent - Font->Descent - S(1), kDim,
             Surface.Bounds());
    FillRounded(Surface, well, S(3), 0xFF0C0D0F, 0xFF16181B);
  }
  const TRect history = HistoryRect();
  // The scale's marks end 4 pixels left of the history.
  activity_drawing::DrawDbScale(Surface, *Font, history, history.Left - S(4));
}

void TActivityView::Paint(TDIBSurface& Surface) {
  // Without a font only the box is drawn, and no still is built.
  if (Font == nullptr) {
    RaisedBox(Surface, Surface.Bounds(), S(5));
    return;
  }
  // The still is rebuilt when it is invalid or the surface changed size, starting from a copy of
  // what the surface already holds.
  if (!FStillValid || FStill.Width() != Surface.Width() || FStill.Height() != Surface.Height()) {
    FStill.Resize(Surface.Width(), Surface.Height());
    FStill.Copy(Surface.Image(), 0, 0, Surface.Width(), Surface.Height(), 0, 0);
    PaintStill(FStill);
    FStillValid = true;
  }
  // Every paint starts from the still and then adds only the moving parts.
  Surface.Copy(FStill.Image(), 0, 0, Surface.Width(), Surface.Height(), 0, 0);
  const double scale = Step / 100.0;
  // The dot is the present: the newest entry.
  GateActivity newest;
  if (Newest(newest)) activity_drawing::DrawLiveDot(Surface, CurveRect(), {newest.KeyPeak, newest.DeepestGain}, scale);
  PaintNumbers(Surface, FReading.Frames != 0);
  const TRect history = HistoryRect();
  // The linear threshold is held at 1e-6 or above, so the dB value stays finite, at -120 dB or
  // higher.
  const double thresholdDb = 20.0 * std::log10(std::max(static_cast<double>(FSettings.Threshold), 1e-6));
  // FColumns is kept between paints and resized to the history's pixel width.
  FColumns.resize(static_cast<std::size_t>(history.Width()));
  if (FFeed != nullptr) {
    // Five seconds over the width: at Step 100 the history is 502 - 10 - 230 = 262 columns, which
    // is about 916 frames a column at 48 kHz.
    const double columnFrames = TActivityHistory::kSeconds * static_cast<double>(FFeed->SampleRate()) / history.Width();
    FFeed->History().Columns(FFeed->History().NewestFrame(), columnFrames, history.Width(), FColumns.data());
  } else {
    // Without a feed every column is marked as before the record, so the plot stays empty.
    std::fill(FColumns.begin(), FColumns.end(), GateActivity{});
    for (GateActivity& column : FColumns) column.Frames = -1;
  }
  activity_drawing::DrawHistoryPlot(Surface, history, FColumns.data(), thresholdDb, scale);
  if (FFeed == nullptr) {
    // Without a feed, this notice is drawn centred over the empty plot and clipped to it.
    const char* text = "Levels need a host that lets the editor reach the plug-in";
    DrawText(Surface, *Font, text, history.Left + (history.Width() - Font->TextWidth(text)) / 2,
             history.Top + history.Height() / 2 - Font->Ascent / 2, kTextColour, history);
  }
}
