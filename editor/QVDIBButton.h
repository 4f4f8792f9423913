// The bitmap button: one of four frames of a picture strip, with three behaviours (a momentary
// action that reports on release, a latching switch and a radio button that report on press),
// an Active rectangle that alone takes presses, radio groups and an optional blink.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBImageList.h"
#include "editor/dib/DIBTimer.h"

enum class TButtonBehavior { bbAction, bbHold, bbRadio };

class EDIBButtonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TQVDIBButton : public TCustomDIBControl {
 public:
  static constexpr int kBlinkInterval = 250;

  TQVDIBButton();

  TDIBImageLink IndexMain;    // four frames: off, pressed on the way on, on, pressed on the way off
  TDIBImageLink EffectLayer;  // drawn under the main strip with the state's frame
  TNotifyEvent OnChange;
  bool Autosize = true;
  // The rectangle that takes presses, both ends inclusive, in control coordinates.
  int ActiveLeft = 0, ActiveTop = 0, ActiveRight = kInitialSize, ActiveBottom = kInitialSize;
  TButtonBehavior ButtonBehavior = TButtonBehavior::bbAction;
  int Tag2 = 0;
  bool Blink = false;

  int Group() const { return FGroup; }
  // Throws EDIBButtonError "Invalid group." for a negative group.
  void SetGroup(int Value);
  bool GetActive() const { return FState == 1 || FState == 2; }
  void SetActive(bool Value);
  float GetValue() const { return GetActive() ? 1.0f : 0.0f; }
  void SetValue(float X);
  std::uint8_t EffectOpacity() const { return FEffectOpacity; }
  void SetEffectOpacity(std::uint8_t Value);
  TFrameStack FrameStack() const { return FFrameStack; }
  void SetFrameStack(TFrameStack Value);

  int State() const { return FState; }
  // The frame the button shows now (blinking included).
  int ShownFrame() const;
  bool BlinkTimerEnabled() const { return FBlinkTimer.Enabled(); }
  bool BlinkPhase() const { return FBlinkPhase; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void AdvanceTimers(int Milliseconds) override { FBlinkTimer.Advance(Milliseconds); }

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  void Advance();
  void ClearGroup();
  void ImageChanged();
  void DrawFrame(TDIBSurface& Surface, const TDIBImage& Image, int Frame, std::uint8_t Opacity) const;

  std::uint8_t FState = 0;
  int FGroup = 0;
  std::uint8_t FEffectOpacity = 100;
  TFrameStack FFrameStack = TFrameStack::fsHorizontal;
  bool FBlinkPhase = true;
  TDIBTimer FBlinkTimer;
};
