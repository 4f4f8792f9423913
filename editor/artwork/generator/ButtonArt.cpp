/*
 * Draws the switch, command-button and spin-box pictures as strips of frames. Switches and command
 * buttons have four frames side by side; IsPressed and IsLit read them as released-dark,
 * pressed-lit, released-lit and pressed-dark. ForEachFrame draws each frame with the origin at its
 * corner. Command buttons, and spin backs that are given one, start from PaintUnderlay, which
 * copies the background beneath their place at the underlay's zoom step. FromCanvas packs each
 * finished canvas into a TGeneratedPicture.
 */
#include "ButtonArt.h"

#include <cmath>

namespace {

constexpr int kFrames = 4;

// Frame 0 is released and dark, 1 pressed and lit, 2 released and lit, 3 pressed and dark.
bool IsPressed(int frame) { return frame == 1 || frame == 3; }
bool IsLit(int frame) { return frame == 1 || frame == 2; }

// A push cap with an amber lamp slot; pressed caps sit one pixel lower, darker, with less shadow.
void DrawSwitchCap(cairo_t* cr, TBox cap, int frame) {
  const bool pressed = IsPressed(frame), lit = IsLit(frame);
  // The cap is inset half a pixel so its 1 px outline falls on whole pixels; a pressed cap moves 1
  // px down.
  const double x = cap.Left + 0.5, w = cap.Width - 1.0, h = cap.Height - 1.0;
  const double y = cap.Top + 0.5 + (pressed ? 1.0 : 0.0);
  // Bezel: the dark hole the cap sits in.
  SetColour(cr, palette::kWell, 0.9);
  // The bezel reaches 2 px past the cap at the sides and top and 3 px below it, leaving room for
  // the lowered pressed cap and for the shadow.
  RoundedRect(cr, cap.Left - 2.0, cap.Top - 2.0, cap.Width + 4.0, cap.Height + 5.0, 4);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
  cairo_set_line_width(cr, 1);
  RoundedRect(cr, cap.Left - 1.5, cap.Top - 1.5, cap.Width + 3.0, cap.Height + 4.0, 3.5);
  cairo_stroke(cr);
  // Only a released cap casts a shadow, 1.5 px below it.
  if (!pressed) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    RoundedRect(cr, x, y + 1.5, w, h, 3);
    cairo_fill(cr);
  }
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
  // A pressed cap uses the same three-stop gradient darkened to 78%.
  const double shade = pressed ? 0.78 : 1.0;
  cairo_pattern_add_color_stop_rgb(fill, 0, 0.40 * shade, 0.41 * shade, 0.43 * shade);
  cairo_pattern_add_color_stop_rgb(fill, 0.5, 0.25 * shade, 0.26 * shade, 0.28 * shade);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0.17 * shade, 0.175 * shade, 0.19 * shade);
  cairo_set_source(cr, fill);
  RoundedRect(cr, x, y, w, h, 3);
  // The path is kept after the fill, so the same outline is then stroked dark.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.8);
  cairo_stroke(cr);
  // The top highlight is fainter when pressed; the line width is still the 1 set for the bezel.
  cairo_set_source_rgba(cr, 1, 1, 1, pressed ? 0.10 : 0.22);
  cairo_move_to(cr, x + 3, y + 1.0);
  cairo_line_to(cr, x + w - 3, y + 1.0);
  cairo_stroke(cr);

  // The lamp: a slot across the middle of the cap.
  const double slotW = std::round(w * 0.56), slotH = 3;
  // The slot is 56% of the cap width and 3 px tall, centred and rounded to whole pixels so its
  // edges stay sharp. For a 40 px cap, w is 39 and slotW is round(21.84) = 22.
  const double slotX = std::round(x + (w - slotW) / 2), slotY = std::round(y + (h - slotH) / 2);
  SetColour(cr, palette::kWell);
  RoundedRect(cr, slotX - 1, slotY - 1, slotW + 2, slotH + 2, 1.5);
  cairo_fill(cr);
  // The glow goes down first so the lamp paints over its middle; an unlit slot shows amber at 20%.
  if (lit) RectGlow(cr, slotX, slotY, slotW, slotH, 4, palette::kAmber, 0.45);
  SetColour(cr, lit ? palette::kAmber : Scale(palette::kAmber, 0.2));
  RoundedRect(cr, slotX, slotY, slotW, slotH, 1);
  cairo_fill(cr);
  if (lit) {
    SetColour(cr, palette::kAmberHot, 0.9);
    cairo_rectangle(cr, slotX + 1, slotY + 1, slotW - 2, 1);
    cairo_fill(cr);
  }
}

