// The embedded panel artwork as the panel will use it: the picture list's names, sizes, frames
// and masks, what the frames show, the pixel format, the fonts and the shared lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/artwork/ArtworkInflater.h"

namespace {

struct TListEntry {
  int Index;
  const char* Name;
  int Width, Height;
  int Frames;
  bool Masked;
};

// The picture list of the panel: display name, size, frames (one above the other in the knobs'
// tall strips, side by side in the others), alpha mask.
const TListEntry kList[] = {
    {0, "Forplade", 514, 414, 1, false},
    {1, "Big Knob", 84, 8484, 101, true},
    {2, "Small Knob", 68, 6868, 101, true},
    {3, "Big Button", 232, 40, 4, true},
    {4, "Small Button", 156, 39, 4, true},
    {5, "MIDI control container", 484, 25, 1, false},
    {6, "AB Button", 208, 18, 4, false},
    {7, "Copy Button", 208, 18, 4, false},
    {8, "Reset Button", 208, 18, 4, false},
    {9, "Load Button", 208, 18, 4, false},
    {10, "Save Button", 208, 18, 4, false},
    {11, "Manual Button", 208, 18, 4, false},
    {12, "About Button", 208, 18, 4, false},
    {13, "MIDI Learn Button", 208, 18, 4, false},
    {14, "MIDI Unlearn Button", 208, 18, 4, false},
    {15, "MIDI Reset", 208, 18, 4, false},
    {16, "Gain Meter", 10, 70, 1, false},
    {17, "Side Chain Selector", 204, 68, 3, true},
    {18, "MIDI Setup Button", 76, 18, 4, false},
    {19, "Spin Back", 45, 19, 1, true},
    {20, "Spin Arrows", 42, 19, 3, true},
    {21, "Menu Spin Back", 52, 18, 1, false},
    {22, "Menu Spin Arrows", 42, 18, 3, true},
};

int Alpha(uint32_t pixel) { return static_cast<int>(pixel >> 24); }
int Red(uint32_t pixel) { return static_cast<int>((pixel >> 16) & 0xFF); }
int Green(uint32_t pixel) { return static_cast<int>((pixel >> 8) & 0xFF); }
int Blue(uint32_t pixel) { return static_cast<int>(pixel & 0xFF); }

// Fully lit amber: the colour of a lit value arc, lamp or LED (premultiplied, so only opaque
// pixels qualify).
bool IsLitAmber(uint32_t pixel) {
  return Alpha(pixel) == 255 && Red(pixel) >= 200 && Green(pixel) >= 100 && Green(pixel) <= 215 && Blue(pixel) < 120;
}

// The pixels of one frame of a strip: side by side, or one above the other when the picture is
// taller than wide (the knobs).
std::vector<uint32_t> Frame(const TPicture& picture, int frames, int frame) {
  if (picture.Height > picture.Width && frames > 1) {
    const int height = picture.Height / frames;
    const auto first = picture.Pixels.begin() + static_cast<std::ptrdiff_t>(frame) * height * picture.Width;
    return std::vector<uint32_t>(first, first + static_cast<std::ptrdiff_t>(height) * picture.Width);
  }
  const int width = picture.Width / frames;
  std::vector<uint32_t> pixels;
  for (int y = 0; y < picture.Height; ++y) {
    const auto row = picture.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.Width + frame * width;
    pixels.insert(pixels.end(), row, row + width);
  }
  return pixels;
}

int CountLit(const std::vector<uint32_t>& pixels) {
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), IsLitAmber));
}

class PanelPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override { FPictures = AcquirePanelPictures(); }
  const TPicture& Picture(int index) const { return (*FPictures)[static_cast<std::size_t>(index)]; }
  std::shared_ptr<const std::vector<TPicture>> FPictures;
};

TEST_F(PanelPicturesTest, ListHasEveryPictureWithItsNameSizeAndMask) {
  ASSERT_EQ(FPictures->size(), std::size(kList));
  for (const TListEntry& entry : kList) {
    SCOPED_TRACE(entry.Name);
    const TPicture& picture = Picture(entry.Index);
    EXPECT_EQ(picture.Name, entry.Name);
    EXPECT_EQ(picture.Width, entry.Width);
    EXPECT_EQ(picture.Height, entry.Height);
    EXPECT_EQ(picture.Masked, entry.Masked);
    ASSERT_EQ(picture.Pixels.size(), static_cast<std::size_t>(entry.Width) * static_cast<std::size_t>(entry.Height));
    EXPECT_EQ((picture.Height > picture.Width ? picture.Height : picture.Width) % entry.Frames, 0);
  }
}

