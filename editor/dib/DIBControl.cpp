#include "editor/dib/DIBControl.h"

#include "editor/dib/DIBContainer.h"

TDIBControl::TDIBControl() = default;

bool TDIBControl::Loading() const { return FParent != nullptr && FParent->Form().Loading(); }

void TDIBControl::SetBounds(int Left, int Top, int Width, int Height) {
  const TRect bounds = RectOfSize(Left, Top, Width < 0 ? 0 : Width, Height < 0 ? 0 : Height);
  if (bounds == FBounds) return;
  if (FParent != nullptr && FVisible) FParent->Invalidate(FBounds);
  FBounds = bounds;
  Invalidate();
}

void TDIBControl::SetOpacity(std::uint8_t Value) {
  if (Value == FOpacity) return;
  FOpacity = Value;
  Invalidate();
}

void TDIBControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  if (FParent != nullptr) FParent->Invalidate(FBounds);
}

void TDIBControl::Invalidate() {
  FNeedsPaint = true;
  if (FParent != nullptr && FVisible) FParent->Invalidate(FBounds);
}

const TDIBSurface& TDIBControl::Surface() {
  if (FNeedsPaint || FSurface.Width() != Width() || FSurface.Height() != Height()) {
    if (FSurface.Width() != Width() || FSurface.Height() != Height()) FSurface.Resize(Width(), Height());
    if (FParent != nullptr) {
      FParent->FillBackground(FSurface, FBounds);
    } else {
      FSurface.Fill(FSurface.Bounds(), 0u);
    }
    Paint(FSurface);
    FNeedsPaint = false;
  }
  return FSurface;
}

void TDIBControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(*this, Button, Shift, X, Y);
}

void TDIBControl::MouseMove(TShiftState, int, int) {}

void TDIBControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(*this, Button, Shift, X, Y);
}

void TDIBControl::AdvanceTimers(int) {}
