// zul5_make_artwork OUT.cpp [DEBUG_FOLDER]: draws the panel's 23 pictures and rasterises its two
// fonts at every zoom step, and writes them as C++ sources with zlib streams (OUT.cpp with the
// table of steps, OUT_<step>.cpp with each step's data). With a debug folder it also writes
// every picture at 100 % and 200 %, and two panel mocks, as PNG files there.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "ArtKit.h"
#include "BackgroundArt.h"
#include "ButtonArt.h"
#include "DataWriter.h"
#include "FontRaster.h"
#include "KnobArt.h"
#include "PanelLayout.h"
#include "PanelMock.h"

namespace {

using namespace layout;

// Used for the two backgrounds, which are stored with Masked false.
TGeneratedPicture Opaque(const char* name, const TCanvas& canvas) {
  return TGeneratedPicture{name, canvas.PixelWidth(), canvas.PixelHeight(), false, canvas.Pixels()};
}

std::vector<TGeneratedPicture> MakePictures(const TFonts& fonts, int step) {
  // The panel and the MIDI strip are drawn first because the command buttons and the menu spin
  // back are drawn over the parts of them they will cover.
  TCanvas panel(kPanelWidth, kPanelHeight, step);
  DrawPanel(panel, fonts);
  TCanvas strip(kStripWidth, kStripHeight, step);
  DrawMidiStrip(strip, fonts);

  // The push order is the picture numbering. PanelMock reads pictures by fixed index (0 the
  // background, 1 and 2 the knobs, 16 the meter, 17 the selector, 18 to 22 the MIDI setup button
  // and the spins), and it uses a command place's Picture as its index, so any reordering must be
  // matched there.
  std::vector<TGeneratedPicture> pictures;
  pictures.push_back(Opaque("Forplade", panel));
  pictures.push_back(MakeKnobStrip("Big Knob", 84, 101, step));
  pictures.push_back(MakeKnobStrip("Small Knob", 68, 101, step));
  pictures.push_back(MakeSwitch("Big Button", 58, 40, kBigSwitchCap, step));
  pictures.push_back(MakeSwitch("Small Button", 39, 39, kSmallSwitchCap, step));
  pictures.push_back(Opaque("MIDI control container", strip));
  // One name per panel command row. The loop indexes this array by the row count of
  // kCommandButtons, so the two must agree.
  const char* commandNames[] = {"AB Button", "Copy Button", "Reset Button", "Load Button",
                                "Save Button", "Manual Button", "About Button"};
  for (std::size_t i = 0; i < kCommandButtons.size(); ++i) {
    const TCommandPlace& place = kCommandButtons[i];
    // Only the first panel command gets the A/B select caption.
    const TCaptionKind kind = i == 0 ? TCaptionKind::ABSelect : TCaptionKind::Plain;
    pictures.push_back(MakeCommandButton(fonts, commandNames[i], place.Caption, kind, panel, place.Box));
  }
  const char* stripNames[] = {"MIDI Learn Button", "MIDI Unlearn Button", "MIDI Reset"};
  for (std::size_t i = 0; i < kStripButtons.size(); ++i) {
    const TCommandPlace& place = kStripButtons[i];
    // The first two strip buttons carry a lamp, and the third gets a plain caption.
    const TCaptionKind kind = i < 2 ? TCaptionKind::Lamp : TCaptionKind::Plain;
    pictures.push_back(MakeCommandButton(fonts, stripNames[i], place.Caption, kind, strip, place.Box));
  }
  pictures.push_back(MakeGainMeter(step));
  pictures.push_back(MakeSideChainSelector(step));
  pictures.push_back(MakeCommandButton(fonts, "MIDI Setup Button", "", TCaptionKind::MidiSocket, panel,
                                       kMidiSetupButton));
  // The panel's spin back is masked with no underlay, while the menu one is opaque and drawn over
  // the strip at the MIDI channel selector. Both leave 14 units for the arrows.
  pictures.push_back(MakeSpinBack("Spin Back", 45, 19, true, nullptr, kKeyLeftSelector, 14, step));
  pictures.push_back(MakeSpinArrows("Spin Arrows", 14, 19, step));
  pictures.push_back(MakeSpinBack("Menu Spin Back", 52, 18, false, &strip, kMidiChannelSelector, 14, step));
  pictures.push_back(MakeSpinArrows("Menu Spin Arrows", 14, 18, step));
  return pictures;
}

std::vector<TRasterFont> MakeFonts(int step) {
  // The order matters: the mock takes fonts[0], the narrow face, for knob values and fonts[1] for
  // the spin texts.
  return {RasteriseFont(TFonts::FindFile("Liberation Sans Narrow", false), kPanelFontPixels, step),
          RasteriseFont(TFonts::FindFile("Liberation Sans", false), kPanelFontPixels, step)};
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; 1 means an error was thrown while drawing or writing.
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: zul5_make_artwork OUT.cpp [DEBUG_FOLDER]\n");
    return 2;
  }
  try {
    // The font set is built once and shared by every step.
    const TFonts fonts;
    const std::string debugFolder = argc == 3 ? argv[2] : "";
    if (!debugFolder.empty()) std::filesystem::create_directories(debugFolder);
    std::vector<int> steps;
    for (const int step : panel::kZoomSteps) {
      const std::vector<TGeneratedPicture> pictures = MakePictures(fonts, step);
      const std::vector<TRasterFont> rasterFonts = MakeFonts(step);
      // Each step's source is written as soon as that step is drawn, before the next step starts.
      const TDataSizes sizes = WriteStepSource(StepSourcePath(argv[1], step), step, pictures, rasterFonts);
      std::printf("Panel artwork at %d %%: %zu picture bytes (%zu compressed), %zu glyph bytes (%zu compressed)\n",
                  step, sizes.PictureBytes, sizes.PictureStreamBytes, sizes.FontBytes, sizes.FontStreamBytes);
      // PNGs are written only at 100 % and 200 %, each in its own subfolder. The mocks are made
      // once, from the 100 % pictures, into the debug folder itself.
      if (!debugFolder.empty() && (step == 100 || step == 200)) {
        const std::string folder = debugFolder + "/" + std::to_string(step);
        std::filesystem::create_directories(folder);
        WritePicturePngs(pictures, folder);
        if (step == 100) WritePanelMocks(pictures, rasterFonts, debugFolder);
      }
      steps.push_back(step);
    }
    // The index is written last, so a failure at any step stops the run before any index is
    // written.
    WriteIndexSource(argv[1], steps);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zul5_make_artwork: %s\n", error.what());
    return 1;
  }
  return 0;
}
