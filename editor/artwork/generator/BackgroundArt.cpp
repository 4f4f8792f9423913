/*
 * Paints the panel's fixed background, the MIDI strip and the lit gain-meter bar with cairo.
 * DrawPanel builds the panel in painter's order: a brushed base plate, the header and command row,
 * three raised sections, then titles, knob scales, value wells, switch labels, the meter print and
 * the side-chain print, each layer landing on top of the ones before it. Positions come from the
 * layout tables. Every texture comes from a TNoise with a fixed seed per plate, so each build
 * draws the same pixels. DrawMeterRows serves both the dim printed meter and the full-intensity
 * meter picture, so the two line up row for row.
 */
#include "BackgroundArt.h"

#include <cmath>
#include <string>

#include "KnobArt.h"
#include "PanelLayout.h"
#include "model/Parameters.h"

namespace {

using namespace layout;

// Section titles are amber with 1.6 px tracking; the other styles keep the default engraving and
// no tracking.
const TTextStyle kTitle{TFace::SansBold, 10, palette::kAmber, 1.6};
const TTextStyle kKnobLabel{TFace::SansBold, 9, palette::kLabel};
const TTextStyle kSmallLabel{TFace::SansBold, 8, palette::kLabel};
const TTextStyle kScale{TFace::Narrow, 8, palette::kDimLabel};

// Brushed metal: a vertical gradient with horizontal streaks of slightly varying brightness.
void BrushedPlate(cairo_t* cr, TBox box, TRgb top, TRgb bottom, uint32_t seed) {
  // The pattern only varies along y, from the box's top to its bottom, so the plate gets the same
  // vertical gradient at every x.
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, box.Top, 0, box.Bottom());
  cairo_pattern_add_color_stop_rgb(fill, 0, top.R, top.G, top.B);
  cairo_pattern_add_color_stop_rgb(fill, 1, bottom.R, bottom.G, bottom.B);
  cairo_set_source(cr, fill);
  cairo_rectangle(cr, box.Left, box.Top, box.Width, box.Height);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  // Noise is read in a fixed order: one value per row start, then two per streak. Changing how
  // many values any streak takes shifts every later streak. Each plate gets its own seed so no two
  // plates share a pattern.
  TNoise noise(seed);
  for (int y = box.Top; y < box.Bottom(); ++y) {
    // The row's first streak starts somewhere in [Left-60, Left), so rows don't all break at the
    // same x; the start is clamped to Left when drawing.
    double x = box.Left + (noise.Next() + 1) * 30 - 60;
    while (x < box.Right()) {
      // Streaks are 40 to just under 220 px long. Positive noise lightens by up to 2.2% white and
      // negative noise darkens by up to 4% black, so the plate stays close to its gradient.
      const double length = 40 + (noise.Next() + 1) * 90;
      const double n = noise.Next();
      if (n > 0) cairo_set_source_rgba(cr, 1, 1, 1, 0.022 * n);
      else cairo_set_source_rgba(cr, 0, 0, 0, -0.04 * n);
      // Only the start is clamped to the box's left edge; the streak keeps its full length.
      cairo_rectangle(cr, std::max<double>(x, box.Left), y, length, 1);
      cairo_fill(cr);
      x += length;
    }
  }
}

// A raised plate with a bevel: a light upper-left edge and a dark lower-right edge.
void RaisedSection(cairo_t* cr, TBox box, uint32_t seed) {
  // The drop shadow is 1 px wider on each side and 2 px taller at the bottom, so it shows along
  // the sides and under the plate.
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  RoundedRect(cr, box.Left - 1, box.Top, box.Width + 2, box.Height + 2, 5);
  cairo_fill(cr);
  // Clipping to the rounded outline gives the square-edged brushed texture its round corners.
  cairo_save(cr);
  RoundedRect(cr, box.Left, box.Top, box.Width, box.Height, 4);
  cairo_clip(cr);
  BrushedPlate(cr, box, {0.225, 0.232, 0.248}, {0.165, 0.170, 0.183}, seed);
  cairo_restore(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.09);
  // The half-pixel inset centres the 1 px highlight on whole pixels, so it stays sharp and isn't
  // smeared over two.
  RoundedRect(cr, box.Left + 0.5, box.Top + 0.5, box.Width - 1, box.Height - 1, 4);
  cairo_stroke(cr);
}

