/*
 * Implements the knob. MoveTo clamps the position into Min..Max and repaints only when the shown
 * frame changes. SetPosition does the same but reports nothing, and it resets the last reported
 * position. A left press inside the cut margins anchors a drag, and each following move turns the
 * vertical distance into a fine or a coarse target. MoveAndReport raises OnChange only for a
 * position that differs from the last reported one. Paint blends the effect strip and then the
 * main strip at the current frame's offset.
 */
#include "editor/QVDIBKnob.h"

#include <algorithm>
#include <cstdint>

TQVDIBKnob::TQVDIBKnob() {
  IndexMain.OnChange = [this] { ResizeToFrame(); };
  EffectLayer.OnChange = [this] { Invalidate(); };
  SetPosition(0);
}

void TQVDIBKnob::SetPosition(int Value) {
  MoveTo(Value);
  FLastPosition = FPosition;
}

void TQVDIBKnob::MoveTo(int Value) {
  const int previous = FPosition;
  FPosition = Value;
  // Values above Max and below Min both end at the nearer limit.
  if (Value > FMax) {
    FPosition = FMax;
  } else if (Value < FMin) {
    FPosition = FMin;
  }
  if (FPosition != previous) FrameMayHaveChanged();
}

void TQVDIBKnob::SetMax(int Value) {
  FMax = Value;
  // While loading, the value is stored unchecked. Outside loading, Position is pulled into range,
  // and Max is kept at least Min + 1 so FrameIndex never divides by zero.
  if (!Loading()) {
    if (Value < FPosition) FPosition = Value;
    if (FMin >= FMax) FMax = FMin + 1;
  }
  Invalidate();
}

void TQVDIBKnob::SetMin(int Value) {
  FMin = Value;
  if (!Loading()) {
    if (FPosition < Value) FPosition = Value;
    // Keeps Min at most Max - 1, for the same reason as in SetMax.
    if (FMin >= FMax) FMin = FMax - 1;
  }
  Invalidate();
}

void TQVDIBKnob::SetFrames(int Value) {
  FFrames = Value > 0 ? Value : 1;
  ResizeToFrame();
}

void TQVDIBKnob::SetFrameStack(TFrameStack Value) {
  FFrameStack = Value;
  Invalidate();
}

void TQVDIBKnob::SetEffectOpacity(std::uint8_t Value) {
  FEffectOpacity = Value;
  Invalidate();
}

int TQVDIBKnob::FrameIndex() const {
  // Position itself enters, not Position - Min; the range is the knob's whole span.
  const long double scale = static_cast<long double>(FFrames - 1) / static_cast<long double>(FMax - FMin);
  // With 10 frames, Min 0 and Max 100, Position 30 gives 9 / 100 * 30 = 2.7, which rounds to frame
  // 3.
  return static_cast<int>(RoundEven(scale * FPosition));
}

void TQVDIBKnob::ResizeToFrame() {
  if (const TDIBImage* image = IndexMain.Image()) {
    if (FFrameStack == TFrameStack::fsHorizontal) {
      // Each frame is the strip's size divided by Frames along the stacking axis. With no image,
      // the control only repaints.
      SetSize(image->Width / FFrames, image->Height);
    } else {
      SetSize(image->Width, image->Height / FFrames);
    }
  }
  Invalidate();
}

void TQVDIBKnob::FrameMayHaveChanged() {
  if (FrameIndex() != FPaintedFrame) Invalidate();
}

void TQVDIBKnob::Paint(TDIBSurface& Surface) {
  const int frame = FrameIndex();
  // Remembered so that FrameMayHaveChanged can skip repaints while the frame stays the same.
  FPaintedFrame = frame;
  const bool horizontal = FFrameStack == TFrameStack::fsHorizontal;
  const int sourceX = horizontal ? frame * Width() : 0;
  const int sourceY = horizontal ? 0 : frame * Height();
  if (const TDIBImage* effect = EffectLayer.Image())
    Surface.Blend(*effect, sourceX, sourceY, Width(), Height(), 0, 0, FEffectOpacity);
  if (const TDIBImage* main = IndexMain.Image())
    Surface.Blend(*main, sourceX, sourceY, Width(), Height(), 0, 0, Opacity());
}

void TQVDIBKnob::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  // Both edges are inclusive.
  if (X >= CutLeft && X <= Width() - CutRight && Y >= CutTop && Y <= Height() - CutBottom) {
    FAnchorY = Y;
    FDragging = true;
    FAnchorPosition = FPosition;
  }
}

float TQVDIBKnob::FineTarget(int DY) const {
  const std::int32_t range = FMax - FMin;
  // With range 100 and Fine 1000, a drag of 10 pixels moves 1 position.
  return static_cast<float>(static_cast<long double>(DY * range) / FFine + FAnchorPosition);
}

float TQVDIBKnob::CoarseTarget(int DY) const {
  const std::int32_t range = FMax - FMin;
  // With range 100, Coarse 200 and CoarseQuant 200, 10 pixels give t = anchor + 5. The next lines
  // round t to a multiple of 100 / 200 = 0.5 positions.
  const float t = static_cast<float>(static_cast<long double>(DY * range) / FCoarse + FAnchorPosition);
  const std::int64_t step = RoundEven(static_cast<long double>(t) / range * CoarseQuant);
  return static_cast<float>(static_cast<long double>(step * range) / CoarseQuant);
}

void TQVDIBKnob::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  const bool fine = (Shift & ssShift) != 0;
  if (fine != FFineMode) {
    // A change between fine and coarse continues from here without a jump.
    FAnchorY = Y;
    FAnchorPosition = FPosition;
    FFineMode = fine;
  }
  const int dy = FAnchorY - Y;
  const float target = fine ? FineTarget(dy) : CoarseTarget(dy);
  MoveAndReport(RoundEven(target));
}

void TQVDIBKnob::MoveAndReport(std::int64_t Value) {
  // The 64-bit target is first clamped into int so that the cast cannot wrap; MoveTo then clamps
  // it into Min..Max.
  MoveTo(static_cast<int>(std::clamp<std::int64_t>(Value, INT32_MIN, INT32_MAX)));
  if (FPosition != FLastPosition) {
    FLastPosition = FPosition;
    if (!Loading() && OnChange) OnChange(*this);
  }
}

void TQVDIBKnob::MouseWheel(int Notches, TShiftState Shift) {
  const std::int64_t range = FMax - FMin;
  // With range 100 and CoarseQuant 200, the quotient is 0, so each notch still moves at least 1
  // position.
  const std::int64_t step = (Shift & ssShift) != 0 ? 1 : std::max<std::int64_t>(1, range / std::max(CoarseQuant, 1));
  MoveAndReport(std::int64_t{FPosition} + step * Notches);
}

void TQVDIBKnob::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Ends the drag for any button.
  FDragging = false;
  Invalidate();
  TCustomDIBControl::MouseUp(Button, Shift, X, Y);
}
