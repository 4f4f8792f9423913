// The pictures of what the gate does, drawn at any size from one description in logical units
// (Scale: pixels per logical pixel): the transfer curve with the threshold, the range and a
// live dot, and the scrolling history of key level, output level and gain reduction on one dB
// scale. The editor's activity view and a host's inline display draw with them.
#pragma once

#include <cstdint>

#include "core/ActivityRing.h"
#include "editor/CurveDisplay.h"
#include "editor/dib/DIBSurface.h"

class TDIBFont;

namespace activity_drawing {

// Both axes of the curve and the history's scale run from kFloorDb to 0 dB.
constexpr double kFloorDb = -72.0;
constexpr double kGridStepDb = 12.0;

constexpr std::uint32_t kWell = 0x121316;       // the plots' background, a dark recess
constexpr std::uint32_t kGrid = 0x2A2D33;       // dB lines
constexpr std::uint32_t kUnity = 0x4E525A;      // the curve plot's diagonal
constexpr std::uint32_t kCurve = 0xFFA838;      // the panel's amber
constexpr std::uint32_t kThreshold = 0xE0A040;  // the threshold's line
constexpr std::uint32_t kRange = 0x8A6A3A;      // the floor the range keeps
constexpr std::uint32_t kKey = 0xE6E6E6;        // the key level
constexpr std::uint32_t kOutput = 0x5FC28E;     // the output level
constexpr std::uint32_t kReduction = 0xE0553A;  // the gain reduction band
constexpr std::uint32_t kDot = 0xFFFFFF;

// A linear level (or gain) in dB, held within [kFloorDb - 1, +6] dB so that silence and overs
// stay drawable; kFloorDb - 1 stands for silence.
double LevelDb(float Level);

// Where the dot sits: the key level and the gain applied, both linear.
struct TLiveDot {
  float Key = 0.0f;
  float Gain = 1.0f;
};

// The curve plot in Area: grid, unity diagonal, the range's floor, the threshold and the curve of
// Settings.
void DrawCurvePlot(TDIBSurface& Surface, const TRect& Area, const TCurveSettings& Settings, double Scale);
// The dot on a curve plot in Area: key level against key level times gain, kept inside.
void DrawLiveDot(TDIBSurface& Surface, const TRect& Area, const TLiveDot& Dot, double Scale);

// The history plot in Area, a column per pixel, oldest at the left: Columns[Area.Width()]
// summaries (Frames 0: a gap, drawn hatched; below 0: before the record, left empty), the gain reduction as a band from the
// top, the output level filled from the bottom, the key level as a line, and the threshold.
void DrawHistoryPlot(TDIBSurface& Surface, const TRect& Area, const GateActivity* Columns, double ThresholdDb,
                     double Scale);

// The dB marks of the scale beside a plot of height Area, right-aligned to Right.
void DrawDbScale(TDIBSurface& Surface, const TDIBFont& Font, const TRect& Area, int Right);

}  // namespace activity_drawing
