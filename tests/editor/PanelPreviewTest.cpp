// The preview program's PNG, read back and compared region by region with what the controls
// must show over the panel's own pictures: a knob the frame of its position, a switch that is on
// its lit frame, a value field its text, a meter the rows of its level, the MIDI strip in front.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/PanelTable.h"
#include "editor/artwork/ArtworkInflater.h"
#include "editor/dib/DIBSurface.h"
#include "presets/PresetTestSupport.h"

namespace {

using panel::kPictureBackground;
using panel::kPictureBigButton;
using panel::kPictureBigKnob;
using panel::kPictureGainMeter;
using panel::kPictureLoadButton;
using panel::kPictureMidiSetupButton;
using panel::kPictureMidiStrip;
using panel::kPictureSaveButton;
using panel::kPictureSideChainSelector;
using panel::kPictureSmallKnob;

constexpr int kWidth = 514;
constexpr int kHeight = 414;

std::uint32_t BigEndian(const std::uint8_t* Bytes) {
  return static_cast<std::uint32_t>(Bytes[0]) << 24 | static_cast<std::uint32_t>(Bytes[1]) << 16 |
         static_cast<std::uint32_t>(Bytes[2]) << 8 | Bytes[3];
}

// Reads an 8-bit RGB PNG without filters (what the preview writes) into opaque pixels.
std::vector<std::uint32_t> ReadPreview(const std::string& FileName) {
  const testsupport::TBytes png = testsupport::ReadBytes(FileName);
  std::vector<std::uint8_t> compressed;
  int width = 0, height = 0;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(&png[at]);
    const std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    const std::uint8_t* data = &png[at + 8];
    if (type == "IHDR") {
      width = static_cast<int>(BigEndian(data));
      height = static_cast<int>(BigEndian(data + 4));
      EXPECT_EQ(data[8], 8);
      EXPECT_EQ(data[9], 2);
    } else if (type == "IDAT") {
      compressed.insert(compressed.end(), data, data + length);
    }
    at += 12 + length;
  }
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  const std::size_t stride = 1 + 3 * static_cast<std::size_t>(kWidth);
  std::vector<std::uint8_t> raw(stride * kHeight);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &rawSize, compressed.data(), static_cast<uLong>(compressed.size())), Z_OK);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_EQ(raw[y * stride], 0) << "row " << y;
    for (int x = 0; x < kWidth; ++x) {
      const std::uint8_t* p = &raw[y * stride + 1 + 3 * static_cast<std::size_t>(x)];
      pixels[static_cast<std::size_t>(y) * kWidth + x] = 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
    }
  }
  return pixels;
}

class PanelPreviewTest : public ::testing::Test {
 protected:
  std::vector<std::uint32_t> Render(const std::string& Options) {
    const std::string out = Folder.File("panel.png");
    const std::string command = std::string(ZUL5_PANEL_PREVIEW) + " " + Options + " " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadPreview(out);
  }
  std::uint32_t At(const std::vector<std::uint32_t>& Panel, int X, int Y) const {
    return Panel[static_cast<std::size_t>(Y) * kWidth + X];
  }
  const TPicture& Picture(int Index) const { return (*Pictures)[static_cast<std::size_t>(Index)]; }
  std::uint32_t PicturePixel(int Index, int X, int Y) const {
    return Picture(Index).Pixels[static_cast<std::size_t>(Y) * Picture(Index).Width + X];
  }
  // Counts the pixels of a Width x Height block at (Left, Top) of the panel that differ from the
  // block at (SourceX, SourceY) of picture Index laid over the background picture.
  int Mismatches(const std::vector<std::uint32_t>& Panel, int Left, int Top, int Width, int Height, int Index,
                 int SourceX, int SourceY) const {
    int mismatches = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        const std::uint32_t under = PicturePixel(kPictureBackground, Left + x, Top + y);
        const std::uint32_t expected = BlendPixel(under, PicturePixel(Index, SourceX + x, SourceY + y), 255);
        if (At(Panel, Left + x, Top + y) != expected) {
          ++mismatches;
        }
      }
    return mismatches;
  }
  // The same for frame Frame of a strip of frames Width wide (Height tall, one above the other, in
  // the knobs' column strips).
  int FrameMismatches(const std::vector<std::uint32_t>& Panel, int Left, int Top, int Width, int Height, int Index,
                      int Frame) const {
    const bool column = Index == kPictureBigKnob || Index == kPictureSmallKnob;
    return Mismatches(Panel, Left, Top, Width, Height, Index, column ? 0 : Frame * Width, column ? Frame * Height : 0);
  }

  testsupport::TTempFolder Folder;
  std::shared_ptr<const std::vector<TPicture>> Pictures = AcquirePanelPictures();
};

