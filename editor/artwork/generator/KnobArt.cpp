/*
 * Draws the knob strips and the side-chain selector with cairo, one frame at a time, and returns
 * them as masked pictures. Each knob frame is laid down back to front: the groove, the amber value
 * arc, the knob body, then the pointer, all sized from TKnobGeometry so the background can line up
 * with them. A knob strip stacks its frames in a column and turns a value of 0..1 into an angle
 * through TKnobGeometry::Angle. The selector lays its three frames side by side, lighting one lamp
 * in each and aiming the pointer with SelectorAngle.
 */
#include "KnobArt.h"

#include <cmath>

namespace {

constexpr double kPi = M_PI;

// The groove the value arc lights up.
void DrawArcTrack(cairo_t* cr, const TKnobGeometry& g) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The lip is drawn first, wider and 0.8 lower, so the darker well stroked over it leaves only a
  // thin light edge showing below the groove.
  cairo_set_line_width(cr, g.ArcWidth() + 1.6);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.07);  // the lit lower lip of the groove
  cairo_arc(cr, g.CenterX(), g.CenterY() + 0.8, g.ArcRadius(), TKnobGeometry::Angle(0), TKnobGeometry::Angle(1));
  cairo_stroke(cr);
  cairo_set_line_width(cr, g.ArcWidth() + 1.0);
  SetColour(cr, palette::kWell);
  cairo_arc(cr, g.CenterX(), g.CenterY(), g.ArcRadius(), TKnobGeometry::Angle(0), TKnobGeometry::Angle(1));
  cairo_stroke(cr);
}

void DrawLitArc(cairo_t* cr, const TKnobGeometry& g, double value) {
  // Without this return, a zero-length arc with round caps would still leave an amber dot at the
  // start of the scale in frame 0.
  if (value <= 0) return;
  const double start = TKnobGeometry::Angle(0);
  const double end = TKnobGeometry::Angle(value);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // Three strokes at 0.07 alpha, 6.6, 4.4 and 2.2 units wider than the arc, stack up so the halo
  // grows denser toward the arc's centre line.
  for (int i = 3; i >= 1; --i) {  // glow
    cairo_set_line_width(cr, g.ArcWidth() + 2.2 * i);
    SetColour(cr, palette::kAmber, 0.07);
    cairo_arc(cr, g.CenterX(), g.CenterY(), g.ArcRadius(), start, end);
    cairo_stroke(cr);
  }
  cairo_set_line_width(cr, g.ArcWidth() - 0.4);
  SetColour(cr, palette::kAmber);
  cairo_arc(cr, g.CenterX(), g.CenterY(), g.ArcRadius(), start, end);
  cairo_stroke(cr);
  // The hot core is 35 % of the arc width but never under 1 unit: about 1.53 for the 84 knob and
  // 1.24 for the 68 one.
  cairo_set_line_width(cr, std::max(1.0, g.ArcWidth() * 0.35));
  SetColour(cr, palette::kAmberHot, 0.8);
  cairo_arc(cr, g.CenterX(), g.CenterY(), g.ArcRadius(), start, end);
  cairo_stroke(cr);
}