// A recessed well: darker than the plate, shadow inside along the top, light lip at the bottom.
void Well(cairo_t* cr, double x, double y, double w, double h, double radius, TRgb colour) {
  // The lip sticks out 0.5 px on the left, top and right but 1 px below, so the faint light edge
  // reads mostly along the bottom.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
  RoundedRect(cr, x - 0.5, y - 0.5, w + 1, h + 1.5, radius + 0.5);
  cairo_fill(cr);
  SetColour(cr, colour);
  RoundedRect(cr, x, y, w, h, radius);
  cairo_fill(cr);
  cairo_save(cr);
  RoundedRect(cr, x, y, w, h, radius);
  cairo_clip(cr);
  // The inner shadow fades from 60% black at the top edge to nothing 4 px down. The clip keeps the
  // paint inside the well, and past the last stop the gradient stays transparent.
  cairo_pattern_t* shadow = cairo_pattern_create_linear(0, y, 0, y + 4);
  cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.6);
  cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
  cairo_set_source(cr, shadow);
  cairo_paint(cr);
  cairo_pattern_destroy(shadow);
  cairo_restore(cr);
}

// A screw head: a shadow 1 px below, a radial gradient lit from the upper left, and a slot 6 px
// long through the centre at slotAngle radians.
void Screw(cairo_t* cr, double cx, double cy, double slotAngle) {
  CircleShadow(cr, cx, cy + 1, 4, 2, 0.6);
  cairo_pattern_t* head = cairo_pattern_create_radial(cx - 1.5, cy - 1.5, 0.5, cx, cy, 4.5);
  cairo_pattern_add_color_stop_rgb(head, 0, 0.62, 0.63, 0.66);
  cairo_pattern_add_color_stop_rgb(head, 1, 0.22, 0.23, 0.25);
  cairo_set_source(cr, head);
  cairo_arc(cr, cx, cy, 4, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(head);
  cairo_set_line_width(cr, 1.2);
  cairo_set_source_rgba(cr, 0.05, 0.05, 0.06, 0.9);
  const double dx = std::cos(slotAngle) * 3, dy = std::sin(slotAngle) * 3;
  cairo_move_to(cr, cx - dx, cy - dy);
  cairo_line_to(cr, cx + dx, cy + dy);
  cairo_stroke(cr);
}

void DrawHeader(cairo_t* cr, const TFonts& fonts) {
  // The header's darker plate covers the base plate that DrawPanel has already painted.
  BrushedPlate(cr, kHeader, {0.15, 0.155, 0.165}, {0.09, 0.093, 0.10}, 11);
  // Amber hairline and a light edge where the header meets the command row.
  SetColour(cr, palette::kAmber, 0.55);
  // The hairline sits 3 px above the header's bottom and runs across the full panel width.
  cairo_rectangle(cr, 0, kHeader.Bottom() - 3, kPanelWidth, 1);
  cairo_fill(cr);
  const TTextStyle logo{TFace::SansBold, 27, palette::kCream, 0.5};
  DrawText(cr, fonts, logo, 22, 41, "ZUL-5", TAlign::Left);
  // A small caret after the logo: it opens the zoom menu.
  const double caretX = 22 + TextWidth(cr, fonts, logo, "ZUL-5") + 5;
  SetColour(cr, palette::kAmber, 0.75);
  cairo_move_to(cr, caretX, 34);
  cairo_line_to(cr, caretX + 7, 34);
  cairo_line_to(cr, caretX + 3.5, 38);
  cairo_close_path(cr);
  cairo_fill(cr);
  DrawText(cr, fonts, TTextStyle{TFace::Sans, 9, palette::kDimLabel, 2.2}, 126, 29, "DOWNWARD EXPANDER",
           TAlign::Left);
  DrawText(cr, fonts, TTextStyle{TFace::Sans, 9, palette::kDimLabel, 2.2}, 126, 41, "NOISE GATE", TAlign::Left);
  // The maker: a small ring mark and the name.
  const double markX = 372, markY = 32;
  cairo_set_line_width(cr, 2);
  SetColour(cr, palette::kAmber);
  // The arc runs from -0.35π to 1.6π, leaving a small gap at the upper right of the ring; a short
  // tail runs out toward the lower right.
  cairo_arc(cr, markX, markY, 7, -M_PI * 0.35, M_PI * 1.6);
  cairo_stroke(cr);
  cairo_move_to(cr, markX + 3, markY + 3);
  cairo_line_to(cr, markX + 8, markY + 8);
  cairo_stroke(cr);
  DrawText(cr, fonts, TTextStyle{TFace::SansBold, 13, palette::kLabel, 0.4}, 386, 37, "Quelvorn Audio",
           TAlign::Left);
  // Top corner screws, each with its own slot angle.
  Screw(cr, 9, 9, 0.6);
  Screw(cr, kPanelWidth - 9, 9, 2.1);
}

void DrawCommandRow(cairo_t* cr) {
  // The command row is a dark recess: a flat fill, then a 5 px shadow that fades down from its top
  // edge.
  SetColour(cr, {0.06, 0.062, 0.068});
  cairo_rectangle(cr, kCommandRow.Left, kCommandRow.Top, kCommandRow.Width, kCommandRow.Height);
  cairo_fill(cr);
  cairo_pattern_t* shadow = cairo_pattern_create_linear(0, kCommandRow.Top, 0, kCommandRow.Top + 5);
  cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, 0.7);
  cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
  cairo_set_source(cr, shadow);
  cairo_rectangle(cr, kCommandRow.Left, kCommandRow.Top, kCommandRow.Width, 5);
  cairo_fill(cr);
  cairo_pattern_destroy(shadow);
  // Separators between the groups of commands.
  for (const double x : {185.0, 329.0, 473.0}) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
    cairo_rectangle(cr, x, kCommandRow.Top + 5, 1, kCommandRow.Height - 10);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
    cairo_rectangle(cr, x + 1, kCommandRow.Top + 5, 1, kCommandRow.Height - 10);
    cairo_fill(cr);
  }
}

