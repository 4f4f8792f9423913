// Drawing helpers shared by every picture of the generator: an owned cairo canvas, the label
// fonts loaded from files through FreeType, the colour scheme and a few shapes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/PanelTable.h"

using TBox = panel::TBox;

struct TRgb {
  double R, G, B;
};

// The scheme: charcoal panel, warm amber light, cream text.
namespace palette {
constexpr TRgb kPanelTop = {0.205, 0.212, 0.226};
constexpr TRgb kPanelBottom = {0.135, 0.140, 0.152};
constexpr TRgb kWell = {0.055, 0.058, 0.064};
constexpr TRgb kLabel = {0.80, 0.81, 0.83};
constexpr TRgb kDimLabel = {0.56, 0.57, 0.60};
constexpr TRgb kAmber = {1.00, 0.66, 0.22};
constexpr TRgb kAmberHot = {1.00, 0.86, 0.55};
constexpr TRgb kCream = {1.00, 1.00, 225.0 / 255.0};
constexpr TRgb kGreen = {0.36, 0.90, 0.38};
// The gain meter, from full gain down: calm greens into cool blue as the gate closes.
constexpr TRgb kMeterOpen = {0.40, 0.88, 0.45};
constexpr TRgb kMeterHalf = {0.24, 0.78, 0.72};
constexpr TRgb kMeterShut = {0.32, 0.56, 0.98};
}  // namespace palette

// An ARGB32 surface with its drawing context, for a picture of Frames frames side by side (or one
// above the other for a Column), each FrameWidth x Height logical pixels, drawn at a zoom step.
// Each frame is Scaled(FrameWidth) x Scaled(Height) pixels; the context is scaled so that drawing
// happens in logical pixels.
class TCanvas {
 public:
  enum TStack { Row, Column };
  TCanvas(int FrameWidth, int Height, int Step, int Frames = 1, TStack Stack = Row);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  cairo_t* Context() const { return FContext; }
  cairo_surface_t* Surface() const { return FSurface; }
  // Logical size of the whole picture.
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Its size in pixels.
  int PixelWidth() const { return FPixelWidth; }
  int PixelHeight() const { return FPixelHeight; }
  int Step() const { return FStep; }
  // Pixels as 0xAARRGGBB, premultiplied, rows top first.
  std::vector<uint32_t> Pixels() const;

 private:
  int FWidth, FHeight, FStep, FPixelWidth, FPixelHeight;
  cairo_surface_t* FSurface;
  cairo_t* FContext;
};

// Draws the frames of a strip: draw(context, frame) runs once per frame with the origin moved to
// the frame's corner and drawing clipped to the frame.
void ForEachFrame(TCanvas& canvas, int frameWidth, int frames, const std::function<void(cairo_t*, int)>& draw);
void ForEachFrameDown(TCanvas& canvas, int frameHeight, int frames, const std::function<void(cairo_t*, int)>& draw);
// Paints the pixels of Underlay that a control at Place (logical, in Underlay's coordinates)
// covers, so that an opaque picture starts from exactly what lies beneath it at the same step.
// Drawn at the current origin (a frame's left edge).
void PaintUnderlay(cairo_t* cr, const TCanvas& underlay, TBox place);

enum class TFace { SansBold, Sans, NarrowBold, Narrow };
enum class TAlign { Left, Center, Right };

// The label faces, opened once. Paths come from fontconfig or the Debian font folder.
class TFonts {
 public:
  TFonts();
  ~TFonts();
  TFonts(const TFonts&) = delete;
  TFonts& operator=(const TFonts&) = delete;

  cairo_font_face_t* Face(TFace face) const;
  void* FreeTypeFace(TFace face) const;  // FT_Face
  // The file of a Liberation face; throws if none is found.
  static std::string FindFile(const char* family, bool bold);

 private:
  void* FLibrary;  // FT_Library
  std::vector<void*> FFaces;  // FT_Face
  std::vector<cairo_font_face_t*> FCairoFaces;
};

void SetColour(cairo_t* cr, TRgb colour, double alpha = 1.0);
TRgb Mix(TRgb a, TRgb b, double t);
TRgb Scale(TRgb colour, double factor);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

struct TTextStyle {
  TFace Face;
  double Size;
  TRgb Colour;
  double Tracking = 0;  // extra space between letters, px
  bool Engraved = true;  // a dark shadow above and a faint light below, as printed on metal
};
// Draws a text with its baseline at y; x is the left end, centre or right end by align.
void DrawText(cairo_t* cr, const TFonts& fonts, const TTextStyle& style, double x, double y,
              const std::string& text, TAlign align);
double TextWidth(cairo_t* cr, const TFonts& fonts, const TTextStyle& style, const std::string& text);

// A deterministic noise source, so that every build draws the same texture.
class TNoise {
 public:
  explicit TNoise(uint32_t seed) : FState(seed) {}
  double Next();  // uniform in [-1, 1)

 private:
  uint32_t FState;
};

// Soft shadow of a circle, drawn as rings of falling opacity.
void CircleShadow(cairo_t* cr, double cx, double cy, double radius, double spread, double alpha);
// Soft glow around a rectangle of light.
void RectGlow(cairo_t* cr, double x, double y, double w, double h, double spread, TRgb colour, double alpha);
