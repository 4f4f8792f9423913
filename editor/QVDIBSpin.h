// The spin control: an integer from a small range shown as text on a picture, with a column of
// two arrows at the right edge that step the value, and a drag up and down on the text.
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

  int Position() const { return FPosition; }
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

 protected:
  void SetMin(int Value);
  void SetMax(int Value);
  // Sets the text from Position; the base writes the decimal number.
  virtual void UpdateText();
  void SetText(std::string Value) { FText = std::move(Value); }
  void Paint(TDIBSurface& Surface) override;

 private:
  void RaiseChange();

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
};
