/*
 * Provides the drawing helpers for rendering panel artwork with cairo. TCanvas holds an ARGB32
 * surface whose user units are logical pixels, scaled to a zoom step, with several frames laid
 * side by side or stacked. ForEachFrame and ForEachFrameDown run a drawing callback once per
 * frame, clipped and translated to that frame. TFonts loads the exact Liberation faces through
 * fontconfig and FreeType. LayOut places glyphs from unhinted font metrics, so TextWidth and
 * DrawText agree at every scale. Pixels reads back the finished image.
 */
#include "ArtKit.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

// The pixel size is scaled per frame and then multiplied by the frame count. Every frame therefore
// gets the same whole number of pixels, and no frame boundary falls inside a pixel.
TCanvas::TCanvas(int FrameWidth, int Height, int Step, int Frames, TStack Stack)
    : FWidth(FrameWidth * (Stack == Row ? Frames : 1)),
      FHeight(Height * (Stack == Column ? Frames : 1)),
      FStep(Step),
      FPixelWidth(panel::Scaled(FrameWidth, Step) * (Stack == Row ? Frames : 1)),
      FPixelHeight(panel::Scaled(Height, Step) * (Stack == Column ? Frames : 1)),
      FSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FPixelWidth, FPixelHeight)),
      FContext(cairo_create(FSurface)) {
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo surface");
  // From here on, drawing is in logical units. The scale maps the logical size exactly onto the
  // pixel size.
  cairo_scale(FContext, static_cast<double>(FPixelWidth) / FWidth, static_cast<double>(FPixelHeight) / FHeight);
}

TCanvas::~TCanvas() {
  cairo_destroy(FContext);
  cairo_surface_destroy(FSurface);
}

std::vector<uint32_t> TCanvas::Pixels() const {
  cairo_surface_flush(FSurface);
  const unsigned char* data = cairo_image_surface_get_data(FSurface);
  const int stride = cairo_image_surface_get_stride(FSurface);
  std::vector<uint32_t> pixels(static_cast<std::size_t>(FPixelWidth) * static_cast<std::size_t>(FPixelHeight));
  // Rows are copied one by one because a cairo row may be padded past Width * 4 bytes. The flush
  // above makes cairo finish any pending drawing before the data is read.
  for (int y = 0; y < FPixelHeight; ++y) {
    std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(FPixelWidth)], data + y * stride,
                static_cast<std::size_t>(FPixelWidth) * 4);
  }
  return pixels;
}

void ForEachFrame(TCanvas& canvas, int frameWidth, int frames, const std::function<void(cairo_t*, int)>& draw) {
  cairo_t* cr = canvas.Context();
  for (int frame = 0; frame < frames; ++frame) {
    // Each frame's clip and translation are undone by the restore, so the callback always draws
    // from (0, 0) of its own frame in logical units.
    cairo_save(cr);
    cairo_rectangle(cr, frame * frameWidth, 0, frameWidth, canvas.Height());
    cairo_clip(cr);
    cairo_translate(cr, frame * frameWidth, 0);
    draw(cr, frame);
    cairo_restore(cr);
  }
}

void ForEachFrameDown(TCanvas& canvas, int frameHeight, int frames, const std::function<void(cairo_t*, int)>& draw) {
  cairo_t* cr = canvas.Context();
  for (int frame = 0; frame < frames; ++frame) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, frame * frameHeight, canvas.Width(), frameHeight);
    cairo_clip(cr);
    cairo_translate(cr, 0, frame * frameHeight);
    draw(cr, frame);
    cairo_restore(cr);
  }
}

void PaintUnderlay(cairo_t* cr, const TCanvas& underlay, TBox place) {
  cairo_save(cr);
  // Back to whole pixels at the current origin: the underlay is pixels already.
  double unitX = 1, unitY = 1;
  // Converting (1, 1) gives the device size of one user unit. Scaling by its inverse makes one
  // unit one pixel at the current origin.
  cairo_user_to_device_distance(cr, &unitX, &unitY);
  cairo_scale(cr, 1 / unitX, 1 / unitY);
  const TBox pixels = place.At(underlay.Step());
  // The source is offset by the place's pixel corner, so the underlay pixel at that corner lands
  // on the current origin.
  cairo_set_source_surface(cr, underlay.Surface(), -pixels.Left, -pixels.Top);
  cairo_paint(cr);
  cairo_restore(cr);
}

