/*
 * Writes debug PNGs of the generated pictures and composes mock panels from them with cairo.
 * Pictures are wrapped as cairo surfaces over their own pixel vectors. A mock paints the
 * background, then one chosen frame of every control at its layout place, text drawn from the
 * rasterised glyph coverage, the lit gain meters and, when asked, the MIDI strip over the command
 * row. Pictures are found by their index in the list MakePictures builds, and fonts are taken as
 * narrow first and regular second, so both orders must hold.
 */
#include "PanelMock.h"

#include <cairo.h>

#include <cmath>
#include <stdexcept>

#include "ArtKit.h"
#include "PanelLayout.h"

namespace {

using namespace layout;

// A cairo view of a picture's pixels (cairo's ARGB32 rows are exactly Width x 4 bytes).
cairo_surface_t* ViewOf(const TGeneratedPicture& picture) {
  // The surface reads the vector's memory in place, so the picture must outlive it; every caller
  // here destroys the surface before returning.
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture.Pixels.data())), CAIRO_FORMAT_ARGB32,
      picture.Width, picture.Height, picture.Width * 4);
}

// Draws frame `frame` (of `frames` side by side, or one above the other for a column) of a
// picture at (x, y).
void PlaceFrame(cairo_t* cr, const TGeneratedPicture& picture, int frames, int frame, double x, double y,
                bool column = false) {
  // A strip of four frames 232 wide gives w = 58, and frame 2 is painted from x − 116 so that only
  // its 58 columns fall inside the clip.
  const int w = column ? picture.Width : picture.Width / frames;
  const int h = column ? picture.Height / frames : picture.Height;
  cairo_surface_t* view = ViewOf(picture);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_set_source_surface(cr, view, column ? x : x - frame * w, column ? y - frame * h : y);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(view);
}

// The lit part of the gain meter, as the meter control shows it for a level.
void PlaceMeter(cairo_t* cr, const TGeneratedPicture& meter, TBox box, double level) {
  // Only the bottom of the box is left unclipped: at a height of 120 and a level of 0.38, lit = 46
  // rows (45.6 rounded). The meter picture is anchored at the box's top left, so it lines up only
  // when it has the box's size.
  const int lit = static_cast<int>(std::lround(box.Height * level));
  cairo_surface_t* view = ViewOf(meter);
  cairo_save(cr);
  cairo_rectangle(cr, box.Left, box.Bottom() - lit, box.Width, lit);
  cairo_clip(cr);
  cairo_set_source_surface(cr, view, box.Left, box.Top);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(view);
}

// Text through the embedded glyph coverage, centred in a box as the panel's labels are.
void PlaceText(TCanvas& canvas, const TRasterFont& font, TBox box, const std::string& text, TRgb colour) {
  // The glyphs are blended into the surface's bytes directly, so pending cairo drawing is flushed
  // first and the surface is marked dirty afterwards.
  cairo_surface_flush(canvas.Surface());
  unsigned char* data = cairo_image_surface_get_data(canvas.Surface());
  const int stride = cairo_image_surface_get_stride(canvas.Surface());
  int width64 = 0;
  // The text width is summed in 1/64 pixel. Each character indexes Glyphs by c − 32, so only ASCII
  // 32..126 may appear.
  for (const char c : text) width64 += font.Glyphs[static_cast<std::size_t>(c - 32)].Advance64;
  // Example: left 10, width 50 and a text of 1600/64 = 25 pixels give pen64 = 640 + 800 = 1440,
  // and the first glyph's origin rounds to (1440 + 32) / 64 = 23.
  int pen64 = box.Left * 64 + (box.Width * 64 - width64) / 2;
  // The line box (ascent plus descent) is centred vertically, and the baseline lies Ascent below
  // its top.
  const int baseline = box.Top + (box.Height - font.LineHeight) / 2 + font.Ascent;
  std::size_t offset0 = 0;
  std::vector<std::size_t> offsets;
  // Coverage holds the bitmaps back to back, so each glyph starts at the sum of the sizes before
  // it.
  for (const TGlyphRecord& g : font.Glyphs) {
    offsets.push_back(offset0);
    offset0 += static_cast<std::size_t>(g.Width * g.Height);
  }
  for (const char c : text) {
    const std::size_t index = static_cast<std::size_t>(c - 32);
    const TGlyphRecord& g = font.Glyphs[index];
    const int left = (pen64 + 32) / 64 + g.Left, top = baseline - g.Top;
    for (int y = 0; y < g.Height; ++y) {
      for (int x = 0; x < g.Width; ++x) {
        const int px = left + x, py = top + y;
        if (px < 0 || py < 0 || px >= canvas.Width() || py >= canvas.Height()) continue;
        const double a = font.Coverage[offsets[index] + static_cast<std::size_t>(y * g.Width + x)] / 255.0;
        unsigned char* pixel = data + py * stride + px * 4;
        // Bytes are taken as B, G, R, the ARGB32 layout on a little-endian machine. Alpha is left
        // alone, and each channel is mixed toward the colour by the coverage.
        const double rgb[3] = {colour.B, colour.G, colour.R};
        for (int ch = 0; ch < 3; ++ch) pixel[ch] = static_cast<unsigned char>(pixel[ch] * (1 - a) + 255 * rgb[ch] * a);
      }
    }
    pen64 += g.Advance64;
  }
  cairo_surface_mark_dirty(canvas.Surface());
}

