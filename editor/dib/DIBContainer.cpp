/*
 * Image containers and the form that stacks them. A container places its background picture
 * centred in its bounds and keeps its controls back to front. It turns every change into a form
 * rectangle through TDIBForm::Invalidate. Repaint later composes each rectangle, starting from the
 * frontmost container that hides it and ending with the overlay. Mouse events go through Target,
 * which follows FCapture while any button in FButtonsHeld is down and otherwise hit-tests the
 * overlay and then the containers from front to back.
 */
#include "editor/dib/DIBContainer.h"

#include <algorithm>

namespace {

// Bit of a button in FButtonsHeld: mbLeft gives 1, mbRight 2, mbMiddle 4.
unsigned ButtonBit(TMouseButton Button) { return 1u << static_cast<unsigned>(Button); }

// Where a picture centred in Area starts.
int CentredStart(int Start, int Length, int PictureLength) { return Start + (Length - PictureLength) / 2; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TDIBImageContainer

TDIBImageContainer::TDIBImageContainer(TDIBForm& Form) : FForm(Form), FBounds{0, 0, Form.Width(), Form.Height()} {
  // The background lies under every control surface, so a new list or index marks all controls for
  // repainting as well as dirtying the container.
  IndexMain.OnChange = [this] { BackgroundChanged(); };
}

void TDIBImageContainer::SetBounds(int Left, int Top, int Width, int Height) {
  const TRect bounds = RectOfSize(Left, Top, Width, Height);
  if (bounds == FBounds) return;
  // The old area is dirtied before the move so that what the container covered there is composed
  // again. BackgroundChanged then dirties the new area and repaints the controls, because the
  // centred picture shifts under them when the size changes.
  FForm.Invalidate(FBounds);
  FBounds = bounds;
  BackgroundChanged();
}

void TDIBImageContainer::Adopt(std::unique_ptr<TCustomDIBControl> Control) {
  // The parent is set before Invalidate, which only reaches the form once a control has one. The
  // new control goes last, so it is composed on top and found first by ControlAt.
  Control->FParent = this;
  FControls.push_back(std::move(Control));
  FControls.back()->Invalidate();
}

void TDIBImageContainer::BackgroundChanged() {
  for (const auto& control : FControls) control->FNeedsPaint = true;
  FForm.Invalidate(FBounds);
}

void TDIBImageContainer::Invalidate(const TRect& Area) {
  // Area is shifted into form coordinates and cut to the container, so a control reaching past the
  // container's edge dirties only the part inside.
  FForm.Invalidate(Intersection(Area.Offset(FBounds.Left, FBounds.Top), FBounds));
}

bool TDIBImageContainer::FillBackground(TDIBSurface& Surface, const TRect& Area) const {
  const TDIBImage* picture = IndexMain.Image();
  if (picture == nullptr) {
    Surface.Fill(Surface.Bounds(), 0u);
    return false;
  }
  // The picture's origin in container coordinates, matching Area: a container 100 wide with a
  // 60-wide picture puts it at 20, so Area.Left 30 copies from picture column 10. A picture wider
  // than the container gets a negative origin.
  const int left = CentredStart(0, FBounds.Width(), picture->Width);
  const int top = CentredStart(0, FBounds.Height(), picture->Height);
  // When Area reaches outside the picture, the surface is cleared to transparent first, because
  // Copy clips the transfer to the picture and leaves the rest untouched.
  const bool covered = Area.Left >= left && Area.Top >= top && Area.Right <= left + picture->Width &&
                       Area.Bottom <= top + picture->Height;
  if (!covered) Surface.Fill(Surface.Bounds(), 0u);
  Surface.Copy(*picture, Area.Left - left, Area.Top - top, Area.Width(), Area.Height(), 0, 0);
  return covered && picture->Opaque;
}

TCustomDIBControl* TDIBImageContainer::ControlAt(int X, int Y, bool WithDisabled) const {
  // The back-to-front list is walked in reverse, so the last-added control under the point wins.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TCustomDIBControl& control = **it;
    if (control.Visible() && (WithDisabled || control.Enabled()) && control.BoundsRect().Contains(X, Y))
      return &control;
  }
  return nullptr;
}

bool TDIBImageContainer::HidesBehind(const TRect& Area) const {
  const TDIBImage* picture = IndexMain.Image();
  if (picture == nullptr || !picture->Opaque) return false;
  // This uses form coordinates, and the picture's rectangle is cut to the container because parts
  // beyond FBounds are never composed. Area is hidden only when it lies wholly inside that
  // rectangle.
  const int left = CentredStart(FBounds.Left, FBounds.Width(), picture->Width);
  const int top = CentredStart(FBounds.Top, FBounds.Height(), picture->Height);
  const TRect placed = Intersection(FBounds, {left, top, left + picture->Width, top + picture->Height});
  return Intersection(placed, Area) == Area;
}

void TDIBImageContainer::ComposeInto(TDIBSurface& Canvas, const TRect& Clip) {
  // Nothing is drawn outside the container's bounds, even where a control or the picture extends
  // beyond them.
  const TRect area = Intersection(Clip, FBounds);
  if (area.Empty()) return;
  if (const TDIBImage* picture = IndexMain.Image()) {
    const int left = CentredStart(FBounds.Left, FBounds.Width(), picture->Width);
    const int top = CentredStart(FBounds.Top, FBounds.Height(), picture->Height);
    Canvas.Blend(*picture, area.Left - left, area.Top - top, area.Width(), area.Height(), area.Left, area.Top, 255);
  }
  for (const auto& control : FControls) {
    if (!control->Visible()) continue;
    const TRect placed = control->BoundsRect().Offset(FBounds.Left, FBounds.Top);
    const TRect part = Intersection(placed, area);
    if (part.Empty()) continue;
    // Surface() repaints the control first if it was invalidated. Marking the copy with
    // SurfaceOpaque lets Blend copy whole rows when Opacity is 255.
    TDIBImage surface = control->Surface().Image();
    surface.Opaque = control->SurfaceOpaque();
    Canvas.Blend(surface, part.Left - placed.Left, part.Top - placed.Top, part.Width(), part.Height(), part.Left,
                 part.Top, control->Opacity());
  }
}

// ---------------------------------------------------------------------------------------------
// TDIBForm

TDIBForm::TDIBForm(int Width, int Height, std::uint32_t Colour) : FCanvas(Width, Height), FColour(Colour) {
  // The whole canvas starts dirty, so the first Repaint fills all of it.
  InvalidateAll();
}

TDIBImageContainer& TDIBForm::AddContainer() {
  FContainers.push_back(std::make_unique<TDIBImageContainer>(*this));
  // A new container spans the whole form, so this dirties everything.
  Invalidate(FContainers.back()->BoundsRect());
  return *FContainers.back();
}

TDIBImageContainer& TDIBForm::Overlay() {
  // The overlay is created on first use and kept outside FContainers, so BringToFront never
  // reorders it, and ComposeRect and HitTest handle it on their own.
  if (!FOverlay) FOverlay = std::make_unique<TDIBImageContainer>(*this);
  return *FOverlay;
}

void TDIBForm::BringToFront(TDIBImageContainer& Container) {
  const auto it =
      std::find_if(FContainers.begin(), FContainers.end(), [&](const auto& c) { return c.get() == &Container; });
  if (it == FContainers.end() || it + 1 == FContainers.end()) return;
  // Moves Container to the end and keeps the others in order: with A chosen, [A, B, C] becomes [B,
  // C, A]. A container that is not found, or is already last, changes nothing.
  std::rotate(it, it + 1, FContainers.end());
  Invalidate(Container.BoundsRect());
}

bool TDIBForm::InFront(const TDIBImageContainer& Container) const {
  return !FContainers.empty() && FContainers.back().get() == &Container;
}

void TDIBForm::Invalidate(const TRect& Area) { FDirty.Add(Intersection(Area, FCanvas.Bounds())); }

std::vector<TRect> TDIBForm::Repaint() {
  // Each taken rectangle is composed, and the same list is returned.
  std::vector<TRect> areas = FDirty.Take();
  for (const TRect& area : areas) ComposeRect(area);
  return areas;
}

void TDIBForm::ComposeRect(const TRect& Area) {
  // From the frontmost container whose opaque picture covers the area: nothing behind it shows.
  auto first = FContainers.begin();
  // The search runs from front to back. When no container hides the area, first stays at the front
  // of the list.
  for (auto it = FContainers.end(); it != FContainers.begin();) {
    --it;
    if ((*it)->HidesBehind(Area)) {
      first = it;
      break;
    }
  }
  // The form colour is filled unless the starting container hides the area, as with an empty list
  // or a non-hiding first container. Containers before first are skipped entirely. The overlay is
  // composed last.
  if (first == FContainers.end() || !(*first)->HidesBehind(Area)) FCanvas.Fill(Area, OpaquePixel(FColour));
  for (auto it = first; it != FContainers.end(); ++it) (*it)->ComposeInto(FCanvas, Area);
  if (FOverlay) FOverlay->ComposeInto(FCanvas, Area);
}

TDIBForm::THit TDIBForm::HitTest(int X, int Y, bool WithDisabled) const {
  // The overlay takes the event only when one of its controls is under the pointer; otherwise the
  // containers are tried.
  if (FOverlay && FOverlay->BoundsRect().Contains(X, Y)) {
    const TRect& bounds = FOverlay->BoundsRect();
    if (TCustomDIBControl* control = FOverlay->ControlAt(X - bounds.Left, Y - bounds.Top, WithDisabled))
      return {control, X - bounds.Left - control->Left(), Y - bounds.Top - control->Top()};
  }
  for (auto it = FContainers.rbegin(); it != FContainers.rend(); ++it) {
    const TRect& bounds = (*it)->BoundsRect();
    if (!bounds.Contains(X, Y)) continue;
    // The frontmost container under the pointer takes the event, with or without a control.
    const int x = X - bounds.Left;
    const int y = Y - bounds.Top;
    TCustomDIBControl* control = (*it)->ControlAt(x, y, WithDisabled);
    // A container with no control here still takes the event: the search stops and no control is
    // hit.
    if (control == nullptr) return {};
    return {control, x - control->Left(), y - control->Top()};
  }
  return {};
}

TDIBForm::THit TDIBForm::Target(int X, int Y) const {
  // Under capture, coordinates are relative to the captured control even outside it, so they can
  // be negative or beyond its size.
  if (FCapture == nullptr) return HitTest(X, Y);
  const TRect& container = FCapture->Parent()->BoundsRect();
  return {FCapture, X - container.Left - FCapture->Left(), Y - container.Top - FCapture->Top()};
}

void TDIBForm::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // OnPress runs before capture is set. When a button is already held, it reports the captured
  // control.
  if (OnPress) OnPress(Target(X, Y).Control);
  const THit hit = Target(X, Y);
  if (hit.Control == nullptr) return;
  // A press on no control leaves capture and FButtonsHeld unchanged.
  FCapture = hit.Control;
  FButtonsHeld |= ButtonBit(Button);
  hit.Control->MouseDown(Button, Shift, hit.X, hit.Y);
}