std::string TFonts::FindFile(const char* family, bool bold) {
  std::string found;
  if (FcInit()) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
      FcChar8* matchedFamily = nullptr;
      FcChar8* file = nullptr;
      // Only the face asked for: a substitute would change the metrics.
      if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
          std::strcmp(reinterpret_cast<const char*>(matchedFamily), family) == 0 &&
          FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found = reinterpret_cast<const char*>(file);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  if (!found.empty()) return found;
  std::string name = family;
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  // Spaces are removed from the family name, so "Liberation Sans Narrow" in bold becomes
  // LiberationSansNarrow-Bold.ttf in that folder.
  const std::string path = "/usr/share/fonts/truetype/liberation/" + name + (bold ? "-Bold.ttf" : "-Regular.ttf");
  if (std::filesystem::exists(path)) return path;
  throw std::runtime_error(std::string("font not found: ") + family + " (install fonts-liberation)");
}

TFonts::TFonts() : FLibrary(nullptr) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType");
  FLibrary = library;
  const struct {
    const char* Family;
    bool Bold;
  } files[] = {{"Liberation Sans", true}, {"Liberation Sans", false}, {"Liberation Sans Narrow", true},
               {"Liberation Sans Narrow", false}};
  // Face and FreeTypeFace index both vectors by the TFace value, so the order of this list is the
  // index each face gets.
  for (const auto& file : files) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, FindFile(file.Family, file.Bold).c_str(), 0, &face) != 0) {
      throw std::runtime_error("cannot open a Liberation font");
    }
    FFaces.push_back(face);
    FCairoFaces.push_back(cairo_ft_font_face_create_for_ft_face(face, 0));
  }
}

TFonts::~TFonts() {
  // The cairo faces wrap the FreeType faces, so they are destroyed first; the library goes last.
  for (cairo_font_face_t* face : FCairoFaces) cairo_font_face_destroy(face);
  for (void* face : FFaces) FT_Done_Face(static_cast<FT_Face>(face));
  FT_Done_FreeType(static_cast<FT_Library>(FLibrary));
}

cairo_font_face_t* TFonts::Face(TFace face) const { return FCairoFaces[static_cast<std::size_t>(face)]; }

void* TFonts::FreeTypeFace(TFace face) const { return FFaces[static_cast<std::size_t>(face)]; }

void SetColour(cairo_t* cr, TRgb colour, double alpha) {
  cairo_set_source_rgba(cr, colour.R, colour.G, colour.B, alpha);
}

// This is linear blending per channel: t = 0 gives a, t = 1 gives b, and t = 0.25 takes a quarter
// of the way from a to b.
TRgb Mix(TRgb a, TRgb b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

TRgb Scale(TRgb colour, double factor) { return {colour.R * factor, colour.G * factor, colour.B * factor}; }

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  const double quarter = M_PI / 2;
  // Starting a new sub-path stops cairo from drawing a line from any earlier current point to the
  // first arc. The four quarter arcs run clockwise from the top-right corner, and cairo joins them
  // with straight edges.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -quarter, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, quarter);
  cairo_arc(cr, x + r, y + h - r, r, quarter, 2 * quarter);
  cairo_arc(cr, x + r, y + r, r, 2 * quarter, 3 * quarter);
  cairo_close_path(cr);
}

namespace {

void SelectFont(cairo_t* cr, const TFonts& fonts, const TTextStyle& style) {
  cairo_set_font_face(cr, fonts.Face(style.Face));
  cairo_set_font_size(cr, style.Size);
  // Outlines as designed: the glyphs are filled as paths at their exact positions, at any scale.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// The text's glyphs from x = 0 on the baseline: unhinted advances and the face's kerning pairs,
// so that the spacing is the designer's at every size, plus the style's tracking.
std::vector<cairo_glyph_t> LayOut(const TFonts& fonts, const TTextStyle& style, const std::string& text,
                                  double& width) {
  const FT_Face face = static_cast<FT_Face>(fonts.FreeTypeFace(style.Face));
  // One font unit in user units. For example, size 10 on a 2048-unit face gives about 0.0049 per
  // unit.
  const double unit = style.Size / face->units_per_EM;
  std::vector<cairo_glyph_t> glyphs;
  double x = 0;
  FT_UInt previous = 0;
  for (const char c : text) {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<unsigned char>(c));
    // Kerning applies only between two glyphs that both exist; index 0 means the face has no glyph
    // for that character.
    if (previous != 0 && index != 0) {
      FT_Vector kerning{};
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_UNSCALED, &kerning) == 0) x += static_cast<double>(kerning.x) * unit;
    }
    // Tracking is added before every glyph but the first, so the width has no trailing tracking.
    if (!glyphs.empty()) x += style.Tracking;
    glyphs.push_back({index, x, 0});
    // Loading without scaling keeps horiAdvance in font units, which unit then converts to user
    // units.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) != 0) throw std::runtime_error("cannot load a glyph");
    x += static_cast<double>(face->glyph->metrics.horiAdvance) * unit;
    previous = index;
  }
  width = x;
  return glyphs;
}