// One mock's control states: the frame to show for each knob, switch and command button, in layout
// order, plus each knob's value text. The array sizes must cover kKnobs, kSwitches and
// kCommandButtons, whose sizes the compose loops use.
struct TMockState {
  bool MidiStrip;
  int KnobFrames[9];
  int SwitchFrames[4];
  int CommandFrames[7];
  const char* Values[9];
};

void ComposeMidiStrip(TCanvas& canvas, const std::vector<TGeneratedPicture>& pictures,
                      const std::vector<TRasterFont>& fonts) {
  cairo_t* cr = canvas.Context();
  cairo_save(cr);
  // Strip places are in strip pixels, so drawing is shifted down by kStripTop. PlaceText writes
  // raw pixels that the transform does not affect, so its box adds kStripTop itself.
  cairo_translate(cr, 0, kStripTop);
  PlaceFrame(cr, pictures[5], 1, 0, 0, 0);
  const TBox channel = kMidiChannelSelector;
  PlaceFrame(cr, pictures[21], 1, 0, channel.Left, channel.Top);
  // The arrows take the selector's right 14 units, shown in frame 1 of 3.
  PlaceFrame(cr, pictures[22], 3, 1, channel.Right() - 14, channel.Top);
  // Learn is shown on, Unlearn off, and Reset pressed on the way on.
  const int stripFrames[3] = {2, 0, 1};
  for (std::size_t i = 0; i < kStripButtons.size(); ++i) {
    const TCommandPlace& place = kStripButtons[i];
    PlaceFrame(cr, pictures[static_cast<std::size_t>(place.Picture)], 4, stripFrames[i], place.Box.Left,
               place.Box.Top);
  }
  cairo_restore(cr);
  PlaceText(canvas, fonts[1], {channel.Left, kStripTop + channel.Top, channel.Width - 14, channel.Height}, "All",
            palette::kCream);
}

