/*
 * Draws the meter by blending only the lit rectangle of the bar image, at the same place, leaving
 * the rest to the background. The last painted rectangle is kept so that a new level costs a paint
 * only when the lit area changes.
 */
#include "editor/ImageLEDMeter.h"

TImageLEDMeter::TImageLEDMeter() {
  IndexMain.OnChange = [this] { Invalidate(); };
}

void TImageLEDMeter::SetPosition(float Value) {
  if (Value > 1.0f) {
    Value = 1.0f;
  } else if (!(Value >= 0.0f)) {
    Value = 0.0f;
  }
  FPosition = Value;
  // Only a change of the lit rows costs a paint.
  if (LitRect() != FPaintedRect) Invalidate();
}

void TImageLEDMeter::SetDirection(TMeterDirection Value) {
  FDirection = Value;
  Invalidate();
}

TRect TImageLEDMeter::LitRect() const {
  const int w = Width();
  const int h = Height();
  const auto part = [&](int length) {
    // Example: a height of 40 at 0.25 lights 10 rows, so mdUp gives {0, 30, w, 40}.
    return static_cast<int>(RoundEven(static_cast<double>(length) * static_cast<double>(FPosition)));
  };
  switch (FDirection) {
    case TMeterDirection::mdUp: return {0, h - part(h), w, h};
    case TMeterDirection::mdDown: return {0, 0, w, part(h)};
    case TMeterDirection::mdLeft: return {w - part(w), 0, w, h};
    case TMeterDirection::mdRight: return {0, 0, part(w), h};
  }
  return {};
}

void TImageLEDMeter::Paint(TDIBSurface& Surface) {
  const TRect lit = LitRect();
  // Recorded before blending so that SetPosition compares against what was last drawn.
  FPaintedRect = lit;
  if (const TDIBImage* bar = IndexMain.Image())
    Surface.Blend(*bar, lit.Left, lit.Top, lit.Width(), lit.Height(), lit.Left, lit.Top, Opacity());
}