// Scale ticks outside the arc and the label in the gap below it.
void DrawKnobPrint(cairo_t* cr, const TFonts& fonts, TBox box, const char* label, bool big) {
  // The knob centre and the arc's radius and width come from TKnobGeometry, built on the box
  // width.
  const TKnobGeometry g{static_cast<double>(box.Width)};
  const double cx = box.Left + g.CenterX(), cy = box.Top + g.CenterY();
  // Ticks start 2 px outside the arc's outer edge (radius plus half the arc width) and are 2 px
  // long, or 2.5 px on big knobs.
  const double inner = g.ArcRadius() + g.ArcWidth() / 2 + 2, outer = inner + (big ? 2.5 : 2.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  // Eleven ticks at tenths of the travel. Ticks 0, 5 and 10 are major: thicker, more opaque and 1
  // px longer.
  for (int tick = 0; tick <= 10; ++tick) {
    const double a = TKnobGeometry::Angle(tick / 10.0);
    const bool major = tick % 5 == 0;
    SetColour(cr, palette::kDimLabel, major ? 0.9 : 0.55);
    cairo_set_line_width(cr, major ? 1.2 : 0.8);
    cairo_move_to(cr, cx + std::cos(a) * inner, cy + std::sin(a) * inner);
    cairo_line_to(cr, cx + std::cos(a) * (outer + (major ? 1 : 0)), cy + std::sin(a) * (outer + (major ? 1 : 0)));
    cairo_stroke(cr);
  }
  // The label's baseline is 4 px (big knob) or 3 px above the box bottom, in the gap under the
  // arc.
  const double baseline = box.Top + box.Height - (big ? 4 : 3);
  DrawText(cr, fonts, big ? kKnobLabel : kSmallLabel, cx, baseline, label, TAlign::Center);
}

void DrawValueWindow(cairo_t* cr, TBox field) {
  // The well reaches 2 px beyond the value field on every side.
  Well(cr, field.Left - 2, field.Top - 2, field.Width + 4, field.Height + 4, 2.5, {0.02, 0.021, 0.024});
}

// Rows of three pixels (two lit, one gap) counted from the bottom, coloured by the row's gain:
// green near full gain, teal from -6 dB, blue below -12 dB. An open gate lights the whole bar, so
// no colour may read as a warning; a closed gate leaves the bar dark.
void DrawMeterRows(cairo_t* cr, double x, double y, double intensity) {
  const TBox box = kGainMeterLeft;
  // Rows are spaced 3 px apart and are 2 px tall, counted up from the bottom; a row is drawn only
  // if both of its lit pixels fit. A height of 90 gives rows with bottoms 0, 3, … 87, 30 rows in
  // all.
  for (int bottom = 0; bottom + 2 <= box.Height; bottom += 3) {
    // A row's gain is its middle pixel as a fraction of the height. The 0.25 and 0.5 thresholds
    // are linear amplitudes near -12 dB and -6 dB. With height 90: bottom 0 gives 1/90 ≈ 0.011
    // (blue), bottom 30 gives 31/90 ≈ 0.34 (teal), bottom 60 gives 61/90 ≈ 0.68 (green).
    const double gain = (bottom + 1.0) / box.Height;
    TRgb colour = palette::kMeterOpen;
    if (gain < 0.25) colour = palette::kMeterShut;
    else if (gain < 0.5) colour = palette::kMeterHalf;
    // Intensity dims every layer, including the white mixed into the highlight. So the 0.16 print
    // stays evenly dark, and 1.0 gives the lit bar.
    colour = Scale(colour, intensity);
    // This turns the bottom-up count into a y from the top: bottom 0 lands on the box's last two
    // pixel rows.
    const double top = y + box.Height - bottom - 2;
    // Each row has three layers: a darker body inset 1 px, the colour inset 2 px, and a 1 px
    // highlight inset 3 px along its top.
    SetColour(cr, Scale(colour, 0.55));
    cairo_rectangle(cr, x + 1, top, box.Width - 2, 2);
    cairo_fill(cr);
    SetColour(cr, colour);
    cairo_rectangle(cr, x + 2, top, box.Width - 4, 2);
    cairo_fill(cr);
    SetColour(cr, Mix(colour, Scale({1, 1, 1}, intensity), 0.45));
    cairo_rectangle(cr, x + 3, top, box.Width - 6, 1);
    cairo_fill(cr);
  }
}

// The dim LED rows of both gain meters, their well and the dB scale. The lit bar is the
// meter picture; a gain of 1 lights the whole bar.
void DrawMeterPrint(cairo_t* cr, const TFonts& fonts) {
  const TBox left = kGainMeterLeft, right = kGainMeterRight;
  // One well frames both meters with 4 px to spare. DrawMeterRows takes the row size from
  // kGainMeterLeft for both meters.
  Well(cr, left.Left - 4, left.Top - 4, right.Right() - left.Left + 8, left.Height + 8, 3, {0.02, 0.021, 0.024});
  DrawMeterRows(cr, left.Left, left.Top, 0.16);
  DrawMeterRows(cr, right.Left, right.Top, 0.16);
  DrawText(cr, fonts, kSmallLabel, (left.Left + right.Right()) / 2.0, left.Top - 8, "GAIN", TAlign::Center);
  DrawText(cr, fonts, kSmallLabel, left.CenterX(), left.Bottom() + 13, "L", TAlign::Center);
  DrawText(cr, fonts, kSmallLabel, right.CenterX(), right.Bottom() + 13, "R", TAlign::Center);
  const struct {
    const char* Text;
    double Gain;
  } marks[] = {{"0", 1.0}, {"-3", 0.7079}, {"-6", 0.5012}, {"-12", 0.2512}, {"-24", 0.0631}};
  // Each mark's gain is the linear amplitude of its dB label. Its tick sits that fraction of the
  // height above the meter's bottom, rounded to a whole row plus 0.5 so the 1 px line is sharp.
  // For a 90 px meter, -6 dB gives 90 × 0.5012 ≈ 45.1, so the tick lies 45 rows above the bottom.
  for (const auto& mark : marks) {
    const double y = std::round(left.Bottom() - left.Height * mark.Gain) + 0.5;
    SetColour(cr, palette::kDimLabel, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, left.Left - 9, y);
    cairo_line_to(cr, left.Left - 6, y);
    cairo_stroke(cr);
    // Labels are right-aligned 2 px left of the tick. Their baseline sits 3 px below it, so the 8
    // px figures sit roughly centred on the tick.
    DrawText(cr, fonts, kScale, left.Left - 11, y + 3, mark.Text, TAlign::Right);
  }
}

void DrawSwitchLabels(cairo_t* cr, const TFonts& fonts) {
  for (const TSwitchPlace& place : kSwitches) {
    // Big switches carry their label above their middle. Small ones carry it left of the cap,
    // right-aligned 6 px clear of it.
    if (place.Big) {
      DrawText(cr, fonts, kKnobLabel, place.Box.CenterX(), place.Box.Top + 8, place.Label, TAlign::Center);
    } else {
      const TBox cap = kSmallSwitchCap;
      DrawText(cr, fonts, kKnobLabel, place.Box.Left + cap.Left - 6, place.Box.Top + cap.Top + 11, place.Label,
               TAlign::Right);
    }
  }
}

void DrawSideChainPrint(cairo_t* cr, const TFonts& fonts) {
  const TBox box = kSideChainSelector;
  const TKnobGeometry g{static_cast<double>(box.Width)};
  const double cx = box.Left + g.CenterX(), cy = box.Top + g.CenterY();
  // The source's item names around the selector, the first to the left.
  const auto names = DescriptionOf(kParamSideChain).Items;
  for (int position = 0; position < static_cast<int>(names.size()); ++position) {
    // Each name sits 9 px beyond the arc radius, at the angle of its selector position. It then
    // shifts 6 px for each step away from position 1: position 0 moves 6 px left and position 2
    // moves 6 px right, pushing neighbouring names apart.
    const double a = SelectorAngle(position), radius = g.ArcRadius() + 9;
    DrawText(cr, fonts, TTextStyle{TFace::Sans, 8, palette::kLabel}, cx + std::cos(a) * radius + (position - 1) * 6,
             cy + std::sin(a) * radius + 3, names[static_cast<std::size_t>(position)], TAlign::Center);
  }
  DrawText(cr, fonts, kSmallLabel, cx, box.Bottom() - 3, "Side-chain", TAlign::Center);
  // The MIDI key group: a thin frame with its title, a label over the upper and under the lower key.
  const TBox keyL = kKeyLeftSelector, keyR = kKeyRightSelector;
  // Key L's label goes above its selector and Key R's below; the amber title sits 17 px above Key
  // L.
  DrawText(cr, fonts, kSmallLabel, keyL.CenterX(), keyL.Top - 4, "Key L", TAlign::Center);
  DrawText(cr, fonts, kSmallLabel, keyR.CenterX(), keyR.Bottom() + 10, "Key R", TAlign::Center);
  DrawText(cr, fonts, TTextStyle{TFace::SansBold, 8, palette::kAmber, 1.2}, keyL.CenterX() + 1, keyL.Top - 17,
           "MIDI", TAlign::Center);
}

// An etched rule: a dark line with a light line under it.
void EtchedRule(cairo_t* cr, double x0, double x1, double y) {
  cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
  cairo_rectangle(cr, x0, y, x1 - x0, 1);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
  cairo_rectangle(cr, x0, y + 1, x1 - x0, 1);
  cairo_fill(cr);
}

// A section's title in its top left corner, followed by a rule up to `ruleEnd`.
void SectionTitle(cairo_t* cr, const TFonts& fonts, TBox section, const char* title, double ruleEnd) {
  // The title's baseline is 16 px down and 10 px in from the section's corner. The rule starts 8
  // px after the measured title and sits 4 px above the baseline.
  const double x = section.Left + 10, baseline = section.Top + 16;
  DrawText(cr, fonts, kTitle, x, baseline, title, TAlign::Left);
  const double ruleStart = x + TextWidth(cr, fonts, kTitle, title) + 8;
  // The rule is skipped when the title already reaches ruleEnd, where its width would be zero or
  // negative.
  if (ruleEnd > ruleStart) EtchedRule(cr, ruleStart, ruleEnd, baseline - 4);
}

void DrawSectionTitles(cairo_t* cr, const TFonts& fonts) {
  // Each rule ends near the next item to the right of its title. The indexes into kSwitches depend
  // on that table's order.
  SectionTitle(cr, fonts, kGateSection, "GATE", kSwitches[0].Box.Left);
  SectionTitle(cr, fonts, kSideChainSection, "SIDE-CHAIN", kSwitches[3].Box.Left - 40);
  SectionTitle(cr, fonts, kCurveSection, "CURVE", kCurveDisplay.Left - 10);
  // The window the live transfer curve is drawn into.
  Well(cr, kCurveDisplay.Left - 2, kCurveDisplay.Top - 2, kCurveDisplay.Width + 4, kCurveDisplay.Height + 4, 2.5,
       {0.02, 0.021, 0.024});
}

}  // namespace

