/*
 * Changes to bounds, opacity and visibility dirty the control's area in its container. Surface
 * repaints lazily: it resizes, takes the container's background beneath the control, then calls
 * Paint. The default mouse handlers only raise the events.
 */
#include "editor/dib/DIBControl.h"

#include "editor/dib/DIBContainer.h"

TCustomDIBControl::TCustomDIBControl() = default;

// A control on no container is never loading.
bool TCustomDIBControl::Loading() const { return FParent != nullptr && FParent->Form().Loading(); }

void TCustomDIBControl::SetBounds(int Left, int Top, int Width, int Height) {
  // Negative sizes become zero.
  const TRect bounds = RectOfSize(Left, Top, Width < 0 ? 0 : Width, Height < 0 ? 0 : Height);
  if (bounds == FBounds) return;
  // The old area is dirtied only if it was shown; Invalidate then marks the new one.
  if (FParent != nullptr && FVisible) FParent->Invalidate(FBounds);
  FBounds = bounds;
  Invalidate();
}

void TCustomDIBControl::SetOpacity(std::uint8_t Value) {
  if (Value == FOpacity) return;
  FOpacity = Value;
  Invalidate();
}

void TCustomDIBControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  // Only the area is composed again, with no repaint of the surface; the container skips hidden
  // controls.
  if (FParent != nullptr) FParent->Invalidate(FBounds);
}

void TCustomDIBControl::Invalidate() {
  FNeedsPaint = true;
  if (FParent != nullptr && FVisible) FParent->Invalidate(FBounds);
}

const TDIBSurface& TCustomDIBControl::Surface() {
  // A size change forces a repaint even without Invalidate, since Resize clears the pixels.
  if (FNeedsPaint || FSurface.Width() != Width() || FSurface.Height() != Height()) {
    if (FSurface.Width() != Width() || FSurface.Height() != Height()) FSurface.Resize(Width(), Height());
    if (FParent != nullptr) {
      FSurfaceOpaque = FParent->FillBackground(FSurface, FBounds);
    } else {
      FSurface.Fill(FSurface.Bounds(), 0u);
      FSurfaceOpaque = false;
    }
    Paint(FSurface);
    FNeedsPaint = false;
  }
  return FSurface;
}

void TCustomDIBControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(*this, Button, Shift, X, Y);
}

void TCustomDIBControl::MouseMove(TShiftState, int, int) {}

void TCustomDIBControl::MouseWheel(int, TShiftState) {}

void TCustomDIBControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(*this, Button, Shift, X, Y);
}

void TCustomDIBControl::AdvanceTimers(int) {}