void TDIBForm::MouseMove(TShiftState Shift, int X, int Y) {
  const THit hit = Target(X, Y);
  if (hit.Control != nullptr) hit.Control->MouseMove(Shift, hit.X, hit.Y);
}

void TDIBForm::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Target is taken before capture can be released, so the last release still reaches the captured
  // control.
  const THit hit = Target(X, Y);
  FButtonsHeld &= ~ButtonBit(Button);
  // Capture ends only with the last button: left down, right down, left up leaves 2 in
  // FButtonsHeld and keeps the capture.
  if (FButtonsHeld == 0) FCapture = nullptr;
  if (hit.Control != nullptr) hit.Control->MouseUp(Button, Shift, hit.X, hit.Y);
}

void TDIBForm::MouseWheel(int Notches, TShiftState Shift, int X, int Y) {
  const THit hit = Target(X, Y);
  // A zero turn reaches neither the handler nor the control. Otherwise the handler runs before the
  // control's own MouseWheel.
  if (hit.Control == nullptr || Notches == 0) return;
  if (hit.Control->OnMouseWheel) hit.Control->OnMouseWheel(*hit.Control, Notches, Shift);
  hit.Control->MouseWheel(Notches, Shift);
}

void TDIBForm::AdvanceTime(int Milliseconds) {
  // Visits every control of every container, then the overlay's controls, back to front.
  ForEachControl([&](TCustomDIBControl& control) { control.AdvanceTimers(Milliseconds); });
}
