/*
 * Draws a render's level picture with cairo onto one surface whose height follows the content. The
 * picture holds a title and settings line, a level panel (input area, side-chain and output
 * curves, threshold line), a gain panel of output-over-input gain per window, an optional MIDI
 * note panel, and a time axis under the last panel. TPlotter maps frames to x through the input
 * meter's frame count, and reduces window lists to one value per pixel column before drawing.
 * WriteLevelPlot renders into a ".part" file registered as pending output, and renames it over the
 * target only when cairo and the flush both succeed.
 */
#include "tools/render/LevelPlot.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>

#include "tools/render/AudioFile.h"
#include "tools/render/LevelMeter.h"
#include "tools/render/RenderError.h"

namespace zul5::render {

namespace {

// All layout is in surface units. Height() stacks these values in the same order in which Draw
// places the panels.
constexpr double kWidth = 1600;
constexpr double kLeft = 96;
constexpr double kRight = 36;
constexpr double kTop = 104;  // below title and settings
constexpr double kLevelHeight = 340;
constexpr double kGainHeight = 170;
constexpr double kMidiHeight = 130;
constexpr double kPanelGap = 44;     // room for a panel's caption
constexpr double kAxisHeight = 62;   // time labels and their caption
// The level scale runs from 0 down to -96 dBFS. TPanel::Y pins values outside this range to the
// panel's edges.
constexpr double kLevelTopDb = 0;
constexpr double kLevelBottomDb = -96;
constexpr char kFont[] = "DejaVu Sans";

struct TRgb {
  double R, G, B;
};
constexpr TRgb kInk{0.16, 0.17, 0.20};
constexpr TRgb kMutedInk{0.40, 0.42, 0.47};
constexpr TRgb kPanelFill{0.975, 0.977, 0.985};
constexpr TRgb kGrid{0.86, 0.87, 0.90};
constexpr TRgb kInputFill{0.68, 0.80, 0.94};
constexpr TRgb kOutputLine{0.86, 0.36, 0.06};
constexpr TRgb kSideChainLine{0.13, 0.55, 0.25};
constexpr TRgb kThresholdLine{0.80, 0.10, 0.15};
constexpr TRgb kGainFill{0.55, 0.40, 0.78};
constexpr TRgb kRangeLine{0.35, 0.20, 0.55};
constexpr TRgb kNoteFill{0.45, 0.25, 0.70};

struct TPanel {
  double Left, Top, Width, Height;
  double Bottom() const { return Top + Height; }
  // y of value on a scale from top (at the panel's top) down to bottom.
  double Y(double value, double top, double bottom) const {
    // Clamping sends -infinity levels to the bottom edge. On a 0 to -96 scale with height 340, a
    // value of -48 lands at Top + 170.
    const double clamped = std::clamp(value, bottom, top);
    return Top + (top - clamped) / (top - bottom) * Height;
  }
};

enum class TAlign { Left, Centre, Right };

std::string NoteName(int note) {
  static constexpr std::array<const char*, 12> kNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Uses the numbering in which 60 is C4; for example, 69 gives "A4".
  return std::string(kNames[note % 12]) + std::to_string(note / 12 - 1);
}

std::string DbLabel(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", db);
  // snprintf writes a leading '-' for negatives; it is skipped and replaced by U+2212 in UTF-8, so
  // -12 becomes "−12".
  return db < 0 ? "\u2212" + std::string(text + 1) : std::string(text);  // a real minus sign
}

double TimeStep(double seconds) {
  // Picks the smallest step that gives at most 16 intervals. For 45 s, 2 gives 22.5 intervals and
  // 5 gives 9, so the step is 5. Beyond 19200 s, the step is a multiple of 600.
  static constexpr std::array<double, 19> kSteps{0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1, 2, 5, 10, 15, 20, 30, 60, 120, 300, 600, 1200};
  for (const double step : kSteps) {
    if (seconds / step <= 16) return step;
  }
  return std::ceil(seconds / 16 / 600) * 600;
}

struct TNoteBar {
  int Note;
  std::int64_t Start, End;
  int Velocity;
};

// Pairs note-on and note-off events into bars per channel and note. A note-on with velocity 0 acts
// as a note-off. A repeated note-on closes the open bar at its own frame and opens a new one. Bars
// left open run to endFrame.
std::vector<TNoteBar> CollectNotes(const std::vector<TTimedMidiMessage>& messages, std::int64_t endFrame) {
  std::vector<TNoteBar> bars;
  std::map<int, std::size_t> sounding;  // channel * 128 + note -> open bar
  for (const auto& message : messages) {
    const int type = message.Bytes[0] & 0xF0;
    if (type != 0x80 && type != 0x90) continue;
    // The key combines channel and note, so the same note on two channels forms separate bars.
    const int key = (message.Bytes[0] & 0x0F) * 128 + message.Bytes[1];
    const bool on = type == 0x90 && message.Bytes[2] > 0;
    if (const auto open = sounding.find(key); open != sounding.end()) {
      bars[open->second].End = message.Frame;
      sounding.erase(open);
    }
    if (on) {
      sounding[key] = bars.size();
      bars.push_back({message.Bytes[1], message.Frame, endFrame, message.Bytes[2]});
    }
  }
  return bars;
}

class TPlotter {
 public:
  // The time scale comes from the input meter alone. Without an input, FFrames is 0 and every X()
  // falls at kLeft.
  TPlotter(cairo_t* cairo, const TPlotContent& content) : FCairo(cairo), FContent(content) {
    FFrames = content.Input ? content.Input->Frames() : 0;
    FSeconds = static_cast<double>(FFrames) / content.SampleRate;
  }

