// The spin control: an integer from a small range shown as text on a picture, with a column of
// two arrows at the right edge that step the value (and repeat while held), a drag up and down
// on the text, and the mouse wheel.
// TQVDIBSpinNote and TQVMidiChSelector fix the range and the text.
#pragma once

#include <cstdint>
#include <string>

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBFont.h"
#include "editor/dib/DIBImageList.h"

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TQVCustomDIBSpin : public TCustomDIBControl {
 public:
  TQVCustomDIBSpin();

  TDIBImageLink IndexMain;  // background
  TDIBImageLink Arrows;     // three frames: none pressed, upper pressed, lower pressed
  TNotifyEvent OnChange;
  int TextOffsetX = 0;
  int TextOffsetY = 0;
  bool AutoSize = false;
  const TDIBFont* Font = nullptr;
  std::uint32_t FontColor = 0xFFFFFF;  // 0xRRGGBB

  // An arrow held down steps again after this delay, then at this interval (milliseconds).
  static constexpr int kRepeatDelay = 400;
  static constexpr int kRepeatInterval = 83;

  int Position() const { return FPosition; }
  // Sets the position from outside: no change is reported, and a following drag reports every
  // position that differs from this one.
  void SetPosition(int Value);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  int VerticalPixelsPerPosition() const { return FVerticalPixelsPerPosition; }
  void SetVerticalPixelsPerPosition(int Value) { FVerticalPixelsPerPosition = Value > 0 ? Value : 1; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  const std::string& Text() const { return FText; }
  int ArrowState() const { return FArrowState; }
  int ArrowWidth() const { return FArrowWidth; }
  // Where the text starts in the control, as painted.
  int TextX() const;
  int TextY() const;

  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // One position per notch, upwards for Notches > 0; reports a change.
  void MouseWheel(int Notches, TShiftState Shift) override;
  void AdvanceTimers(int Milliseconds) override;

 protected:
  void SetMin(int Value);
  void SetMax(int Value);
  // Sets the text from Position; the base writes the decimal number.
  virtual void UpdateText();
  void SetText(std::string Value) { FText = std::move(Value); }
  void Paint(TDIBSurface& Surface) override;

 private:
  void RaiseChange();
  void MoveTo(int Value);
  // An arrow's step: reported even at the end of the range.
  void StepAndReport(int Delta);

  int FPosition = 0;
  int FMin = 0;
  int FMax = 100;
  int FVerticalPixelsPerPosition = 2;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  std::string FText;
  int FArrowWidth = 0;
  int FArrowState = 0;
  bool FDragging = false;
  int FAnchorY = 0;
  int FAnchorPosition = 0;
  int FLastPosition = 0;
  int FHeldMilliseconds = 0;  // how long the arrow has been held
  int FRepeats = 0;           // steps repeated during this press
};