// Unmasked pictures cover everything beneath them; every frame of a masked one has a shape and
// lets the background through around it.
TEST_F(PanelPicturesTest, MaskedFramesHaveAShapeAndTransparentSurroundings) {
  for (const TListEntry& entry : kList) {
    SCOPED_TRACE(entry.Name);
    const TPicture& picture = Picture(entry.Index);
    for (int frame = 0; frame < entry.Frames; ++frame) {
      const std::vector<uint32_t> pixels = Frame(picture, entry.Frames, frame);
      const int minAlpha = Alpha(*std::min_element(pixels.begin(), pixels.end(),
                                                   [](uint32_t a, uint32_t b) { return Alpha(a) < Alpha(b); }));
      const int maxAlpha = Alpha(*std::max_element(pixels.begin(), pixels.end(),
                                                   [](uint32_t a, uint32_t b) { return Alpha(a) < Alpha(b); }));
      if (entry.Masked) {
        EXPECT_LT(minAlpha, 64) << "frame " << frame;
        EXPECT_GE(maxAlpha, 200) << "frame " << frame;
      } else {
        EXPECT_EQ(minAlpha, 255) << "frame " << frame;
      }
    }
  }
}

TEST_F(PanelPicturesTest, ColoursArePremultipliedByAlpha) {
  for (const TPicture& picture : *FPictures) {
    const auto broken = std::find_if(picture.Pixels.begin(), picture.Pixels.end(), [](uint32_t p) {
      return Red(p) > Alpha(p) || Green(p) > Alpha(p) || Blue(p) > Alpha(p);
    });
    EXPECT_EQ(broken, picture.Pixels.end()) << picture.Name << " pixel " << (broken - picture.Pixels.begin());
  }
}

// How far round its 270-degree travel a knob frame's lit arc reaches, in degrees from the
// arc's start at the lower left (clockwise); -1 when nothing is lit.
double LitArcExtent(const std::vector<uint32_t>& pixels, int size) {
  const double pi = 3.14159265358979;
  double extent = -1;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (!IsLitAmber(pixels[static_cast<std::size_t>(y * size + x)])) continue;
      const double angle = std::atan2(y + 0.5 - size / 2.0, x + 0.5 - size / 2.0) * 180 / pi;  // clockwise from east
      double fromStart = std::fmod(angle - 135 + 720, 360);
      if (fromStart > 315) fromStart -= 360;  // the round cap just before the start
      extent = std::max(extent, fromStart);
    }
  }
  return extent;
}

// Frame n of a knob strip shows the value n / 100: the lit arc reaches from the start to the
// angle of that value, and no two neighbouring frames are alike.
TEST_F(PanelPicturesTest, KnobArcGrowsFrameByFrame) {
  for (const int index : {1, 2}) {
    const TPicture& strip = Picture(index);
    const int size = strip.Width;
    SCOPED_TRACE(strip.Name);
    EXPECT_EQ(LitArcExtent(Frame(strip, 101, 0), size), -1);
    double previousExtent = -1;
    std::vector<uint32_t> previous;
    for (int frame = 0; frame < 101; ++frame) {
      const std::vector<uint32_t> pixels = Frame(strip, 101, frame);
      const double extent = LitArcExtent(pixels, size);
      if (frame >= 2) {
        EXPECT_NEAR(extent, 270.0 * frame / 100, 8) << "frame " << frame;
      }
      EXPECT_GE(extent, previousExtent) << "frame " << frame;
      EXPECT_NE(pixels, previous) << "frame " << frame;
      previousExtent = extent;
      previous = pixels;
    }
  }
}

// Frames 1 (pressed on the way on) and 2 (on) light the lamp; 0 (off) and 3 (pressed on the
// way off) do not. Pressed frames differ from their raised twins.
TEST_F(PanelPicturesTest, SwitchFramesLightTheirLampWhenOn) {
  for (const int index : {3, 4, 13, 14}) {
    const TPicture& picture = Picture(index);
    SCOPED_TRACE(picture.Name);
    const int lit[4] = {CountLit(Frame(picture, 4, 0)), CountLit(Frame(picture, 4, 1)),
                        CountLit(Frame(picture, 4, 2)), CountLit(Frame(picture, 4, 3))};
    EXPECT_EQ(lit[0], 0);
    EXPECT_EQ(lit[3], 0);
    EXPECT_GT(lit[1], 0);
    EXPECT_GT(lit[2], 0);
  }
  for (const TListEntry& entry : kList) {
    if (entry.Frames != 4) continue;
    SCOPED_TRACE(entry.Name);
    const TPicture& picture = Picture(entry.Index);
    EXPECT_NE(Frame(picture, 4, 0), Frame(picture, 4, 1));
    EXPECT_NE(Frame(picture, 4, 2), Frame(picture, 4, 3));
  }
}