void DrawButtonBody(cairo_t* cr, double x, double y, double w, double h, bool pressed) {
  // A dark outline 0.5 px outside the body, then the body inset 0.5 px. Released bodies shade from
  // light at the top to dark; pressed ones from dark to light.
  SetColour(cr, {0.02, 0.02, 0.025}, 0.9);
  RoundedRect(cr, x - 0.5, y - 0.5, w + 1, h + 1, 3);
  cairo_fill(cr);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + h);
  if (pressed) {
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.11, 0.115, 0.125);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.19, 0.195, 0.21);
  } else {
    cairo_pattern_add_color_stop_rgb(fill, 0, 0.33, 0.34, 0.36);
    cairo_pattern_add_color_stop_rgb(fill, 0.5, 0.235, 0.24, 0.26);
    cairo_pattern_add_color_stop_rgb(fill, 1, 0.18, 0.185, 0.20);
  }
  cairo_set_source(cr, fill);
  RoundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 2.5);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);
  cairo_set_line_width(cr, 1);
  // A pressed body gets a dark inner line along its top in place of the released highlight.
  if (pressed) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);  // inner shadow along the top
    cairo_move_to(cr, x + 2, y + 1.5);
    cairo_line_to(cr, x + w - 2, y + 1.5);
  } else {
    cairo_set_source_rgba(cr, 1, 1, 1, 0.2);
    cairo_move_to(cr, x + 2.5, y + 1.5);
    cairo_line_to(cr, x + w - 2.5, y + 1.5);
  }
  cairo_stroke(cr);
}