// Skirt with knurling and a spun-metal cap, lit from above. Identical in every frame.
void DrawKnobBody(cairo_t* cr, const TKnobGeometry& g) {
  const double cx = g.CenterX(), cy = g.CenterY(), r = g.CapRadius();
  // The skirt reaches 0.045 Size beyond the cap, to 0.33 Size in all, well inside the arc radius
  // of 0.405 Size, so the body never covers the groove.
  const double skirt = r + g.Size * 0.045;
  CircleShadow(cr, cx, cy + g.Size * 0.035, skirt, g.Size * 0.06, 0.75);

  cairo_pattern_t* skirtFill = cairo_pattern_create_linear(0, cy - skirt, 0, cy + skirt);
  cairo_pattern_add_color_stop_rgb(skirtFill, 0, 0.30, 0.31, 0.33);
  cairo_pattern_add_color_stop_rgb(skirtFill, 1, 0.07, 0.07, 0.08);
  cairo_set_source(cr, skirtFill);
  cairo_arc(cr, cx, cy, skirt, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(skirtFill);

  // Knurling: fine radial ridges on the skirt.
  const int ridges = static_cast<int>(g.Size * 0.9);
  cairo_set_line_width(cr, 0.7);
  // One ridge per 0.9 units of Size, truncated: 75 ridges for the 84 knob and 61 for the 68 one.
  for (int i = 0; i < ridges; ++i) {
    const double a = 2 * kPi * i / ridges;
    // With y pointing down, sin a is -1 at the top, so light runs from 1 at the top to 0 at the
    // bottom, and the ridge alpha from 0.35 up to 0.60.
    const double light = 0.5 - 0.5 * std::sin(a);  // brighter at the top
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35 + 0.25 * (1 - light));
    cairo_move_to(cr, cx + std::cos(a) * (r + 0.5), cy + std::sin(a) * (r + 0.5));
    cairo_line_to(cr, cx + std::cos(a) * (skirt - 0.5), cy + std::sin(a) * (skirt - 0.5));
    cairo_stroke(cr);
  }
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
  // The span from 1.1π to 1.9π is the upper part of the circle, which gives the skirt a lit top
  // edge.
  cairo_arc(cr, cx, cy, skirt - 0.5, kPi * 1.1, kPi * 1.9);
  cairo_stroke(cr);

  // The cap: dark spun aluminium.
  cairo_pattern_t* capFill = cairo_pattern_create_linear(0, cy - r, 0, cy + r);
  cairo_pattern_add_color_stop_rgb(capFill, 0, 0.36, 0.37, 0.39);
  cairo_pattern_add_color_stop_rgb(capFill, 0.55, 0.19, 0.20, 0.215);
  cairo_pattern_add_color_stop_rgb(capFill, 1, 0.12, 0.125, 0.135);
  cairo_set_source(cr, capFill);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  cairo_fill(cr);
  cairo_pattern_destroy(capFill);

  // The seed depends only on Size, not on the frame or value, so every frame of a strip starts
  // from the same seed.
  TNoise noise(0x5EED1u + static_cast<uint32_t>(g.Size));
  cairo_set_line_width(cr, 0.5);
  // Concentric rings 0.5 apart, from radius 1 to just inside the rim: a positive noise value n
  // lightens a ring at alpha 0.035·n, and a negative one darkens it at 0.05·(−n).
  for (double ring = 1.0; ring < r - 0.5; ring += 0.5) {
    const double n = noise.Next();
    if (n > 0) cairo_set_source_rgba(cr, 1, 1, 1, 0.035 * n);
    else cairo_set_source_rgba(cr, 0, 0, 0, -0.05 * n);
    cairo_arc(cr, cx, cy, ring, 0, 2 * kPi);
    cairo_stroke(cr);
  }
  // Reflections of the spun finish: two soft wedges, top left and bottom right.
  for (int side = 0; side < 2; ++side) {
    // 1.25π is the top left and 0.25π the bottom right. Each wedge spans ±0.35 rad, and its radial
    // fill peaks at 60 % of the radius, twice as bright on the top-left side.
    const double mid = side == 0 ? kPi * 1.25 : kPi * 0.25;
    cairo_pattern_t* sheen = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(sheen, 0.6, 1, 1, 1, side == 0 ? 0.10 : 0.05);
    cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, sheen);
    cairo_move_to(cr, cx, cy);
    cairo_arc(cr, cx, cy, r, mid - 0.35, mid + 0.35);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
  }
  // Bevel: light upper rim, dark lower rim.
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.22);
  cairo_arc(cr, cx, cy, r - 0.5, kPi * 1.05, kPi * 1.95);
  cairo_stroke(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
  cairo_arc(cr, cx, cy, r - 0.5, kPi * 0.1, kPi * 0.9);
  cairo_stroke(cr);
}

void DrawPointer(cairo_t* cr, const TKnobGeometry& g, double angle) {
  const double cx = g.CenterX(), cy = g.CenterY(), r = g.CapRadius();
  const double dx = std::cos(angle), dy = std::sin(angle);
  // The pointer runs from 38 % to 90 % of the cap radius. The dark slot is wider and lies 0.6
  // lower than the cream line, so it shows as a shadow beneath it.
  const double inner = r * 0.38, outer = r * 0.90;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, g.Size * 0.05);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.55);  // engraved slot
  cairo_move_to(cr, cx + dx * inner, cy + dy * inner + 0.6);
  cairo_line_to(cr, cx + dx * outer, cy + dy * outer + 0.6);
  cairo_stroke(cr);
  cairo_set_line_width(cr, g.Size * 0.03);
  SetColour(cr, palette::kCream);
  cairo_move_to(cr, cx + dx * inner, cy + dy * inner);
  cairo_line_to(cr, cx + dx * outer, cy + dy * outer);
  cairo_stroke(cr);
}