// Opaque buttons carry the piece of their container's picture they cover, so no seam shows
// around them: their corner pixels are the container's pixels.
TEST_F(PanelPicturesTest, OpaqueButtonsMatchTheContainerAroundThem) {
  const struct {
    int Index, Container, Left, Top, Frames;
  } places[] = {
      {6, 0, 3, 65, 4},    {7, 0, 59, 65, 4},   {8, 0, 115, 65, 4},  {9, 0, 203, 65, 4},
      {10, 0, 259, 65, 4}, {11, 0, 347, 65, 4}, {12, 0, 403, 65, 4}, {18, 0, 491, 65, 4},
      {13, 5, 240, 3, 4},  {14, 5, 296, 3, 4},  {15, 5, 352, 3, 4},
  };
  for (const auto& place : places) {
    const TPicture& picture = Picture(place.Index);
    const TPicture& container = Picture(place.Container);
    SCOPED_TRACE(picture.Name);
    const int w = picture.Width / place.Frames, h = picture.Height;
    auto under = [&](int x, int y) {
      return container.Pixels[static_cast<std::size_t>((place.Top + y) * container.Width + place.Left + x)];
    };
    for (int frame = 0; frame < place.Frames; ++frame) {
      const std::vector<uint32_t> pixels = Frame(picture, place.Frames, frame);
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, 0}, std::pair{0, h - 1}, std::pair{w - 1, h - 1}}) {
        EXPECT_EQ(pixels[static_cast<std::size_t>(y * w + x)], under(x, y)) << "frame " << frame << " at " << x << ", " << y;
      }
    }
  }
}

// The A/B button lights the letter of the selected slot, so its off and on frames differ.
TEST_F(PanelPicturesTest, ABButtonShowsTheSelectedSlot) {
  const TPicture& picture = Picture(6);
  EXPECT_NE(Frame(picture, 4, 0), Frame(picture, 4, 2));
  EXPECT_GT(CountLit(Frame(picture, 4, 0)), 0);
  EXPECT_GT(CountLit(Frame(picture, 4, 2)), 0);
}

// The selector's lamp moves from left (internal key) over the top to the right (MIDI key).
TEST_F(PanelPicturesTest, SideChainSelectorLightsTheLampOfItsPosition) {
  const TPicture& picture = Picture(17);
  double previousX = -1;
  for (int frame = 0; frame < 3; ++frame) {
    const std::vector<uint32_t> pixels = Frame(picture, 3, frame);
    const int width = picture.Width / 3;
    double sumX = 0;
    int count = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      if (IsLitAmber(pixels[i])) {
        sumX += static_cast<double>(static_cast<int>(i) % width);
        ++count;
      }
    }
    ASSERT_GT(count, 0) << "frame " << frame;
    EXPECT_GT(sumX / count, previousX + 10) << "frame " << frame;
    previousX = sumX / count;
  }
}

// A gain of 1 lights the whole bar, which an open gate shows all the time: green at the top,
// teal from -6 dB, cool blue at the bottom, and no lit pixel anywhere that reads as red.
TEST_F(PanelPicturesTest, GainMeterReadsAsLevelWithoutWarningColours) {
  const TPicture& meter = Picture(16);
  struct TSum {
    double Red = 0, Green = 0, Blue = 0;
  };
  auto band = [&](int top, int bottom) {
    TSum sum;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < meter.Width; ++x) {
        const uint32_t pixel = meter.Pixels[static_cast<std::size_t>(y * meter.Width + x)];
        sum.Red += Red(pixel);
        sum.Green += Green(pixel);
        sum.Blue += Blue(pixel);
      }
    }
    return sum;
  };
  const TSum top = band(0, 10), middle = band(40, 46), bottom = band(60, 70);
  EXPECT_GT(top.Green, 1.5 * top.Red);
  EXPECT_GT(top.Green, 1.5 * top.Blue);
  EXPECT_GT(middle.Green, 1.5 * middle.Red);
  EXPECT_GT(middle.Blue, 1.5 * middle.Red);
  EXPECT_GT(bottom.Blue, 1.2 * bottom.Green);
  EXPECT_GT(bottom.Blue, 1.5 * bottom.Red);
  for (const uint32_t pixel : meter.Pixels) {
    const int red = Red(pixel), green = Green(pixel), blue = Blue(pixel);
    EXPECT_FALSE(red > 64 && red > green && red > blue) << std::hex << pixel;
  }
}

