/*
 * Draws the caption centred in the control with its font and colour; without a font nothing is
 * drawn.
 */
#include "editor/DIBLabel.h"

#include <utility>

void TLabel::SetCaption(std::string Value) {
  if (Value == FCaption) return;
  FCaption = std::move(Value);
  Invalidate();
}

void TLabel::Paint(TDIBSurface& Surface) {
  if (Font == nullptr) return;
  const int x = (Width() - Font->TextWidth(FCaption)) / 2;
  const int y = (Height() - (Font->Ascent + Font->Descent)) / 2;
  DrawText(Surface, *Font, FCaption, x, y, FontColor, Surface.Bounds());
}
