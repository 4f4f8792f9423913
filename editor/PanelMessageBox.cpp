#include "editor/PanelMessageBox.h"

#include <algorithm>
#include <cmath>

#include "editor/dib/DIBContainer.h"

namespace {

constexpr std::uint32_t kDim = 0x9C000000;          // black at 61 %, premultiplied
constexpr std::uint32_t kBoxTop = 0xFF3B3F45;       // the box's face, lighter at the top
constexpr std::uint32_t kBoxBottom = 0xFF25282C;
constexpr std::uint32_t kBoxEdge = 0xFF0E0F11;
constexpr std::uint32_t kBoxHighlight = 0xFF565B62;  // the lit upper edge inside the frame
constexpr std::uint32_t kAmber = 0xE0A040;           // the panel's accent: caption, rule, default
constexpr std::uint32_t kTextColour = 0xECECEC;
constexpr std::uint32_t kButtonTop = 0xFF50555C;
constexpr std::uint32_t kButtonBottom = 0xFF34373C;
constexpr std::uint32_t kButtonDownTop = 0xFF26292D;
constexpr std::uint32_t kButtonDownBottom = 0xFF33363B;
constexpr std::uint32_t kButtonEdge = 0xFF111214;
constexpr const char* kCaption = "ZUL-5";

constexpr int kMaxBoxWidth = 340;
constexpr int kMargin = 18;       // between the box's edge and its content
constexpr int kCaptionGap = 10;   // below the caption's rule
constexpr int kButtonGap = 12;    // between buttons, and above them
constexpr int kRadius = 6;
constexpr int kButtonRadius = 4;

std::uint32_t Mix(std::uint32_t A, std::uint32_t B, int Step, int Steps) {
  if (Steps <= 0) return A;
  std::uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((A >> shift) & 0xFF);
    const int b = static_cast<int>((B >> shift) & 0xFF);
    result |= static_cast<std::uint32_t>(a + (b - a) * Step / Steps) << shift;
  }
  return result;
}

