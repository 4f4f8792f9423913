// The rotary knob: an integer Position in Min..Max shown as one frame of a strip of knob
// pictures and turned by dragging up and down (coarse and quantised, or fine with Shift).
#pragma once

#include <cstdint>

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBImageList.h"

class TQVDIBKnob : public TCustomDIBControl {
 public:
  TQVDIBKnob();

  TDIBImageLink IndexMain;                                   // the frame strip
  TDIBImageLink EffectLayer;                                 // drawn under the main strip with the same frame
  TNotifyEvent OnChange;                                     // a drag changed Position
  int CoarseQuant = 200;                                     // steps over the whole range in a coarse drag
  int CutTop = 0, CutLeft = 0, CutRight = 0, CutBottom = 0;  // margins that start no drag

  int Position() const { return FPosition; }
  // Sets the position from outside (the panel, the host, a reset): no change is reported, and a
  // following drag reports every position that differs from this one.
  void SetPosition(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Coarse() const { return FCoarse; }
  void SetCoarse(int Value) { FCoarse = Value > 0 ? Value : 1; }
  int Fine() const { return FFine; }
  void SetFine(int Value) { FFine = Value > 0 ? Value : 1; }
  int Frames() const { return FFrames; }
  void SetFrames(int Value);
  TFrameStack FrameStack() const { return FFrameStack; }
  void SetFrameStack(TFrameStack Value);
  std::uint8_t EffectOpacity() const { return FEffectOpacity; }
  void SetEffectOpacity(std::uint8_t Value);

  // The frame of the strip that the current Position shows.
  int FrameIndex() const;
  bool Dragging() const { return FDragging; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // Notches > 0 turn up: each by one coarse step (the range over CoarseQuant), with Shift by one
  // position. Reports the change.
  void MouseWheel(int Notches, TShiftState Shift) override;

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  void ResizeToFrame();
  // Moves to Value (clamped) and reports it if it differs from the last reported position.
  void MoveAndReport(std::int64_t Value);
  void MoveTo(int Value);
  // Repaints when the shown frame is no longer the one last painted.
  void FrameMayHaveChanged();
  float FineTarget(int DY) const;
  float CoarseTarget(int DY) const;

  int FPosition = 0;
  int FMax = 100;
  int FMin = 0;
  int FCoarse = 200;
  int FFine = 1000;
  int FFrames = 10;
  TFrameStack FFrameStack = TFrameStack::fsHorizontal;
  std::uint8_t FEffectOpacity = 0;
  int FPaintedFrame = -1;

  bool FDragging = false;
  bool FFineMode = false;
  int FAnchorY = 0;
  int FAnchorPosition = 0;
  int FLastPosition = 0;
};