void DrawKnobFrame(cairo_t* cr, const TKnobGeometry& g, double value) {
  DrawArcTrack(cr, g);
  DrawLitArc(cr, g, value);
  // The body is drawn after both arcs and the pointer after the body, so the pointer stays on top
  // of the cap.
  DrawKnobBody(cr, g);
  DrawPointer(cr, g, TKnobGeometry::Angle(value));
}

void DrawSelectorLamp(cairo_t* cr, const TKnobGeometry& g, int position, bool lit) {
  // The lamp sits on the value arc's circle at the position's angle. A dark well 1 unit wider
  // rings it, and when lit, a glow of 3.2 times its radius spreads under the bright lamp.
  const double a = SelectorAngle(position);
  const double radius = g.ArcRadius();
  const double x = g.CenterX() + std::cos(a) * radius, y = g.CenterY() + std::sin(a) * radius;
  const double lamp = g.Size * 0.04;
  SetColour(cr, palette::kWell);
  cairo_arc(cr, x, y, lamp + 1, 0, 2 * kPi);
  cairo_fill(cr);
  if (lit) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, lamp * 3.2);
    cairo_pattern_add_color_stop_rgba(glow, 0, palette::kAmber.R, palette::kAmber.G, palette::kAmber.B, 0.6);
    cairo_pattern_add_color_stop_rgba(glow, 1, palette::kAmber.R, palette::kAmber.G, palette::kAmber.B, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, x, y, lamp * 3.2, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
  }
  // An unlit lamp is amber scaled to 22 %, so every position stays visible.
  SetColour(cr, lit ? palette::kAmberHot : Scale(palette::kAmber, 0.22));
  cairo_arc(cr, x, y, lamp, 0, 2 * kPi);
  cairo_fill(cr);
}

TGeneratedPicture StripPicture(const char* name, const TCanvas& canvas) {
  // Every strip made here has Masked set, unlike the two opaque backgrounds.
  return TGeneratedPicture{name, canvas.PixelWidth(), canvas.PixelHeight(), true, canvas.Pixels()};
}

}  // namespace

// Value 0 gives 0.75π (down left), 0.5 gives 1.5π (straight up) and 1 gives 2.25π (down right),
// which leaves a 90° gap at the bottom.
double TKnobGeometry::Angle(double value) { return kPi * 0.75 + kPi * 1.5 * value; }

// Positions 0, 1 and 2 give −140°, −90° (straight up) and −40°, each 50° apart.
double SelectorAngle(int position) { return -kPi / 2 + (position - 1) * kPi * 50.0 / 180.0; }

TGeneratedPicture MakeKnobStrip(const char* name, int size, int frames, int step) {
  TCanvas canvas(size, size, step, frames, TCanvas::Column);
  const TKnobGeometry geometry{static_cast<double>(size)};
  ForEachFrameDown(canvas, size, frames, [&](cairo_t* cr, int frame) {
    // Frame 0 shows value 0 and the last frame value 1; with 101 frames, frame 37 shows 0.37.
    DrawKnobFrame(cr, geometry, static_cast<double>(frame) / (frames - 1));
  });
  return StripPicture(name, canvas);
}

TGeneratedPicture MakeSideChainSelector(int step) {
  constexpr int kSize = 68, kPositions = 3;
  TCanvas canvas(kSize, kSize, step, kPositions);
  const TKnobGeometry geometry{static_cast<double>(kSize)};
  ForEachFrame(canvas, kSize, kPositions, [&](cairo_t* cr, int frame) {
    // The lamps come first, so the body drawn next sits above their glow. Frame n lights lamp n
    // and turns the pointer to position n.
    for (int lamp = 0; lamp < kPositions; ++lamp) DrawSelectorLamp(cr, geometry, lamp, lamp == frame);
    DrawKnobBody(cr, geometry);
    DrawPointer(cr, geometry, SelectorAngle(frame));
  });
  return StripPicture("Side Chain Selector", canvas);
}