// How much of the pixel (X, Y) of Area lies inside Area with its corners rounded by Radius.
unsigned RoundedCoverage(const TRect& Area, int Radius, int X, int Y) {
  const float cx = static_cast<float>(std::clamp(X, Area.Left + Radius, Area.Right - 1 - Radius));
  const float cy = static_cast<float>(std::clamp(Y, Area.Top + Radius, Area.Bottom - 1 - Radius));
  const float distance = std::hypot(static_cast<float>(X) - cx, static_cast<float>(Y) - cy);
  const float inside = static_cast<float>(Radius) + 0.5f - distance;
  return static_cast<unsigned>(std::clamp(inside, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Area with rounded corners, in a vertical gradient from Top to Bottom.
void FillRounded(TDIBSurface& Surface, const TRect& Area, int Radius, std::uint32_t Top, std::uint32_t Bottom) {
  const TRect clipped = Intersection(Area, Surface.Bounds());
  for (int y = clipped.Top; y < clipped.Bottom; ++y) {
    const std::uint32_t colour = Mix(Top, Bottom, y - Area.Top, Area.Height() - 1);
    std::uint32_t* row = Surface.Row(y);
    for (int x = clipped.Left; x < clipped.Right; ++x) {
      const unsigned coverage = RoundedCoverage(Area, Radius, x, y);
      if (coverage != 0) row[x] = BlendPixel(row[x], colour, coverage);
    }
  }
}

TRect Inset(const TRect& Area, int By) { return {Area.Left + By, Area.Top + By, Area.Right - By, Area.Bottom - By}; }

int LineHeight(const TDIBFont& Font) { return Font.Ascent + Font.Descent + 3; }

}  // namespace

std::vector<std::string> WrapText(const TDIBFont& Font, std::string_view Text, int Width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = Text.size();
    const std::string_view paragraph = Text.substr(start, end - start);
    std::string line;
    std::size_t word = 0;
    while (word < paragraph.size()) {
      const std::size_t wordEnd = std::min(paragraph.find(' ', word), paragraph.size());
      const std::string_view next = paragraph.substr(word, wordEnd - word);
      const std::string joined = line.empty() ? std::string(next) : line + " " + std::string(next);
      if (Font.TextWidth(joined) <= Width || line.empty()) {
        line = joined;
      } else {
        lines.push_back(line);
        line = std::string(next);
      }
      // A word too wide for a line of its own (a path) is cut after its last "/" or "-" that
      // fits, else where it reaches the edge.
      while (Font.TextWidth(line) > Width && line.size() > 1) {
        std::size_t fits = 1;
        while (fits < line.size() && Font.TextWidth(std::string_view(line).substr(0, fits + 1)) <= Width) ++fits;
        const std::size_t separator = line.find_last_of("/-", fits - 1);
        if (separator != std::string::npos && separator > 0) fits = separator + 1;
        lines.push_back(line.substr(0, fits));
        line.erase(0, fits);
      }
      word = wordEnd + 1;
    }
    lines.push_back(line);
    if (end < Text.size() && Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

void TPanelMessageBox::Show(TBoxKind Kind, std::string_view Text) {
  FKind = Kind;
  FText = std::string(Text);
  FAnswer = TBoxAnswer::None;
  FPressed = -1;
  if (Parent() != nullptr) {
    const TRect& area = Parent()->BoundsRect();
    SetBounds(0, 0, area.Width(), area.Height());
  }
  Layout();
  SetVisible(true);
  Invalidate();
}

void TPanelMessageBox::Hide() {
  SetVisible(false);
  FPressed = -1;
}

void TPanelMessageBox::Layout() {
  const int width = std::min(kMaxBoxWidth, Width() - 2 * kMargin);
  FLines = Font != nullptr ? WrapText(*Font, FText, width - 2 * kMargin) : std::vector<std::string>{FText};
  while (FLines.size() > 1 && FLines.back().empty()) FLines.pop_back();
  const int caption = TitleFont != nullptr ? LineHeight(*TitleFont) : 0;
  const int text = Font != nullptr ? static_cast<int>(FLines.size()) * LineHeight(*Font) : 0;
  const int height = std::min(Height() - 8, kMargin + caption + kCaptionGap + text + kButtonGap + kButtonHeight + kMargin);
  const int left = (Width() - width) / 2;
  const int top = (Height() - height) / 2;
  FBox = RectOfSize(left, top, width, height);
}

TRect TPanelMessageBox::ButtonRect(int Button) const {
  const int count = ButtonCount();
  const int row = count * kButtonWidth + (count - 1) * kButtonGap;
  const int left = FBox.Left + (FBox.Width() - row) / 2 + Button * (kButtonWidth + kButtonGap);
  return RectOfSize(left, FBox.Bottom - kMargin - kButtonHeight, kButtonWidth, kButtonHeight);
}

TBoxAnswer TPanelMessageBox::ButtonAnswer(int Button) const {
  return FKind == TBoxKind::Question && Button == 1 ? TBoxAnswer::Cancel : TBoxAnswer::Yes;
}

const char* TPanelMessageBox::ButtonText(int Button) const {
  if (FKind == TBoxKind::Message) return "OK";
  return Button == 0 ? "Yes" : "Cancel";
}

int TPanelMessageBox::ButtonAt(int X, int Y) const {
  for (int button = 0; button < ButtonCount(); ++button)
    if (ButtonRect(button).Contains(X, Y)) return button;
  return -1;
}

void TPanelMessageBox::Choose(int Button) {
  if (FAnswer == TBoxAnswer::None) FAnswer = ButtonAnswer(Button);
}

bool TPanelMessageBox::Key(TEntryKey Key) {
  if (Key == TEntryKey::Enter) Choose(0);
  if (Key == TEntryKey::Escape) Choose(ButtonCount() - 1);
  return true;
}

void TPanelMessageBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  FPressed = ButtonAt(X, Y);
  FPressedInside = FPressed >= 0;
  if (FPressed >= 0) Invalidate();
}

// A held button shows pressed only while the pointer is on it, as desktop buttons do.
void TPanelMessageBox::MouseMove(TShiftState, int X, int Y) {
  if (FPressed < 0) return;
  const bool inside = ButtonAt(X, Y) == FPressed;
  if (inside == FPressedInside) return;
  FPressedInside = inside;
  Invalidate();
}

void TPanelMessageBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseUp(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || FPressed < 0) return;
  if (ButtonAt(X, Y) == FPressed) Choose(FPressed);
  FPressed = -1;
  Invalidate();
}

void TPanelMessageBox::PaintButton(TDIBSurface& Surface, int Button) const {
  const TRect area = ButtonRect(Button);
  const bool down = Button == FPressed && FPressedInside;
  const bool preferred = Button == 0;  // the one Enter chooses
  FillRounded(Surface, area, kButtonRadius, preferred ? OpaquePixel(kAmber) : kButtonEdge,
              preferred ? OpaquePixel(kAmber) : kButtonEdge);
  FillRounded(Surface, Inset(area, 1), kButtonRadius - 1, down ? kButtonDownTop : kButtonTop,
              down ? kButtonDownBottom : kButtonBottom);
  if (TitleFont == nullptr) return;
  const char* text = ButtonText(Button);
  const int x = area.Left + (area.Width() - TitleFont->TextWidth(text)) / 2;
  const int y = area.Top + (area.Height() - TitleFont->Ascent - TitleFont->Descent) / 2 + (down ? 1 : 0);
  DrawText(Surface, *TitleFont, text, x, y, preferred ? kAmber : kTextColour, area);
}

void TPanelMessageBox::Paint(TDIBSurface& Surface) {
  Surface.Fill(Surface.Bounds(), kDim);
  FillRounded(Surface, Inset(FBox, -1), kRadius + 1, 0x60000000, 0x60000000);  // a soft outline
  FillRounded(Surface, FBox, kRadius, kBoxEdge, kBoxEdge);
  FillRounded(Surface, Inset(FBox, 1), kRadius - 1, kBoxHighlight, kBoxBottom);
  FillRounded(Surface, {FBox.Left + 1, FBox.Top + 2, FBox.Right - 1, FBox.Bottom - 1}, kRadius - 1, kBoxTop,
              kBoxBottom);
  const TRect inside = Inset(FBox, kMargin);
  int y = FBox.Top + kMargin;
  if (TitleFont != nullptr) {
    DrawText(Surface, *TitleFont, kCaption, inside.Left, y, kAmber, inside);
    const int ruleY = y + TitleFont->Ascent - TitleFont->Ascent / 3;
    const int ruleLeft = inside.Left + TitleFont->TextWidth(kCaption) + 8;
    Surface.Fill({ruleLeft, ruleY, inside.Right, ruleY + 1}, OpaquePixel(0x8A6428));
    y += LineHeight(*TitleFont) + kCaptionGap;
  }
  if (Font != nullptr) {
    const TRect textArea{inside.Left, y, inside.Right, ButtonRect(0).Top - kButtonGap / 2};
    for (const std::string& line : FLines) {
      DrawText(Surface, *Font, line, inside.Left, y, kTextColour, textArea);
      y += LineHeight(*Font);
    }
  }
  for (int button = 0; button < ButtonCount(); ++button) PaintButton(Surface, button);
}
