// Image containers and the form that stacks them. A container shows a background picture,
// centred, and owns the controls placed on it; the form composes its containers back to front
// into one surface, keeps the list of what must be composed again, routes the mouse with
// capture while a button is held, and moves the controls' timers on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBImageList.h"
#include "editor/dib/DirtyRegion.h"

class TDIBForm;

class TDIBImageContainer {
 public:
  explicit TDIBImageContainer(TDIBForm& Form);
  TDIBImageContainer(const TDIBImageContainer&) = delete;
  TDIBImageContainer& operator=(const TDIBImageContainer&) = delete;

  // The background picture, centred in the container.
  TDIBImageLink IndexMain;

  TDIBForm& Form() const { return FForm; }
  // The container's rectangle in form coordinates.
  const TRect& BoundsRect() const { return FBounds; }
  void SetBounds(int Left, int Top, int Width, int Height);
  void SetTop(int Top) { SetBounds(FBounds.Left, Top, FBounds.Width(), FBounds.Height()); }

  // Creates a control on this container, on top of the ones already there.
  template <class TControl, class... TArgs>
  TControl& Add(TArgs&&... Args) {
    auto control = std::make_unique<TControl>(std::forward<TArgs>(Args)...);
    TControl& added = *control;
    Adopt(std::move(control));
    return added;
  }
  const std::vector<std::unique_ptr<TCustomDIBControl>>& Controls() const { return FControls; }

  // Area in container coordinates.
  void Invalidate(const TRect& Area);
  // Fills Surface with the background beneath Area (container coordinates), transparent where
  // there is no picture. Answers whether all of it is opaque.
  bool FillBackground(TDIBSurface& Surface, const TRect& Area) const;
  // The topmost visible and enabled control under (X, Y) in container coordinates; with
  // WithDisabled, a visible control that takes no mouse too.
  TCustomDIBControl* ControlAt(int X, int Y, bool WithDisabled = false) const;
  // Lays the part Clip (form coordinates) of the container and its controls onto Canvas.
  void ComposeInto(TDIBSurface& Canvas, const TRect& Clip);
  // Whether the container's own picture is opaque over all of Area (form coordinates), so that
  // nothing behind it shows there.
  bool HidesBehind(const TRect& Area) const;

 private:
  void Adopt(std::unique_ptr<TCustomDIBControl> Control);
  void BackgroundChanged();

  TDIBForm& FForm;
  TRect FBounds;
  std::vector<std::unique_ptr<TCustomDIBControl>> FControls;
};

class TDIBForm {
 public:
  // Colour is the opaque 0xRRGGBB shown where no container lies.
  TDIBForm(int Width, int Height, std::uint32_t Colour);
  TDIBForm(const TDIBForm&) = delete;
  TDIBForm& operator=(const TDIBForm&) = delete;

  int Width() const { return FCanvas.Width(); }
  int Height() const { return FCanvas.Height(); }

  // A new container in front of the others.
  TDIBImageContainer& AddContainer();
  // The one container that always lies in front of every other, whatever is brought to front.
  // It takes the mouse only where one of its controls is visible, so an empty overlay lets
  // every event through to the containers beneath.
  TDIBImageContainer& Overlay();
  void BringToFront(TDIBImageContainer& Container);
  // True if Container is the frontmost one.
  bool InFront(const TDIBImageContainer& Container) const;

  // While loading, controls neither clamp their settings against each other nor raise events.
  void BeginLoad() { FLoading = true; }
  void EndLoad() { FLoading = false; }
  bool Loading() const { return FLoading; }

  // Area in form coordinates.
  void Invalidate(const TRect& Area);
  void InvalidateAll() { Invalidate({0, 0, Width(), Height()}); }
  const TDirtyRegion& Dirty() const { return FDirty; }
  // Composes what was invalidated and answers the rectangles that changed on the canvas.
  std::vector<TRect> Repaint();
  const TDIBSurface& Canvas() const { return FCanvas; }

  // Mouse events in form coordinates. A press captures the control under the pointer until the
  // last held button is released; meanwhile moves and releases go to that control.
  // OnPress hears of every press first, with the control it is for (null for none).
  std::function<void(TCustomDIBControl* Target)> OnPress;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseMove(TShiftState Shift, int X, int Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // The wheel turns the control under the pointer (the captured one during a drag); Notches > 0
  // upwards.
  void MouseWheel(int Notches, TShiftState Shift, int X, int Y);
  TCustomDIBControl* CaptureControl() const { return FCapture; }
  // The control a press at (X, Y) would reach, ignoring capture; null for none.
  TCustomDIBControl* ControlAt(int X, int Y) const { return HitTest(X, Y).Control; }
  // The control whose tool tip shows at (X, Y): as ControlAt, and a dimmed control too, whose tip
  // may say why it takes no mouse.
  TCustomDIBControl* TipControlAt(int X, int Y) const { return HitTest(X, Y, true).Control; }

  void AdvanceTime(int Milliseconds);

  // Calls Visit for every control of every container, back to front.
  template <class TVisit>
  void ForEachControl(TVisit&& Visit) const {
    for (const auto& container : FContainers)
      for (const auto& control : container->Controls()) Visit(*control);
    if (FOverlay)
      for (const auto& control : FOverlay->Controls()) Visit(*control);
  }

 private:
  struct THit {
    TCustomDIBControl* Control = nullptr;
    int X = 0, Y = 0;  // control coordinates
  };
  THit HitTest(int X, int Y, bool WithDisabled = false) const;
  THit Target(int X, int Y) const;
  void ComposeRect(const TRect& Area);

  TDIBSurface FCanvas;
  std::uint32_t FColour;
  std::vector<std::unique_ptr<TDIBImageContainer>> FContainers;  // back to front
  std::unique_ptr<TDIBImageContainer> FOverlay;                   // made at its first use
  TDirtyRegion FDirty;
  TCustomDIBControl* FCapture = nullptr;
  unsigned FButtonsHeld = 0;
  bool FLoading = false;
};