void DrawPanel(TCanvas& canvas, const TFonts& fonts) {
  cairo_t* cr = canvas.Context();
  // The base plate covers the whole panel. The order of the calls below matters, because each one
  // paints over what is already there.
  BrushedPlate(cr, {0, 0, kPanelWidth, kPanelHeight}, palette::kPanelTop, palette::kPanelBottom, 7);
  DrawHeader(cr, fonts);
  DrawCommandRow(cr);
  // Each section has its own seed, so their streaks differ.
  RaisedSection(cr, kGateSection, 21);
  RaisedSection(cr, kSideChainSection, 22);
  RaisedSection(cr, kCurveSection, 23);
  DrawSectionTitles(cr, fonts);
  // Each knob gets its scale and label, then the well behind its value field.
  for (const TKnobPlace& knob : kKnobs) {
    DrawKnobPrint(cr, fonts, knob.Box, knob.Label, knob.Big);
    DrawValueWindow(cr, knob.ValueField);
  }
  DrawSwitchLabels(cr, fonts);
  DrawMeterPrint(cr, fonts);
  DrawSideChainPrint(cr, fonts);
  // The bottom corner screws sit 7 px from the bottom edge, 2 px closer than the top pair.
  Screw(cr, 9, kPanelHeight - 7, 1.2);
  Screw(cr, kPanelWidth - 9, kPanelHeight - 7, 0.3);
}

