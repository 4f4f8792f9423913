// The LED meter: a level 0..1 shown as the lit part of a bar picture, growing from one edge;
// the rest of the control shows the background.
#pragma once

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBImageList.h"

enum class TMeterDirection { mdUp, mdDown, mdLeft, mdRight };

class TImageLEDMeter : public TCustomDIBControl {
 public:
  TImageLEDMeter();

  TDIBImageLink IndexMain;  // the full bar, the size of the control

  float Position() const { return FPosition; }
  // Levels above 1 become 1, below 0 or NaN become 0.
  void SetPosition(float Value);
  TMeterDirection Direction() const { return FDirection; }
  void SetDirection(TMeterDirection Value);
  // The part of the control the bar lights at the current level.
  TRect LitRect() const;

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  float FPosition = 0.5f;
  TMeterDirection FDirection = TMeterDirection::mdUp;
  TRect FPaintedRect{-1, -1, -1, -1};
};
