// The knob strips (101 frames of a turned knob with a lit value arc) and the side-chain source
// selector (3 frames of a pointer knob with position lamps).
#pragma once

#include "ArtKit.h"
#include "DataWriter.h"

// Geometry of a knob drawn in a Size x Size frame; the background uses it to place the scale
// and the label in the gap at the bottom of the arc.
struct TKnobGeometry {
  double Size;
  double CenterX() const { return Size / 2; }
  double CenterY() const { return Size / 2; }
  double ArcRadius() const { return Size * 0.405; }
  double ArcWidth() const { return Size * 0.052; }
  double CapRadius() const { return Size * 0.285; }
  // Angle (cairo: 0 = east, clockwise) for a value 0..1; the arc runs over 270 degrees.
  static double Angle(double value);
};

// The frames lie one above the other.
TGeneratedPicture MakeKnobStrip(const char* name, int size, int frames, int step);
TGeneratedPicture MakeSideChainSelector(int step);

// Angles of the selector's three positions, for the lamps and the background's labels.
double SelectorAngle(int position);
