#include "tools/render/LevelPlot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/render/Image.h"
#include "tools/render/LevelMeter.h"
#include "tools/render/RenderError.h"

namespace zul5::render {

namespace {

constexpr int kWidth = 1400;
constexpr int kLeft = 96;
constexpr int kRight = 24;
constexpr int kTop = 64;
constexpr int kLevelHeight = 400;
constexpr int kStripGap = 10;
constexpr int kStripHeight = 14;
constexpr int kAxisHeight = 44;
constexpr int kMidiHeight = 150;
constexpr int kBottom = 16;
constexpr int kText = 2;  // font scale of every label
constexpr double kTopDb = 0.0;
constexpr double kBottomDb = -90.0;
constexpr double kAttenuationDb = 6.0;

constexpr TColor kBackground{255, 255, 255};
constexpr TColor kPanel{250, 250, 252};
constexpr TColor kGrid{222, 224, 230};
constexpr TColor kAxis{60, 60, 70};
constexpr TColor kInputColor{150, 185, 230};
constexpr TColor kOutputColor{214, 96, 20};
constexpr TColor kSideChainColor{40, 150, 60};
constexpr TColor kAttenuatedColor{200, 40, 40};
constexpr TColor kNoteColor{110, 60, 170};

struct TFrame {
  int Left, Top, Width, Height;
};

int LevelToY(const TFrame& frame, double db) {
  const double clamped = std::clamp(db, kBottomDb, kTopDb);
  return frame.Top + static_cast<int>(std::lround((kTopDb - clamped) / (kTopDb - kBottomDb) * (frame.Height - 1)));
}

// The loudest window (dB) behind each pixel column.
std::vector<double> ColumnLevels(const TLevelMeter& meter, int columns) {
  const auto& windows = meter.WindowPower();
  std::vector<double> levels(columns, -INFINITY);
  if (windows.empty()) return levels;
  const double perColumn = static_cast<double>(windows.size()) / columns;
  for (int x = 0; x < columns; ++x) {
    const auto first = static_cast<std::size_t>(x * perColumn);
    const auto last = std::max(first + 1, static_cast<std::size_t>((x + 1) * perColumn));
    float loudest = 0;
    for (std::size_t i = first; i < std::min(last, windows.size()); ++i) loudest = std::max(loudest, windows[i]);
    levels[x] = PowerToDb(loudest);
  }
  return levels;
}

void DrawLevelLine(TImage& image, const TFrame& frame, const std::vector<double>& levels, TColor color, int thickness) {
  int previous = LevelToY(frame, levels.front());
  for (int x = 0; x < frame.Width; ++x) {
    const int y = LevelToY(frame, levels[x]);
    image.VerticalLine(frame.Left + x, previous, y, color, thickness);
    previous = y;
  }
}

double TimeStep(double seconds) {
  static constexpr std::array<double, 16> kSteps{0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600};
  for (const double step : kSteps) {
    if (seconds / step <= 12) return step;
  }
  return std::ceil(seconds / 12 / 600) * 600;
}

std::string TimeLabel(double seconds, double step, bool minutes) {
  char text[32];
  if (minutes) {
    const long whole = std::lround(seconds);
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%.*f", step < 0.1 ? 2 : (step < 1 ? 1 : 0), seconds);
  }
  return text;
}

void DrawTimeAxis(TImage& image, const TFrame& frame, int axisY, double seconds, int gridTop) {
  if (seconds <= 0) return;
  const double step = TimeStep(seconds);
  const bool minutes = seconds >= 180;
  for (int k = 0; k * step <= seconds + 1e-9; ++k) {
    const int x = frame.Left + static_cast<int>(std::lround(k * step / seconds * (frame.Width - 1)));
    image.VerticalLine(x, gridTop, axisY, kGrid);
    image.VerticalLine(x, axisY, axisY + 5, kAxis);
    const std::string label = TimeLabel(k * step, step, minutes);
    const int width = TImage::TextWidth(label, kText);
    image.Text(std::clamp(x - width / 2, 0, kWidth - width), axisY + 9, label, kAxis, kText);
  }
  const std::string unit = minutes ? "time (min:s)" : "time (s)";
  image.Text(frame.Left + frame.Width - TImage::TextWidth(unit, kText), axisY + 9 + TImage::TextHeight(kText) + 6, unit, kAxis, kText);
}

void DrawLevelGrid(TImage& image, const TFrame& frame) {
  image.FillRect(frame.Left, frame.Top, frame.Width, frame.Height, kPanel);
  for (double db = kTopDb; db >= kBottomDb; db -= 10) {
    const int y = LevelToY(frame, db);
    image.HorizontalLine(frame.Left, frame.Left + frame.Width - 1, y, kGrid);
    const std::string label = db == 0 ? "0" : std::to_string(static_cast<int>(db));
    image.Text(frame.Left - 10 - TImage::TextWidth(label, kText), y - TImage::TextHeight(kText) / 2, label, kAxis, kText);
  }
  image.Text(8, frame.Top - TImage::TextHeight(kText) - 10, "dBFS", kAxis, kText);
}

void DrawLegend(TImage& image, const TFrame& frame, const TPlotContent& content) {
  struct TEntry {
    const char* Label;
    TColor Color;
  };
  std::vector<TEntry> entries{{"input", kInputColor}, {"output", kOutputColor}};
  if (content.SideChain) entries.push_back({"side-chain", kSideChainColor});
  entries.push_back({"attenuated > 6 dB", kAttenuatedColor});
  int x = frame.Left + frame.Width;
  const int y = frame.Top - TImage::TextHeight(kText) - 10;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    x -= TImage::TextWidth(entry->Label, kText);
    image.Text(x, y, entry->Label, kAxis, kText);
    x -= 20;
    image.FillRect(x, y, 14, 14, entry->Color);
    x -= 24;
  }
}

void DrawAttenuationStrip(TImage& image, const TFrame& frame, int y, const TLevelMeter& input, const TLevelMeter& output) {
  const auto& in = input.WindowPower();
  const auto& out = output.WindowPower();
  const std::size_t count = std::min(in.size(), out.size());
  image.FillRect(frame.Left, y, frame.Width, kStripHeight, kPanel);
  if (count == 0) return;
  const double ratio = std::pow(10.0, -kAttenuationDb / 10.0);
  const double perColumn = static_cast<double>(count) / frame.Width;
  for (int x = 0; x < frame.Width; ++x) {
    const auto first = static_cast<std::size_t>(x * perColumn);
    const auto last = std::min(count, std::max(first + 1, static_cast<std::size_t>((x + 1) * perColumn)));
    std::size_t attenuated = 0;
    for (std::size_t i = first; i < last; ++i) attenuated += (in[i] > 0 && static_cast<double>(out[i]) < static_cast<double>(in[i]) * ratio) ? 1 : 0;
    if (2 * attenuated >= last - first && attenuated > 0) image.VerticalLine(frame.Left + x, y, y + kStripHeight - 1, kAttenuatedColor);
  }
}

std::string NoteName(int note) {
  static constexpr std::array<const char*, 12> kNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  return std::string(kNames[note % 12]) + std::to_string(note / 12 - 1);
}

struct TNoteBar {
  int Note;
  std::int64_t Start, End;
  int Velocity;
};

std::vector<TNoteBar> CollectNotes(const std::vector<TTimedMidiMessage>& messages, std::int64_t endFrame) {
  std::vector<TNoteBar> bars;
  std::map<int, std::size_t> sounding;  // channel * 128 + note -> open bar
  for (const auto& message : messages) {
    const int type = message.Bytes[0] & 0xF0;
    if (type != 0x80 && type != 0x90) continue;
    const int key = (message.Bytes[0] & 0x0F) * 128 + message.Bytes[1];
    const bool on = type == 0x90 && message.Bytes[2] > 0;
    const auto open = sounding.find(key);
    if (open != sounding.end()) {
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

void DrawMidiLane(TImage& image, const TFrame& lane, const std::vector<TTimedMidiMessage>& messages, std::int64_t frames,
                  double seconds) {
  image.FillRect(lane.Left, lane.Top, lane.Width, lane.Height, kPanel);
  image.HorizontalLine(lane.Left, lane.Left + lane.Width - 1, lane.Top + lane.Height, kAxis);
  DrawTimeAxis(image, lane, lane.Top + lane.Height, seconds, lane.Top);
  image.Text(8, lane.Top - TImage::TextHeight(kText) - 8, "MIDI notes", kAxis, kText);
  const auto bars = CollectNotes(messages, frames);
  if (bars.empty() || frames <= 0) return;
  int lowest = 127, highest = 0;
  for (const auto& bar : bars) {
    lowest = std::min(lowest, bar.Note);
    highest = std::max(highest, bar.Note);
  }
  const int rows = highest - lowest + 1;
  const int rowHeight = std::clamp(lane.Height / rows, 2, 22);
  const int used = rowHeight * rows;
  const int top = lane.Top + (lane.Height - used) / 2;
  const auto rowY = [&](int note) { return top + (highest - note) * rowHeight; };
  const auto frameX = [&](std::int64_t frame) {
    return lane.Left + static_cast<int>(std::lround(static_cast<double>(std::clamp<std::int64_t>(frame, 0, frames)) / static_cast<double>(frames) * (lane.Width - 1)));
  };
  int lastLabelY = -100;
  for (int note = highest; note >= lowest; --note) {
    const bool hasBar = std::any_of(bars.begin(), bars.end(), [note](const TNoteBar& bar) { return bar.Note == note; });
    const int y = rowY(note) + rowHeight / 2 - TImage::TextHeight(kText) / 2;
    if (!hasBar || y - lastLabelY < TImage::TextHeight(kText) + 2) continue;
    const std::string label = NoteName(note) + " " + std::to_string(note);
    image.Text(lane.Left - 10 - TImage::TextWidth(label, kText), y, label, kAxis, kText);
    lastLabelY = y;
  }
  for (const auto& bar : bars) {
    const int x0 = frameX(bar.Start);
    const int x1 = std::max(x0 + 1, frameX(bar.End));
    image.FillRect(x0, rowY(bar.Note) + 1, x1 - x0, std::max(1, rowHeight - 2), kNoteColor, 0.35f + 0.65f * static_cast<float>(bar.Velocity) / 127.0f);
  }
}

}  // namespace

TImage DrawLevelPlot(const TPlotContent& content) {
  const bool withMidi = content.Midi != nullptr && !content.Midi->empty();
  const int levelBottom = kTop + kLevelHeight;
  const int stripY = levelBottom + kStripGap;
  const int axisY = stripY + kStripHeight + 4;
  const int midiTop = axisY + kAxisHeight + 40;
  const int height = (withMidi ? midiTop + kMidiHeight + kAxisHeight : axisY + kAxisHeight) + kBottom;
  TImage image(kWidth, height, kBackground);
  const TFrame frame{kLeft, kTop, kWidth - kLeft - kRight, kLevelHeight};

  image.Text(8, 10, content.Title, kAxis, kText);
  DrawLevelGrid(image, frame);
  const double seconds = content.Input ? static_cast<double>(content.Input->Frames()) / content.SampleRate : 0;
  DrawTimeAxis(image, frame, axisY, seconds, frame.Top);
  if (content.Input) {
    const auto input = ColumnLevels(*content.Input, frame.Width);
    for (int x = 0; x < frame.Width; ++x) {
      if (std::isfinite(input[x])) image.VerticalLine(frame.Left + x, LevelToY(frame, input[x]), levelBottom - 1, kInputColor);
    }
  }
  if (content.SideChain) DrawLevelLine(image, frame, ColumnLevels(*content.SideChain, frame.Width), kSideChainColor, 1);
  if (content.Output) DrawLevelLine(image, frame, ColumnLevels(*content.Output, frame.Width), kOutputColor, 2);
  if (content.Input && content.Output) DrawAttenuationStrip(image, frame, stripY, *content.Input, *content.Output);
  image.HorizontalLine(frame.Left, frame.Left + frame.Width - 1, levelBottom, kAxis);
  image.VerticalLine(frame.Left - 1, frame.Top, levelBottom, kAxis);
  DrawLegend(image, frame, content);

  if (withMidi) {
    const TFrame lane{kLeft, midiTop, frame.Width, kMidiHeight};
    DrawMidiLane(image, lane, *content.Midi, content.Input ? content.Input->Frames() : 0, seconds);
  }
  return image;
}

void WriteLevelPlot(const TPlotContent& content, const std::string& path) {
  // Written beside its destination and renamed, so an interrupted run leaves no broken picture.
  const std::string temporary = path + ".part";
  if (!DrawLevelPlot(content).WritePng(temporary) || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    throw TRenderError("cannot write plot " + path);
  }
}

}  // namespace zul5::render
