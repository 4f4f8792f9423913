/*
 * Implements the spin. MoveTo clamps the value, rewrites the text through the virtual UpdateText
 * and repaints. A left press left of the arrow column starts a drag. A press on the arrows steps
 * once and sets FArrowState, which AdvanceTimers uses to repeat while the button is held. Drags
 * and the wheel report only a position that differs from FLastPosition, while arrow steps report
 * every time. Paint draws the background, then the arrow frame chosen by FArrowState, then the
 * text clipped to the area left of the arrows.
 */
#include "editor/QVDIBSpin.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

TQVCustomDIBSpin::TQVCustomDIBSpin() {
  IndexMain.OnChange = [this] {
    const TDIBImage* image = IndexMain.Image();
    if (image != nullptr && AutoSize) SetSize(image->Width, image->Height);
    Invalidate();
  };
  Arrows.OnChange = [this] {
    const TDIBImage* image = Arrows.Image();
    // The arrow picture holds three frames side by side, so one frame is a third of its width.
    FArrowWidth = image != nullptr ? image->Width / 3 : 0;
    Invalidate();
  };
  // Runs inside the base constructor, so the base UpdateText writes the number here.
  SetPosition(0);
}

void TQVCustomDIBSpin::SetPosition(int Value) {
  MoveTo(Value);
  FLastPosition = FPosition;
}

void TQVCustomDIBSpin::MoveTo(int Value) {
  FPosition = Value;
  if (Value > FMax) {
    FPosition = FMax;
  } else if (Value < FMin) {
    FPosition = FMin;
  }
  UpdateText();
  Invalidate();
}

void TQVCustomDIBSpin::SetMax(int Value) {
  FMax = Value;
  if (!Loading()) {
    if (Value < FPosition) FPosition = Value;
    // Unlike the knob, this allows Max to equal Min.
    if (FMax < FMin) FMax = FMin;
  }
  Invalidate();
}

void TQVCustomDIBSpin::SetMin(int Value) {
  FMin = Value;
  if (!Loading()) {
    if (FPosition < Value) FPosition = Value;
    if (FMin > FMax) FMin = FMax;
  }
  Invalidate();
}

void TQVCustomDIBSpin::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TQVCustomDIBSpin::UpdateText() { FText = std::to_string(FPosition); }

void TQVCustomDIBSpin::RaiseChange() {
  if (!Loading() && OnChange) OnChange(*this);
}

void TQVCustomDIBSpin::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  if (X < Width() - FArrowWidth) {
    FAnchorY = Y;
    FDragging = true;
    FAnchorPosition = FPosition;
    return;
  }
  // A press steps once; an arrow at the end of the range still reports.
  FArrowState = Y < Height() / 2 ? 1 : 2;
  FHeldMilliseconds = 0;
  FRepeats = 0;
  StepAndReport(FArrowState == 1 ? 1 : -1);
}

void TQVCustomDIBSpin::StepAndReport(int Delta) {
  MoveTo(FPosition + Delta);
  FLastPosition = FPosition;
  RaiseChange();
}

void TQVCustomDIBSpin::AdvanceTimers(int Milliseconds) {
  if (FArrowState == 0 || Milliseconds <= 0) return;
  FHeldMilliseconds += Milliseconds;
  // Every step due by now, after the first delay, so that a late timer catches up.
  const int due = FHeldMilliseconds < kRepeatDelay ? 0 : 1 + (FHeldMilliseconds - kRepeatDelay) / kRepeatInterval;
  const int delta = FArrowState == 1 ? 1 : -1;
  for (; FRepeats < due; ++FRepeats) {
    if ((delta > 0 && FPosition >= FMax) || (delta < 0 && FPosition <= FMin)) {
      // At the end of the range, the repeats are marked done rather than stepped, so holding an
      // arrow there reports nothing more.
      FRepeats = due;
      break;
    }
    StepAndReport(delta);
  }
}

void TQVCustomDIBSpin::MouseWheel(int Notches, TShiftState) {
  // The sum is taken in 64 bits and clamped into int before MoveTo clamps it to the range.
  MoveTo(static_cast<int>(std::clamp<std::int64_t>(std::int64_t{FPosition} + Notches, INT32_MIN, INT32_MAX)));
  if (FPosition == FLastPosition) return;
  FLastPosition = FPosition;
  RaiseChange();
}

void TQVCustomDIBSpin::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // With 2 pixels per position, a drag 7 pixels up gives anchor + 3.5 before rounding.
  const double target = static_cast<double>(FAnchorY - Y) / FVerticalPixelsPerPosition + FAnchorPosition;
  MoveTo(static_cast<int>(std::clamp<std::int64_t>(RoundEven(target), INT32_MIN, INT32_MAX)));
  if (FPosition != FLastPosition) {
    FLastPosition = FPosition;
    RaiseChange();
  }
}

void TQVCustomDIBSpin::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseUp(Button, Shift, X, Y);
  FDragging = false;
  // Stops the arrow repeat and shows the frame with no arrow pressed again.
  FArrowState = 0;
  Invalidate();
}

int TQVCustomDIBSpin::TextX() const {
  const int textWidth = Font != nullptr ? Font->TextWidth(FText) : 0;
  switch (FAlignment) {
    case TAlignment::taLeftJustify: return TextOffsetX + 3;
    // With Width 60, arrow width 12 and text width 20, the text starts at x 25 plus the offset;
    // centred, it starts at (60 - 12 - 20) / 2 = 14.
    case TAlignment::taRightJustify: return Width() - FArrowWidth - textWidth - 3 + TextOffsetX;
    case TAlignment::taCenter: return (Width() - FArrowWidth - textWidth) / 2 + TextOffsetX;
  }
  return 0;
}

int TQVCustomDIBSpin::TextY() const {
  const int fontHeight = Font != nullptr ? std::abs(Font->Height) : 0;
  // The font height is taken as an absolute value, so its sign does not matter. Height 20 with a
  // 12-pixel font gives (20 - 12 - 1) / 2 = 3.
  return (Height() - fontHeight - 1) / 2 + TextOffsetY;
}

void TQVCustomDIBSpin::Paint(TDIBSurface& Surface) {
  if (const TDIBImage* background = IndexMain.Image()) Surface.Blend(*background, 0, 0, Width(), Height(), 0, 0, 255);
  if (const TDIBImage* arrows = Arrows.Image())
    Surface.Blend(*arrows, FArrowWidth * FArrowState, 0, FArrowWidth, Height(), Width() - FArrowWidth, 0, 255);
  if (Font != nullptr) {
    const TRect textArea{0, 0, Width() - FArrowWidth, Height()};
    DrawText(Surface, *Font, FText, TextX(), TextY(), FontColor, textArea);
  }
}