// The two fonts: printable ASCII with anti-aliased glyphs, 10-pixel character height and the
// narrow face narrower than the regular one.
TEST(PanelFontsTest, AtlasesHaveTheCharactersOfValueAndNoteTexts) {
  const std::string needed = "0123456789.-#ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (const TPanelFont kind : {TPanelFont::ArialNarrow10, TPanelFont::Arial10}) {
    const std::shared_ptr<const TFontAtlas> font = AcquirePanelFont(kind);
    SCOPED_TRACE(kind == TPanelFont::ArialNarrow10 ? "narrow" : "regular");
    EXPECT_GE(font->Ascent, 8);
    EXPECT_LE(font->Ascent, 11);
    EXPECT_GE(font->Descent, 1);
    EXPECT_LE(font->Descent, 4);
    EXPECT_GE(font->LineHeight, font->Ascent + font->Descent);
    EXPECT_LE(font->LineHeight, 13);
    for (const char c : needed) {
      const TGlyph* glyph = font->Find(c);
      ASSERT_NE(glyph, nullptr) << c;
      EXPECT_GT(glyph->Width, 0) << c;
      EXPECT_GT(glyph->Height, 0) << c;
      EXPECT_GT(glyph->Advance64, 0) << c;
      ASSERT_EQ(glyph->Coverage.size(), static_cast<std::size_t>(glyph->Width * glyph->Height)) << c;
      const uint8_t darkest = *std::max_element(glyph->Coverage.begin(), glyph->Coverage.end());
      EXPECT_GE(darkest, 100) << c;
    }
    // A digit stands on the baseline and is about the height of a capital of a 10 px font.
    const TGlyph* zero = font->Find('0');
    EXPECT_GE(zero->Top, 7);
    EXPECT_LE(zero->Top, 8);
    EXPECT_EQ(zero->Top, zero->Height);
    // Anti-aliased: partly covered pixels exist.
    EXPECT_TRUE(std::any_of(zero->Coverage.begin(), zero->Coverage.end(), [](uint8_t c) { return c > 20 && c < 230; }));
    // Digits share one advance, so that changing values do not jitter.
    for (const char digit : std::string("123456789")) EXPECT_EQ(font->Find(digit)->Advance64, zero->Advance64);
    EXPECT_GT(font->Find(' ')->Advance64, 0);
    EXPECT_EQ(font->Find('\x1f'), nullptr);
    EXPECT_EQ(font->Find('\x7f'), nullptr);
  }
  const auto narrow = AcquirePanelFont(TPanelFont::ArialNarrow10);
  const auto regular = AcquirePanelFont(TPanelFont::Arial10);
  EXPECT_LT(narrow->TextWidth64("-40.0 dB"), regular->TextWidth64("-40.0 dB") * 9 / 10);
}

// The widest value texts fit the 39-pixel value fields in the narrow font, and the widest note
// text fits the 31-pixel text area of a key selector in the regular one.
TEST(PanelFontsTest, WidestTextsFitTheirFields) {
  const auto narrow = AcquirePanelFont(TPanelFont::ArialNarrow10);
  for (const char* text : {"-80.0 dB", "88.8 dB", "5000 ms", "4000 Hz", "20.0 kHz", "0.20 kHz", "10.0 "}) {
    EXPECT_LE(narrow->TextWidth64(text), 37 * 64) << text;
  }
  const auto regular = AcquirePanelFont(TPanelFont::Arial10);
  for (const char* text : {"C#-1", "G#9", "All", "16"}) EXPECT_LE(regular->TextWidth64(text), 28 * 64) << text;
}

// One copy for every holder while any holds it; freed with the last; inflated anew after that.
TEST(PanelArtworkLifetimeTest, SharedWhileHeldAndFreedWithTheLastHolder) {
  std::weak_ptr<const std::vector<TPicture>> watch;
  {
    const auto first = AcquirePanelPictures();
    const auto second = AcquirePanelPictures();
    EXPECT_EQ(first.get(), second.get());
    watch = first;
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
  const auto again = AcquirePanelPictures();
  ASSERT_EQ(again->size(), 23u);
  EXPECT_EQ((*again)[0].Pixels.size(), 514u * 414u);

  std::weak_ptr<const TFontAtlas> font;
  {
    const auto holder = AcquirePanelFont(TPanelFont::Arial10);
    font = holder;
    EXPECT_EQ(AcquirePanelFont(TPanelFont::Arial10).get(), holder.get());
    EXPECT_NE(AcquirePanelFont(TPanelFont::ArialNarrow10).get(), holder.get());
  }
  EXPECT_TRUE(font.expired());
}

}  // namespace
