// The base of every bitmap control: a rectangle on an image container with its own 32-bit
// surface. Before a paint the surface is filled with the part of the container's picture that
// lies beneath the control; the container then lays the surface over its picture with the
// control's Opacity. Invalidate asks for that to happen again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/dib/DIBGeometry.h"
#include "editor/dib/DIBSurface.h"

class TCustomDIBControl;
class TDIBImageContainer;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Keys and buttons held during a mouse event.
using TShiftState = unsigned;
// ssDouble marks the second press of a double-click.
enum TShiftFlag : TShiftState { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };

// Frames of a picture strip side by side or one above the other.
enum class TFrameStack { fsHorizontal, fsVertical };

using TNotifyEvent = std::function<void(TCustomDIBControl& Sender)>;
using TMouseEvent =
    std::function<void(TCustomDIBControl& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

class TCustomDIBControl {
 public:
  // The size a control has before anything sets it.
  static constexpr int kInitialSize = 32;

  virtual ~TCustomDIBControl() = default;
  TCustomDIBControl(const TCustomDIBControl&) = delete;
  TCustomDIBControl& operator=(const TCustomDIBControl&) = delete;

  int Left() const { return FBounds.Left; }
  int Top() const { return FBounds.Top; }
  int Width() const { return FBounds.Width(); }
  int Height() const { return FBounds.Height(); }
  // The control's rectangle in its container's coordinates.
  const TRect& BoundsRect() const { return FBounds; }
  void SetBounds(int Left, int Top, int Width, int Height);
  void SetSize(int Width, int Height) { SetBounds(Left(), Top(), Width, Height); }

  std::uint8_t Opacity() const { return FOpacity; }
  void SetOpacity(std::uint8_t Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }

  std::string Name;  // the component name the form knows the control by
  int Tag = 0;
  std::string Hint;
  bool ShowHint = false;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  // A turn of the mouse wheel over the control, Notches > 0 upwards, before the control's own
  // reaction.
  std::function<void(TCustomDIBControl& Sender, int Notches, TShiftState Shift)> OnMouseWheel;

  TDIBImageContainer* Parent() const { return FParent; }
  // True while the form the control belongs to is being set up.
  bool Loading() const;
  // Asks for a new paint of the whole control.
  void Invalidate();
  bool NeedsPaint() const { return FNeedsPaint; }
  // The control's surface, painted first if it was invalidated.
  const TDIBSurface& Surface();
  // Whether every pixel of the painted surface is opaque: it started as an opaque background,
  // and painting only lays pixels over it or fills with opaque colours.
  bool SurfaceOpaque() const { return FSurfaceOpaque; }

  // Mouse events in control coordinates, delivered by the form. The base versions raise
  // OnMouseDown and OnMouseUp; moves have no event of their own.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // The wheel: the base version does nothing.
  virtual void MouseWheel(int Notches, TShiftState Shift);
  // Moves the control's own timers on by Milliseconds.
  virtual void AdvanceTimers(int Milliseconds);

 protected:
  TCustomDIBControl();
  // Paints onto Surface, which already shows the container's picture beneath the control. Over
  // an opaque picture a control lays its pixels over what is there (Blend, BlendMask) or fills
  // with opaque colours, so that the surface stays opaque.
  virtual void Paint(TDIBSurface& Surface) = 0;

 private:
  friend class TDIBImageContainer;

  TDIBImageContainer* FParent = nullptr;
  TRect FBounds{0, 0, kInitialSize, kInitialSize};
  std::uint8_t FOpacity = 255;
  bool FVisible = true;
  bool FEnabled = true;
  bool FNeedsPaint = true;
  bool FSurfaceOpaque = false;
  TDIBSurface FSurface;
};