void DrawMidiStrip(TCanvas& canvas, const TFonts& fonts) {
  cairo_t* cr = canvas.Context();
  // The strip takes its size from the canvas, not from the layout constants.
  const TBox strip{0, 0, canvas.Width(), canvas.Height()};
  BrushedPlate(cr, strip, {0.11, 0.115, 0.125}, {0.07, 0.072, 0.08}, 31);
  SetColour(cr, palette::kAmber, 0.5);
  cairo_rectangle(cr, 0, 0, strip.Width, 1);
  cairo_fill(cr);
  // The dark bottom and right edges are added to one path and filled together.
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  cairo_rectangle(cr, 0, strip.Height - 1, strip.Width, 1);
  cairo_rectangle(cr, strip.Width - 1, 0, 1, strip.Height);
  cairo_fill(cr);
  DrawText(cr, fonts, TTextStyle{TFace::SansBold, 9, palette::kAmber, 1.0}, 8, 16, "MIDI", TAlign::Left);
  // "Ch" is right-aligned 5 px left of the channel selector.
  DrawText(cr, fonts, TTextStyle{TFace::SansBold, 8, palette::kLabel}, kMidiChannelSelector.Left - 5, 16, "Ch",
           TAlign::Right);
  DrawText(cr, fonts, TTextStyle{TFace::Sans, 8, palette::kDimLabel}, 178, 16, "Controller learn", TAlign::Center);
}

// The lit meter bar is one frame the size of the left meter. It is painted opaque in the printed
// well's colour, then its rows are drawn at full intensity, so it covers the dim print exactly.
TGeneratedPicture MakeGainMeter(int step) {
  const TBox box = kGainMeterLeft;
  TCanvas canvas(box.Width, box.Height, step);
  SetColour(canvas.Context(), {0.02, 0.021, 0.024});
  cairo_paint(canvas.Context());
  DrawMeterRows(canvas.Context(), 0, 0, 1.0);
  return TGeneratedPicture{"Gain Meter", canvas.PixelWidth(), canvas.PixelHeight(), false, canvas.Pixels()};
}