  static double Height(const TPlotContent& content) {
    return kTop + kLevelHeight + kPanelGap + kGainHeight + (content.Midi ? kPanelGap + kMidiHeight : 0) + kAxisHeight;
  }

  // The white paint must come first, because every later call draws over it. The time labels go
  // under whichever panel is drawn last.
  void Draw() {
    SetColour({1, 1, 1});
    cairo_paint(FCairo);
    Text(kLeft, 34, FContent.Title, 20, true, TAlign::Left, kInk);
    Text(kLeft, 62, FContent.Settings, 14, false, TAlign::Left, kMutedInk);
    const double width = kWidth - kLeft - kRight;
    const TPanel level{kLeft, kTop, width, kLevelHeight};
    const TPanel gain{kLeft, level.Bottom() + kPanelGap, width, kGainHeight};
    DrawLevelPanel(level);
    DrawGainPanel(gain);
    TPanel last = gain;
    if (FContent.Midi) {
      last = TPanel{kLeft, gain.Bottom() + kPanelGap, width, kMidiHeight};
      DrawMidiPanel(last);
    }
    DrawTimeLabels(last);
  }

 private:
  void SetColour(TRgb colour, double alpha = 1.0) { cairo_set_source_rgba(FCairo, colour.R, colour.G, colour.B, alpha); }