// The glyphs are taken by value, so shifting them leaves the caller's layout untouched for further
// passes. The new path drops any shape left open before the glyph outlines are added.
void FillGlyphs(cairo_t* cr, std::vector<cairo_glyph_t> glyphs, double x, double y) {
  for (cairo_glyph_t& glyph : glyphs) {
    glyph.x += x;
    glyph.y += y;
  }
  cairo_new_path(cr);
  cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_fill(cr);
}

}  // namespace

// The width comes from font metrics alone, so the cairo context plays no part.
double TextWidth(cairo_t*, const TFonts& fonts, const TTextStyle& style, const std::string& text) {
  double width = 0;
  LayOut(fonts, style, text, width);
  return width;
}

void DrawText(cairo_t* cr, const TFonts& fonts, const TTextStyle& style, double x, double y,
              const std::string& text, TAlign align) {
  double width = 0;
  const std::vector<cairo_glyph_t> glyphs = LayOut(fonts, style, text, width);
  double left = x;
  if (align == TAlign::Center) left = x - width / 2;
  if (align == TAlign::Right) left = x - width;
  cairo_save(cr);
  SelectFont(cr, fonts, style);
  // The engraving adds a dark copy one unit above and a faint light copy one unit below, and the
  // main colour is drawn over both.
  if (style.Engraved) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    FillGlyphs(cr, glyphs, left, y - 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.06);
    FillGlyphs(cr, glyphs, left, y + 1);
  }
  SetColour(cr, style.Colour);
  FillGlyphs(cr, glyphs, left, y);
  cairo_restore(cr);
  cairo_new_path(cr);  // no current point left behind for the next shape
}

double TNoise::Next() {
  // xorshift32
  FState ^= FState << 13;
  FState ^= FState >> 17;
  FState ^= FState << 5;
  // Dividing by 2^31 and subtracting 1 maps a state of 0 to -1 and a state of 2^31 to 0.
  return static_cast<double>(FState) / 2147483648.0 - 1.0;
}

void CircleShadow(cairo_t* cr, double cx, double cy, double radius, double spread, double alpha) {
  cairo_pattern_t* shadow = cairo_pattern_create_radial(cx, cy, radius * 0.6, cx, cy, radius + spread);
  cairo_pattern_add_color_stop_rgba(shadow, 0, 0, 0, 0, alpha);
  // The middle stop sits at the circle's edge along the gradient from 0.6 * radius to radius +
  // spread. For example, radius 10 and spread 5 give (10 - 6) / (15 - 6) = 4/9.
  cairo_pattern_add_color_stop_rgba(shadow, (radius - radius * 0.6) / (radius + spread - radius * 0.6), 0, 0, 0,
                                    alpha * 0.8);
  cairo_pattern_add_color_stop_rgba(shadow, 1, 0, 0, 0, 0);
  cairo_set_source(cr, shadow);
  cairo_arc(cr, cx, cy, radius + spread, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(shadow);
}

void RectGlow(cairo_t* cr, double x, double y, double w, double h, double spread, TRgb colour, double alpha) {
  const int steps = 6;
  // The rings go from the largest to the smallest, each at alpha/steps, so the overlapping fills
  // build up towards the rectangle. For example, spread 6 grows by 6, 5, and so on down to 1, with
  // the corner radius one more than the growth.
  for (int i = steps; i >= 1; --i) {
    const double grow = spread * i / steps;
    SetColour(cr, colour, alpha / steps);
    RoundedRect(cr, x - grow, y - grow, w + 2 * grow, h + 2 * grow, grow + 1);
    cairo_fill(cr);
  }
}
