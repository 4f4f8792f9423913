// The transfer curve in the CURVE section: output level against input level from -72 dB to
// 0 dB, as the gate's static curve gives it for the current Threshold, Ratio, Knee and Range (and
// its mirror while Ducking), computed with the gate's own curve arithmetic and drawn anti-aliased
// over a faint unity line. It repaints only when what it shows changes.
#pragma once

#include "editor/dib/DIBControl.h"

// The curve's settings as the processing takes them (linear threshold and range, knee in dB).
struct TCurveSettings {
  float Threshold = 0.01f;
  float Ratio = 4.0f;
  float Knee = 3.0f;
  float Range = 0.01f;
  bool Ducking = false;
  bool operator==(const TCurveSettings&) const = default;
};

// The settings the gate takes from the parameters' normalised values (kNumParams of them).
TCurveSettings CurveSettingsOf(const float* Values);
// The output level in dB for an input level in dB at Settings, as the gate's static curve has it.
double CurveOutputDb(const TCurveSettings& Settings, double InputDb);

class TCurveDisplay : public TCustomDIBControl {
 public:
  static constexpr double kFloorDb = -72.0;  // the lower end of both axes

  void SetSettings(const TCurveSettings& Settings);
  const TCurveSettings& Settings() const { return FSettings; }
  // The output level in dB for an input level in dB at the current settings.
  double OutputDb(double InputDb) const;
  // How many times the curve was drawn.
  int Paints() const { return FPaints; }

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  TCurveSettings FSettings;
  int FPaints = 0;
};