  // backdrop: a pale box behind the text, for labels drawn over curves.
  void Text(double x, double y, const std::string& text, double size, bool bold, TAlign align, TRgb colour, bool backdrop = false) {
    cairo_select_font_face(FCairo, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(FCairo, size);
    cairo_text_extents_t extents;
    cairo_text_extents(FCairo, text.c_str(), &extents);
    // Right alignment shifts the text by its full advance and centring by half, so x marks the
    // text's right end or middle.
    const double shift = align == TAlign::Left ? 0 : (align == TAlign::Centre ? extents.x_advance / 2 : extents.x_advance);
    if (backdrop) {
      SetColour({1, 1, 1}, 0.85);
      // y_bearing is negative above the baseline, so the box starts at the glyphs' top, with 3-4
      // units of padding around the ink.
      cairo_rectangle(FCairo, x - shift - 4, y + extents.y_bearing - 3, extents.x_advance + 8, extents.height + 6);
      cairo_fill(FCairo);
    }
    SetColour(colour);
    cairo_move_to(FCairo, x - shift, y);
    cairo_show_text(FCairo, text.c_str());
  }

  // Clamps the frame into [0, FFrames]. With a plot width of 1468 (1600 - 96 - 36), the middle
  // frame lands at 96 + 734 = 830.
  double X(std::int64_t frame) const {
    return kLeft + (FFrames > 0 ? static_cast<double>(std::clamp<std::int64_t>(frame, 0, FFrames)) / static_cast<double>(FFrames) : 0) *
                       (kWidth - kLeft - kRight);
  }

  void HorizontalLine(const TPanel& panel, double y, TRgb colour, double width, bool dashed) {
    const double dash[] = {7.0, 4.0};
    // A dash count of 0 turns dashing off. Dashing is reset after the stroke so later strokes stay
    // solid.
    cairo_set_dash(FCairo, dash, dashed ? 2 : 0, 0);
    SetColour(colour);
    cairo_set_line_width(FCairo, width);
    cairo_move_to(FCairo, panel.Left, y);
    cairo_line_to(FCairo, panel.Left + panel.Width, y);
    cairo_stroke(FCairo);
    cairo_set_dash(FCairo, nullptr, 0, 0);
  }

  // Background, horizontal grid with labels every step between top and bottom (none for a step
  // of 0), time grid, caption.
  void DrawFrame(const TPanel& panel, double top, double bottom, double step, const std::string& caption) {
    SetColour(kPanelFill);
    cairo_rectangle(FCairo, panel.Left, panel.Top, panel.Width, panel.Height);
    cairo_fill(FCairo);
    // Steps down from top. The 1e-9 tolerance keeps bottom despite float drift, so 0 to -96 by 12
    // gives nine lines. A step of 0 skips the loop.
    for (double value = top; step > 0 && value >= bottom - 1e-9; value -= step) {
      // Rounding and adding 0.5 centres a 1-unit line on a pixel row, which keeps it crisp.
      const double y = std::round(panel.Y(value, top, bottom)) + 0.5;
      HorizontalLine(panel, y, kGrid, 1, false);
      Text(panel.Left - 10, y + 5, DbLabel(value), 13, false, TAlign::Right, kMutedInk);
    }
    if (FSeconds > 0) {
      const double timeStep = TimeStep(FSeconds);
      for (int k = 0; k * timeStep <= FSeconds + 1e-9; ++k) {
        // Grid times are converted to frames and then through X(), so they line up with the curves
        // and with the time labels.
        const double x = std::round(X(static_cast<std::int64_t>(std::llround(k * timeStep * FContent.SampleRate)))) + 0.5;
        SetColour(kGrid);
        cairo_set_line_width(FCairo, 1);
        cairo_move_to(FCairo, x, panel.Top);
        cairo_line_to(FCairo, x, panel.Bottom());
        cairo_stroke(FCairo);
      }
    }
    Text(panel.Left, panel.Top - 12, caption, 14, true, TAlign::Left, kInk);
  }

  void Border(const TPanel& panel) {
    SetColour(kMutedInk);
    cairo_set_line_width(FCairo, 1);
    cairo_rectangle(FCairo, panel.Left + 0.5, panel.Top + 0.5, panel.Width - 1, panel.Height - 1);
    cairo_stroke(FCairo);
  }

  void DrawTimeLabels(const TPanel& panel) {
    if (FSeconds <= 0) return;
    const double step = TimeStep(FSeconds);
    // A step of 0.25 needs two decimals and 0.5 needs one; steps of 1 and above print whole
    // seconds.
    const int decimals = step < 0.1 ? 2 : (step < 1 ? (step == 0.25 ? 2 : 1) : 0);
    for (int k = 0; k * step <= FSeconds + 1e-9; ++k) {
      char label[32];
      std::snprintf(label, sizeof label, "%.*f", decimals, k * step);
      const double x = X(static_cast<std::int64_t>(std::llround(k * step * FContent.SampleRate)));
      SetColour(kMutedInk);
      cairo_set_line_width(FCairo, 1);
      cairo_move_to(FCairo, std::round(x) + 0.5, panel.Bottom());
      cairo_line_to(FCairo, std::round(x) + 0.5, panel.Bottom() + 6);
      cairo_stroke(FCairo);
      Text(x, panel.Bottom() + 24, label, 13, false, TAlign::Centre, kMutedInk);
    }
    Text(panel.Left + panel.Width / 2, panel.Bottom() + 50, "time (s)", 14, false, TAlign::Centre, kInk);
  }

  // For each pixel column of the panel: the loudest window behind it (dB), or the deepest gain.
  std::vector<double> ColumnLevels(const TLevelMeter& meter, int columns) const {
    // Each column takes the loudest window it covers. An empty meter leaves every column at
    // -infinity, and a silent column gives PowerToDb(0), which is also -infinity; Y draws these at
    // the bottom.
    const auto& windows = meter.WindowPower();
    std::vector<double> levels(static_cast<std::size_t>(columns), -INFINITY);
    for (int x = 0; x < columns && !windows.empty(); ++x) {
      const auto [first, last] = ColumnWindows(x, columns, windows.size());
      float loudest = 0;
      for (std::size_t i = first; i < last; ++i) loudest = std::max(loudest, windows[i]);
      levels[static_cast<std::size_t>(x)] = PowerToDb(loudest);
    }
    return levels;
  }

  std::vector<double> ColumnGains(const std::vector<double>& gains, int columns) const {
    // Keeps the lowest gain per column. The negated >= test is also true while the slot still
    // holds NaN, so the first real gain replaces it. Columns with no measurable window stay NaN.
    std::vector<double> deepest(static_cast<std::size_t>(columns), NAN);
    for (int x = 0; x < columns && !gains.empty(); ++x) {
      const auto [first, last] = ColumnWindows(x, columns, gains.size());
      for (std::size_t i = first; i < last; ++i) {
        if (!std::isnan(gains[i]) && !(gains[i] >= deepest[static_cast<std::size_t>(x)])) deepest[static_cast<std::size_t>(x)] = gains[i];
      }
    }
    return deepest;
  }

  static std::pair<std::size_t, std::size_t> ColumnWindows(int x, int columns, std::size_t windows) {
    // Maps a column to a half-open window range holding at least one window. With 3000 windows
    // over 1468 columns, column 0 covers [0, 2). With 100 windows, column 20 covers [1, 2).
    const double perColumn = static_cast<double>(windows) / columns;
    const auto first = std::min(windows - 1, static_cast<std::size_t>(x * perColumn));
    const auto last = std::min(windows, std::max(first + 1, static_cast<std::size_t>((x + 1) * perColumn)));
    return {first, last};
  }

  void Curve(const TPanel& panel, const std::vector<double>& values, double top, double bottom, TRgb colour, double width) {
    bool drawing = false;
    // A NaN breaks the path, leaving a gap rather than bridging across windows with no signal.
    for (std::size_t x = 0; x < values.size(); ++x) {
      if (std::isnan(values[x])) {
        drawing = false;
        continue;
      }
      const double y = panel.Y(values[x], top, bottom);
      if (drawing) {
        cairo_line_to(FCairo, panel.Left + static_cast<double>(x) + 0.5, y);
      } else {
        cairo_move_to(FCairo, panel.Left + static_cast<double>(x) + 0.5, y);
      }
      drawing = true;
    }
    SetColour(colour);
    cairo_set_line_width(FCairo, width);
    cairo_set_line_join(FCairo, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(FCairo);
  }

  // Filled area between the line at base and the values.
  void Area(const TPanel& panel, const std::vector<double>& values, double base, double top, double bottom, TRgb colour, double alpha) {
    SetColour(colour, alpha);
    const double baseY = panel.Y(base, top, bottom);
    for (std::size_t x = 0; x < values.size(); ++x) {
      if (std::isnan(values[x])) continue;
      const double y = panel.Y(values[x], top, bottom);
      // Each column becomes a 1-wide rectangle between the base and the value, and all of them are
      // filled in one call.
      cairo_rectangle(FCairo, panel.Left + static_cast<double>(x), std::min(y, baseY), 1.0, std::fabs(baseY - y));
    }
    cairo_fill(FCairo);
  }

  struct TLegendEntry {
    std::string Label;
    TRgb Colour;
    bool Line;  // a line sample rather than a filled box
    bool Dashed = false;
  };

  void Legend(const TPanel& panel, const std::vector<TLegendEntry>& entries) {
    // Entries are laid out leftward from the panel's right edge, walking the list in reverse so
    // they read in list order.
    double x = panel.Left + panel.Width - 12;
    const double y = panel.Top - 12;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      // The font is set before measuring, because the advance must match the text that Text draws
      // next.
      cairo_select_font_face(FCairo, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(FCairo, 13);
      cairo_text_extents_t extents;
      cairo_text_extents(FCairo, entry->Label.c_str(), &extents);
      Text(x, y, entry->Label, 13, false, TAlign::Right, kInk);
      x -= extents.x_advance + 8;
      SetColour(entry->Colour);
      if (entry->Line) {
        const double dash[] = {5.0, 3.0};
        cairo_set_dash(FCairo, dash, entry->Dashed ? 2 : 0, 0);
        cairo_set_line_width(FCairo, 2);
        cairo_move_to(FCairo, x - 22, y - 5);
        cairo_line_to(FCairo, x, y - 5);
        cairo_stroke(FCairo);
        cairo_set_dash(FCairo, nullptr, 0, 0);
      } else {
        cairo_rectangle(FCairo, x - 22, y - 10, 22, 10);
        cairo_fill(FCairo);
      }
      // Moves past the 22-unit sample and a 24-unit gap before the next entry.
      x -= 22 + 24;
    }
  }

  void DrawLevelPanel(const TPanel& panel) {
    DrawFrame(panel, kLevelTopDb, kLevelBottomDb, 12, "Level (dBFS)");
    // One column per surface unit of panel width, 1468 in total.
    const int columns = static_cast<int>(panel.Width);
    // The input area is drawn first, so the side-chain and output curves lie on top of it.
    if (FContent.Input) Area(panel, ColumnLevels(*FContent.Input, columns), kLevelBottomDb, kLevelTopDb, kLevelBottomDb, kInputFill, 1.0);
    if (FContent.SideChain) Curve(panel, ColumnLevels(*FContent.SideChain, columns), kLevelTopDb, kLevelBottomDb, kSideChainLine, 1.2);
    if (FContent.Output) Curve(panel, ColumnLevels(*FContent.Output, columns), kLevelTopDb, kLevelBottomDb, kOutputLine, 1.6);
    std::vector<TLegendEntry> legend{{"input", kInputFill, false}, {"output", kOutputLine, true}};
    if (FContent.SideChain) legend.push_back({"side-chain (key)", kSideChainLine, true});
    if (FContent.ThresholdDb) {
      const double y = panel.Y(*FContent.ThresholdDb, kLevelTopDb, kLevelBottomDb);
      HorizontalLine(panel, y, kThresholdLine, 1.4, true);
      // Above the line, or below it when the line runs along the panel's top.
      Text(panel.Left + panel.Width - 10, y - panel.Top < 24 ? y + 18 : y - 7, "threshold " + DbLabel(*FContent.ThresholdDb) + " dB", 13, false, TAlign::Right,
           kThresholdLine, true);
      legend.push_back({"threshold", kThresholdLine, true, true});
    }
    Legend(panel, legend);
    Border(panel);
  }

  void DrawGainPanel(const TPanel& panel) {
    std::vector<double> gains;
    if (FContent.Input && FContent.Output) gains = WindowGainDb(*FContent.Input, *FContent.Output);
    // The scale reaches down to the range (or the deepest gain seen), so a closed gate shows.
    double deepest = FContent.RangeDb.value_or(0.0);
    // Infinite gains are skipped, so a silent output window does not stretch the scale.
    for (const double gain : gains) {
      if (std::isfinite(gain)) deepest = std::min(deepest, gain);
    }
    // The step grows with depth. For a deepest gain of -40 the step is 10, and floor(-40.01 / 10)
    // * 10 gives a bottom of -50, one step below the gain.
    const double step = deepest < -60 ? 20 : (deepest < -24 ? 10 : 6);
    const double bottom = std::min(-step, std::floor((deepest - 0.01) / step) * step);
    // The comparator ranks NaN below every number, so the largest measured gain is found. A
    // positive gain rounds up to a step; for example, 2.3 with step 6 gives a top of 6.
    const double top = std::max(0.0, std::ceil(*std::max_element(gains.begin(), gains.end(), [](double a, double b) {
                                  return std::isnan(a) || (!std::isnan(b) && a < b);
                                }) / step) * step);
    DrawFrame(panel, gains.empty() || std::isnan(top) ? 0.0 : top, bottom, step, "Gain applied (dB, output against input)");
    const double scaleTop = gains.empty() || std::isnan(top) ? 0.0 : top;
    const auto columns = ColumnGains(gains, static_cast<int>(panel.Width));
    // A translucent area spans from the 0 dB line to the gain, and the outline is drawn on top of
    // it.
    Area(panel, columns, 0.0, scaleTop, bottom, kGainFill, 0.35);
    Curve(panel, columns, scaleTop, bottom, kGainFill, 1.4);
    if (FContent.RangeDb) {
      const double y = panel.Y(*FContent.RangeDb, scaleTop, bottom);
      HorizontalLine(panel, y, kRangeLine, 1.2, true);
      Text(panel.Left + panel.Width - 10, y - 7, "range " + DbLabel(*FContent.RangeDb) + " dB", 13, false, TAlign::Right, kRangeLine, true);
    }
    Border(panel);
  }

  void DrawMidiPanel(const TPanel& panel) {
    // A step of 0 gives no dB grid, only the background, the time grid and the caption.
    DrawFrame(panel, 0, 0, 0, "MIDI key notes");
    const auto bars = CollectNotes(*FContent.Midi, FFrames);
    if (!bars.empty() && FFrames > 0) {
      int lowest = 127, highest = 0;
      for (const auto& bar : bars) {
        lowest = std::min(lowest, bar.Note);
        highest = std::max(highest, bar.Note);
      }
      const int rows = highest - lowest + 1;
      // Row height is held between 3 and 26, and the block of rows is centred vertically. For
      // notes 60 to 64 there are 5 rows of 26.
      const double rowHeight = std::clamp(panel.Height / rows, 3.0, 26.0);
      const double top = panel.Top + (panel.Height - rowHeight * rows) / 2;
      double lastLabel = -100;
      for (int note = highest; note >= lowest; --note) {
        // The +4 moves the 12-size label's baseline so the text sits about the row's middle.
        const double y = top + (highest - note) * rowHeight + rowHeight / 2 + 4;
        const bool used = std::any_of(bars.begin(), bars.end(), [note](const TNoteBar& bar) { return bar.Note == note; });
        // Labels are shown only for notes that have bars, and only when at least 15 units below
        // the previous label, so they do not overlap.
        if (!used || y - lastLabel < 15) continue;
        Text(panel.Left - 10, y, NoteName(note) + " (" + std::to_string(note) + ")", 12, false, TAlign::Right, kMutedInk);
        lastLabel = y;
      }
      for (const auto& bar : bars) {
        const double x0 = X(bar.Start);
        // At least 1 unit wide, so a note that ends where it starts still shows.
        const double x1 = std::max(x0 + 1, X(bar.End));
        // Opacity runs from 0.35 up to 1 with velocity; 127 gives 1.0 and 64 gives about 0.68.
        SetColour(kNoteFill, 0.35 + 0.65 * bar.Velocity / 127.0);
        cairo_rectangle(FCairo, x0, top + (highest - bar.Note) * rowHeight + 1, x1 - x0, std::max(1.0, rowHeight - 2));
        cairo_fill(FCairo);
      }
    }
    Border(panel);
  }

  cairo_t* FCairo;
  // This is held by reference; Render keeps the content alive for the whole Draw.
  const TPlotContent& FContent;
  std::int64_t FFrames = 0;
  double FSeconds = 0;
};

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  // The closure is the FILE*. A short write returns an error status, which cairo passes back as
  // the surface's status.
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool IsSvg(const std::string& path) {
  // The extension is compared case-insensitively; anything other than .svg gives a PNG.
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".svg";
}

// Draws into file; answers cairo's status.
cairo_status_t Render(const TPlotContent& content, bool svg, std::FILE* file) {
  const double height = TPlotter::Height(content);
  using TSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
  // The SVG surface streams to the file. The PNG surface is built in memory and written only after
  // drawing.
  TSurface surface(svg ? cairo_svg_surface_create_for_stream(WriteToFile, file, kWidth, height)
                       : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kWidth), static_cast<int>(height)),
                   cairo_surface_destroy);
  cairo_t* cairo = cairo_create(surface.get());
  TPlotter(cairo, content).Draw();
  // Drawing errors are latched in the context, so one check after Draw covers all calls.
  cairo_status_t status = cairo_status(cairo);
  cairo_destroy(cairo);
  if (status != CAIRO_STATUS_SUCCESS) return status;
  if (!svg) return cairo_surface_write_to_png_stream(surface.get(), WriteToFile, file);
  // Finishing flushes the remaining SVG output through WriteToFile; the surface status then
  // reports any write error.
  cairo_surface_finish(surface.get());
  return cairo_surface_status(surface.get());
}

}  // namespace

void WriteLevelPlot(const TPlotContent& content, const std::string& path) {
  // The temporary sits beside the target, so the rename stays within the same directory.
  const std::string temporary = path + ".part";
  RegisterPendingOutput(temporary);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    // errno is saved before UnregisterPendingOutput can change it.
    const int error = errno;
    UnregisterPendingOutput(temporary);
    throw TRenderError("cannot write plot " + path + ": " + std::strerror(error));
  }
  const cairo_status_t status = Render(content, IsSvg(path), file);
  const bool written = std::fflush(file) == 0;
  // Captured after the flush, since fclose may overwrite errno.
  const int error = errno;
  std::fclose(file);
  const bool renamed = status == CAIRO_STATUS_SUCCESS && written && std::rename(temporary.c_str(), path.c_str()) == 0;
  // A cairo failure takes precedence. Otherwise, after a good flush the errno from rename is used,
  // and after a failed flush the saved error.
  const std::string reason = status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : std::strerror(written ? errno : error);
  // Any failure deletes the partial file before the throw.
  if (!renamed) std::remove(temporary.c_str());
  UnregisterPendingOutput(temporary);
  if (!renamed) throw TRenderError("cannot write plot " + path + ": " + reason);
}

void ReleasePlotFonts() {
  // Clears cairo's static caches before fontconfig is shut down; no cairo drawing may be active
  // during this call.
  cairo_debug_reset_static_data();
  FcFini();
}

}  // namespace zul5::render