void DrawLamp(cairo_t* cr, double x, double y, bool lit) {
  // The glow goes first, then a dark disc of radius 2.4 and the lamp of radius 1.8; a lit lamp
  // adds a small hot spot up and to the left.
  if (lit) RectGlow(cr, x - 1.5, y - 1.5, 3, 3, 3, palette::kAmber, 0.5);
  SetColour(cr, palette::kWell);
  cairo_arc(cr, x, y, 2.4, 0, 2 * M_PI);
  cairo_fill(cr);
  SetColour(cr, lit ? palette::kAmber : Scale(palette::kAmber, 0.25));
  cairo_arc(cr, x, y, 1.8, 0, 2 * M_PI);
  cairo_fill(cr);
  if (lit) {
    SetColour(cr, palette::kAmberHot);
    cairo_arc(cr, x - 0.4, y - 0.4, 0.6, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

// A five-pin DIN socket, the MIDI symbol.
void DrawMidiSocket(cairo_t* cr, double cx, double cy, bool lit) {
  const TRgb colour = lit ? palette::kAmber : palette::kLabel;
  SetColour(cr, colour);
  cairo_set_line_width(cr, 1.1);
  cairo_arc(cr, cx, cy, 5.3, 0, 2 * M_PI);
  cairo_stroke(cr);
  // Five pins at angles from π to 2π in eighth turns. With y growing downward they run from the
  // left, over the top, to the right, on a 3 px radius lowered 0.6 px.
  for (int pin = 0; pin < 5; ++pin) {
    const double a = M_PI + pin * M_PI / 4;
    cairo_arc(cr, cx + std::cos(a) * 3.0, cy + std::sin(a) * 3.0 + 0.6, 0.75, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // A small filled notch at the top of the ring, in the socket's colour.
  cairo_rectangle(cr, cx - 1, cy - 5.3, 2, 1.5);
  cairo_fill(cr);
}

void DrawCaption(cairo_t* cr, const TFonts& fonts, const char* caption, TCaptionKind kind, double w, double h,
                 int frame) {
  const bool pressed = IsPressed(frame), lit = IsLit(frame);
  const double drop = pressed ? 1 : 0;
  // The baseline is 3.5 px below the middle, rounded, and drops 1 px with a pressed cap. A 20 px
  // button gives round(13.5) = 14, or 15 pressed.
  const double baseline = std::round(h / 2 + 3.5) + drop;
  TTextStyle style{TFace::SansBold, 9, pressed ? Scale(palette::kLabel, 0.85) : palette::kLabel};
  switch (kind) {
    case TCaptionKind::Plain:
      DrawText(cr, fonts, style, w / 2, baseline, caption, TAlign::Center);
      break;
    case TCaptionKind::Lamp:
      // The lamp sits 7 px from the left edge, and the caption moves 4 px right to clear it; a lit
      // lamp also turns the caption amber.
      DrawLamp(cr, 7, h / 2 + drop, lit);
      if (lit) style.Colour = palette::kAmber;
      DrawText(cr, fonts, style, w / 2 + 4, baseline, caption, TAlign::Center);
      break;
    case TCaptionKind::ABSelect: {
      // Off selects slot A, on selects slot B: the selected letter is lit.
      TTextStyle a = style, b = style;
      (lit ? b : a).Colour = palette::kAmber;
      (lit ? a : b).Colour = palette::kDimLabel;
      // The letters sit 5 px either side of the centred slash, aligned against it.
      DrawText(cr, fonts, a, w / 2 - 5, baseline, "A", TAlign::Right);
      DrawText(cr, fonts, TTextStyle{TFace::Sans, 9, palette::kDimLabel}, w / 2, baseline, "/", TAlign::Center);
      DrawText(cr, fonts, b, w / 2 + 5, baseline, "B", TAlign::Left);
      break;
    }
    case TCaptionKind::MidiSocket:
      // The socket is drawn instead of text; the caption string is not used here.
      DrawMidiSocket(cr, w / 2, h / 2 + drop, lit);
      break;
  }
}

TGeneratedPicture FromCanvas(const char* name, const TCanvas& canvas, bool masked) {
  return TGeneratedPicture{name, canvas.PixelWidth(), canvas.PixelHeight(), masked, canvas.Pixels()};
}

}  // namespace

TGeneratedPicture MakeSwitch(const char* name, int width, int height, TBox cap, int step) {
  // Caps are drawn on a bare canvas with no underlay, and the picture is marked masked.
  TCanvas canvas(width, height, step, kFrames);
  ForEachFrame(canvas, width, kFrames, [&](cairo_t* cr, int frame) { DrawSwitchCap(cr, cap, frame); });
  return FromCanvas(name, canvas, true);
}

TGeneratedPicture MakeCommandButton(const TFonts& fonts, const char* name, const char* caption, TCaptionKind kind,
                                    const TCanvas& underlay, TBox place) {
  const int w = place.Width, h = place.Height;
  // Using the underlay's step keeps the copied background and the button at the same pixel size.
  TCanvas canvas(w, h, underlay.Step(), kFrames);
  ForEachFrame(canvas, w, kFrames, [&](cairo_t* cr, int frame) {
    // Every frame starts from the background under place; the body is inset 1 px from the frame's
    // edges.
    PaintUnderlay(cr, underlay, place);
    DrawButtonBody(cr, 1, 1, w - 2, h - 2, IsPressed(frame));
    DrawCaption(cr, fonts, caption, kind, w, h, frame);
  });
  return FromCanvas(name, canvas, false);
}

TGeneratedPicture MakeSpinBack(const char* name, int width, int height, bool masked, const TCanvas* underlay,
                               TBox place, int arrowWidth, int step) {
  TCanvas canvas(width, height, step);
  cairo_t* cr = canvas.Context();
  // The underlay is optional; with nullptr the window is drawn without a copied background.
  if (underlay != nullptr) PaintUnderlay(cr, *underlay, place);
  // A recessed display window: dark glass, shadow along the top, light lip along the bottom.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
  // The light lip fills from y = 1 to the bottom and the glass from 0 to height-1, so only the
  // lip's bottom row stays visible.
  RoundedRect(cr, 0, 1, width, height - 1, 3);
  cairo_fill(cr);
  cairo_pattern_t* glass = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(glass, 0, 0.015, 0.016, 0.018);
  cairo_pattern_add_color_stop_rgb(glass, 1, 0.065, 0.068, 0.075);
  cairo_set_source(cr, glass);
  RoundedRect(cr, 0, 0, width, height - 1, 3);
  cairo_fill(cr);
  cairo_pattern_destroy(glass);
  // A dark line along the top edge, 2 px in from either end.
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_rectangle(cr, 2, 0, width - 4, 1);
  cairo_fill(cr);
  // The column where the arrows go.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.05);
  // The arrow column is the last arrowWidth pixels: a faint light fill, with a dark 1 px divider
  // just to its left.
  cairo_rectangle(cr, width - arrowWidth, 1, arrowWidth - 1, height - 3);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
  cairo_rectangle(cr, width - arrowWidth - 1, 1, 1, height - 3);
  cairo_fill(cr);
  return FromCanvas(name, canvas, masked);
}

TGeneratedPicture MakeSpinArrows(const char* name, int frameWidth, int height, int step) {
  constexpr int kArrowFrames = 3;  // none pressed, upper pressed, lower pressed
  TCanvas canvas(frameWidth, height, step, kArrowFrames);
  cairo_t* cr = canvas.Context();
  // With an odd height the lower arrow gets the extra row: height 17 gives the upper arrow rows
  // 0–7 and the lower arrow rows 8–16.
  const int upperRows = height / 2;  // rows 0 .. height/2 - 1 take the upper arrow
  for (int frame = 0; frame < kArrowFrames; ++frame) {
    for (int arrow = 1; arrow <= 2; ++arrow) {
      // Arrow 1 is the upper and arrow 2 the lower. Frame n presses arrow n, and frame 0 presses
      // neither.
      const bool pressed = frame == arrow;
      const double top = arrow == 1 ? 0 : upperRows, rows = arrow == 1 ? upperRows : height - upperRows;
      // Frames are placed by hand at x0 rather than through ForEachFrame, so nothing clips them to
      // their frame.
      const double x0 = frame * frameWidth;
      if (pressed) {
        SetColour(cr, palette::kAmber, 0.22);
        // The pressed tint leaves out the frame's last column and the first and last row of its
        // half.
        cairo_rectangle(cr, x0, top + 1, frameWidth - 1, rows - 2);
        cairo_fill(cr);
      }
      // The arrows are centred over the first frameWidth-1 columns, and each is nudged 0.5 px
      // toward the line between the two halves.
      const double cx = x0 + (frameWidth - 1) / 2.0, cy = top + rows / 2.0 + (arrow == 1 ? 0.5 : -0.5);
      // dir -1 points the triangle up and 1 points it down: a 7 px base with the tip 3.5 px away.
      const double dir = arrow == 1 ? -1 : 1;
      SetColour(cr, pressed ? palette::kAmberHot : palette::kLabel, pressed ? 1.0 : 0.85);
      cairo_move_to(cr, cx - 3.5, cy - dir * 1.75);
      cairo_line_to(cr, cx + 3.5, cy - dir * 1.75);
      cairo_line_to(cr, cx, cy + dir * 1.75);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  return FromCanvas(name, canvas, true);
}
