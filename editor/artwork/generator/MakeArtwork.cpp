// zul5_make_artwork OUT.cpp [DEBUG_FOLDER]: draws the panel's 23 pictures, rasterises its two
// fonts and writes them as a C++ source with zlib streams. With a debug folder it also writes
// every picture and two panel mocks as PNG files there.
#include <cstdio>
#include <exception>
#include <filesystem>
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

TGeneratedPicture Opaque(const char* name, const TCanvas& canvas) {
  return TGeneratedPicture{name, canvas.Width(), canvas.Height(), false, canvas.Pixels()};
}

std::vector<TGeneratedPicture> MakePictures(const TFonts& fonts) {
  TCanvas panel(kPanelWidth, kPanelHeight);
  DrawPanel(panel, fonts);
  TCanvas strip(kStripWidth, kStripHeight);
  DrawMidiStrip(strip, fonts);

  std::vector<TGeneratedPicture> pictures;
  pictures.push_back(Opaque("Forplade", panel));
  pictures.push_back(MakeKnobStrip("Big Knob", 84, 101));
  pictures.push_back(MakeKnobStrip("Small Knob", 68, 101));
  pictures.push_back(MakeSwitch("Big Button", 58, 40, kBigSwitchCap));
  pictures.push_back(MakeSwitch("Small Button", 39, 39, kSmallSwitchCap));
  pictures.push_back(Opaque("MIDI control container", strip));
  const char* commandNames[] = {"AB Button", "Copy Button", "Reset Button", "Load Button",
                                "Save Button", "Manual Button", "About Button"};
  for (std::size_t i = 0; i < kCommandButtons.size(); ++i) {
    const TCommandPlace& place = kCommandButtons[i];
    const TCaptionKind kind = i == 0 ? TCaptionKind::ABSelect : TCaptionKind::Plain;
    pictures.push_back(MakeCommandButton(fonts, commandNames[i], place.Caption, kind, panel, place.Box));
  }
  const char* stripNames[] = {"MIDI Learn Button", "MIDI Unlearn Button", "MIDI Reset"};
  for (std::size_t i = 0; i < kStripButtons.size(); ++i) {
    const TCommandPlace& place = kStripButtons[i];
    const TCaptionKind kind = i < 2 ? TCaptionKind::Lamp : TCaptionKind::Plain;
    pictures.push_back(MakeCommandButton(fonts, stripNames[i], place.Caption, kind, strip, place.Box));
  }
  pictures.push_back(MakeGainMeter());
  pictures.push_back(MakeSideChainSelector());
  pictures.push_back(MakeCommandButton(fonts, "MIDI Setup Button", "", TCaptionKind::MidiSocket, panel,
                                       kMidiSetupButton));
  pictures.push_back(MakeSpinBack("Spin Back", 45, 19, true, nullptr, kKeyLeftSelector, 14));
  pictures.push_back(MakeSpinArrows("Spin Arrows", 14, 19));
  pictures.push_back(MakeSpinBack("Menu Spin Back", 52, 18, false, &strip, kMidiChannelSelector, 14));
  pictures.push_back(MakeSpinArrows("Menu Spin Arrows", 14, 18));
  return pictures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: zul5_make_artwork OUT.cpp [DEBUG_FOLDER]\n");
    return 2;
  }
  try {
    const TFonts fonts;
    const std::vector<TGeneratedPicture> pictures = MakePictures(fonts);
    const std::vector<TRasterFont> rasterFonts = {
        RasteriseFont(TFonts::FindFile("Liberation Sans Narrow", false), kPanelFontPixels),
        RasteriseFont(TFonts::FindFile("Liberation Sans", false), kPanelFontPixels)};
    const TDataSizes sizes = WriteArtworkSource(argv[1], pictures, rasterFonts);
    std::printf("Panel artwork: %zu picture bytes (%zu compressed), %zu glyph bytes (%zu compressed)\n",
                sizes.PictureBytes, sizes.PictureStreamBytes, sizes.FontBytes, sizes.FontStreamBytes);
    if (argc == 3) {
      std::filesystem::create_directories(argv[2]);
      WritePicturePngs(pictures, argv[2]);
      WritePanelMocks(pictures, rasterFonts, argv[2]);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zul5_make_artwork: %s\n", error.what());
    return 1;
  }
  return 0;
}