void ComposePanel(TCanvas& canvas, const std::vector<TGeneratedPicture>& pictures,
                  const std::vector<TRasterFont>& fonts, const TMockState& state) {
  cairo_t* cr = canvas.Context();
  PlaceFrame(cr, pictures[0], 1, 0, 0, 0);
  for (std::size_t i = 0; i < kKnobs.size(); ++i) {
    const TKnobPlace& knob = kKnobs[i];
    // Knob strips are columns of 101 frames; the value text uses the narrow font.
    PlaceFrame(cr, pictures[knob.Big ? 1 : 2], 101, state.KnobFrames[i], knob.Box.Left, knob.Box.Top, true);
    PlaceText(canvas, fonts[0], knob.ValueField, state.Values[i], palette::kCream);
  }
  // Frame 1 shows the selector at its middle position.
  PlaceFrame(cr, pictures[17], 3, 1, kSideChainSelector.Left, kSideChainSelector.Top);
  for (std::size_t i = 0; i < kSwitches.size(); ++i) {
    const TSwitchPlace& place = kSwitches[i];
    PlaceFrame(cr, pictures[place.Big ? 3 : 4], 4, state.SwitchFrames[i], place.Box.Left, place.Box.Top);
  }
  for (std::size_t i = 0; i < kCommandButtons.size(); ++i) {
    const TCommandPlace& place = kCommandButtons[i];
    PlaceFrame(cr, pictures[static_cast<std::size_t>(place.Picture)], 4, state.CommandFrames[i], place.Box.Left,
               place.Box.Top);
  }
  // The MIDI setup button shows on (frame 2) while the strip is open, and off otherwise.
  PlaceFrame(cr, pictures[18], 4, state.MidiStrip ? 2 : 0, kMidiSetupButton.Left, kMidiSetupButton.Top);
  const char* keys[2] = {"C4", "C#4"};
  const TBox keyBoxes[2] = {kKeyLeftSelector, kKeyRightSelector};
  for (int k = 0; k < 2; ++k) {
    const TBox box = keyBoxes[k];
    PlaceFrame(cr, pictures[19], 1, 0, box.Left, box.Top);
    // The left key's arrows use frame 0 and the right key's frame 2. The text box is moved 3 right
    // and 1 up and leaves out the arrows.
    PlaceFrame(cr, pictures[20], 3, k == 0 ? 0 : 2, box.Right() - 14, box.Top);
    PlaceText(canvas, fonts[1], {box.Left + 3, box.Top - 1, box.Width - 14, box.Height}, keys[k], palette::kCream);
  }
  PlaceMeter(cr, pictures[16], kGainMeterLeft, 0.82);
  PlaceMeter(cr, pictures[16], kGainMeterRight, 0.38);
  // The strip comes last so that it covers the command row beneath it.
  if (state.MidiStrip) ComposeMidiStrip(canvas, pictures, fonts);
}

void WritePng(cairo_surface_t* surface, const std::string& path) {
  if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    // Thrown errors reach main, which reports them and exits with 1.
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

void WritePicturePngs(const std::vector<TGeneratedPicture>& pictures, const std::string& folder) {
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    cairo_surface_t* view = ViewOf(pictures[i]);
    std::string name = pictures[i].Name;
    for (char& c : name) {
      if (c == ' ') c = '-';
    }
    // Two-digit index prefixes keep the files in list order, and spaces become hyphens: picture 7
    // gives 07-Copy-Button.png.
    WritePng(view, folder + "/" + (i < 10 ? "0" : "") + std::to_string(i) + "-" + name + ".png");
    cairo_surface_destroy(view);
  }
}

void WritePanelMocks(const std::vector<TGeneratedPicture>& pictures, const std::vector<TRasterFont>& fonts,
                     const std::string& folder) {
  const TMockState normal{false,
                          {60, 12, 30, 45, 20, 85, 50, 40, 75},
                          {2, 0, 2, 0},
                          {0, 0, 1, 0, 0, 0, 0},
                          {"-32.0 dB", "1.05 ms", "0.40 s", "120 ms", "80.0 Hz", "12.5 kHz", "5.50 ", "3.50 dB",
                           "-40.0 dB"}};
  // The strip mock copies the normal state, then changes two switches' frames and turns the first
  // two knobs to their ends, frames 0 and 100.
  TMockState strip = normal;
  strip.MidiStrip = true;
  strip.SwitchFrames[1] = 1;
  strip.SwitchFrames[3] = 2;
  strip.KnobFrames[0] = 0;
  strip.KnobFrames[1] = 100;
  const struct {
    const TMockState* State;
    const char* File;
  } mocks[] = {{&normal, "panel-mock.png"}, {&strip, "panel-mock-midi-strip.png"}};
  for (const auto& mock : mocks) {
    // Each mock gets a fresh 100 % canvas, matching the 100 % pictures that main passes in.
    TCanvas canvas(kPanelWidth, kPanelHeight, 100);
    ComposePanel(canvas, pictures, fonts, *mock.State);
    WritePng(canvas.Surface(), folder + "/" + mock.File);
  }
}