TEST_F(PanelPreviewTest, KnobsSwitchesValueFieldsAndMetersShowTheirValues) {
  const auto panel = Render(
      "--build Stereo_SC --set Thrshold=0.5 --set Effect=1 --set Ducking=0 --set Range=1 "
      "--set SideChn=1 --meters 0.25,1");
  // Threshold 0.5: position 400 of 800, frame 50; range 1: frame 100; side-chain source 2: frame 2.
  // (The range knob is the last of its row; the ones before it lose two columns to their neighbour.)
  EXPECT_EQ(FrameMismatches(panel, 29, 136, 84, 84, kPictureBigKnob, 50), 0);
  EXPECT_EQ(FrameMismatches(panel, 429, 298, 68, 68, kPictureSmallKnob, 100), 0);
  EXPECT_EQ(FrameMismatches(panel, 25, 298, 68, 68, kPictureSideChainSelector, 2), 0);
  // The effect switch on shows its lit frame 2, the ducking switch its frame 0; the frames differ.
  EXPECT_EQ(FrameMismatches(panel, 186, 97, 58, 40, kPictureBigButton, 2), 0);
  EXPECT_EQ(FrameMismatches(panel, 275, 97, 58, 40, kPictureBigButton, 0), 0);
  EXPECT_GT(FrameMismatches(panel, 186, 97, 58, 40, kPictureBigButton, 0), 50);
  // Left meter at 0.25: the lower 18 of 70 rows show the bar, the rows above the background.
  EXPECT_EQ(Mismatches(panel, 139, 153 + 52, 10, 18, kPictureGainMeter, 0, 52), 0) << "lit rows";
  int unlitChanged = 0;
  for (int y = 153; y < 153 + 52; ++y)
    for (int x = 139; x < 149; ++x) unlitChanged += At(panel, x, y) != PicturePixel(kPictureBackground, x, y);
  EXPECT_EQ(unlitChanged, 0);
  EXPECT_EQ(FrameMismatches(panel, 151, 153, 10, 70, kPictureGainMeter, 0), 0) << "right meter full";
}

TEST_F(PanelPreviewTest, AValueFieldShowsItsTextCentred) {
  const auto panel = Render("--set Thrshold=0.5");
  const auto font = AcquirePanelFont(TPanelFont::ArialNarrow10);
  const int textWidth = (font->TextWidth64("-40.0 dB") + 32) / 64;
  // The changed pixels of the 39 x 12 field at (53, 229) span the text, centred, in the text colour.
  int left = 1000, right = -1, nearTextColour = 0;
  for (int y = 229; y < 241; ++y)
    for (int x = 53; x < 92; ++x) {
      const std::uint32_t pixel = At(panel, x, y);
      if (pixel == PicturePixel(kPictureBackground, x, y)) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      // Anti-aliased text keeps the colour's hue: red = green, blue about 225/255 of them.
      const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      if (r > 0x80 && r == g && b < r && b * 255 > r * 215) ++nearTextColour;
    }
  ASSERT_GE(right, left);
  EXPECT_NEAR(right - left + 1, textWidth, 2);
  EXPECT_NEAR((left + right + 1) / 2.0, 53 + 39 / 2.0, 1.5);
  EXPECT_GT(nearTextColour, 20);
}

TEST_F(PanelPreviewTest, TheMidiStripComesInFrontAndAPressedButtonShowsItsPressedFrame) {
  const auto strip = Render("--midi-strip");
  // The strip's picture covers the command row from x 0 to 483; the setup button beside it is on.
  int stripMismatches = 0;
  for (int y = 62; y < 62 + 25; ++y)
    for (int x = 0; x < 60; ++x) stripMismatches += At(strip, x, y) != PicturePixel(kPictureMidiStrip, x, y - 62);
  EXPECT_EQ(stripMismatches, 0);
  EXPECT_EQ(FrameMismatches(strip, 491, 65, 19, 18, kPictureMidiSetupButton, 2), 0);
  const auto pressed = Render("--build Mono_SC --press LoadButton");
  EXPECT_EQ(FrameMismatches(pressed, 203, 65, 52, 18, kPictureLoadButton, 1), 0);
  EXPECT_EQ(FrameMismatches(pressed, 259, 65, 52, 18, kPictureSaveButton, 0), 0);
}

// The boxes over the panel: the panel dimmed to 39 % around them, a dark face, and a button row
// of one button for a message and two for a question.
TEST_F(PanelPreviewTest, MessageAndQuestionBoxesLieOverTheDimmedPanel) {
  const auto plain = Render("");
  const auto message = Render("--message 'Line one\\nLine two'");
  const auto question = Render("--question 'Do you wish to continue?'");
  for (const auto& [x, y] : {std::pair{4, 4}, std::pair{kWidth - 5, kHeight - 5}}) {
    for (const int shift : {0, 8, 16}) {
      const int dimmed = static_cast<int>((At(plain, x, y) >> shift) & 0xFF) * 0x63 / 0xFF;
      EXPECT_NEAR(static_cast<int>((At(message, x, y) >> shift) & 0xFF), dimmed, 1);
    }
  }
  // Over the dimmed panel only the box shows the accent colour; the two boxes differ in their
  // text and their buttons.
  int amberInMessage = 0, amberInQuestion = 0, differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const auto amber = [](std::uint32_t P) {
        return ((P >> 16) & 0xFF) > 0xC0 && ((P >> 8) & 0xFF) > 0x80 && (P & 0xFF) < 0x60;
      };
      amberInMessage += amber(At(message, x, y));
      amberInQuestion += amber(At(question, x, y));
      differing += At(message, x, y) != At(question, x, y);
    }
  EXPECT_GT(amberInMessage, 20) << "the caption and the default button's frame: nothing else is amber";
  EXPECT_GT(amberInQuestion, 20);
  EXPECT_GT(differing, 200);
}

TEST_F(PanelPreviewTest, RefusesUnknownOptionsAndControls) {
  const std::string out = Folder.File("never.png");
  for (const char* options : {"--set Nothing=1", "--press NoSuchButton", "--build Quad", "--program 16", ""}) {
    const std::string command = std::string(ZUL5_PANEL_PREVIEW) + " " + options + " " +
                                (std::string(options).empty() ? "" : out) + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << options;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
