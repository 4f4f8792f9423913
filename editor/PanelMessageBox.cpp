/*
 * Lays out, paints and answers a box drawn over the whole panel. Show stores the kind and text,
 * clears any earlier answer and press, stretches the control over its parent and calls Layout,
 * which wraps the text with WrapText and sizes and centres the box. Paint and the mouse handlers
 * both place buttons through ButtonRect, so what is drawn and what is hit agree. A press lives in
 * FPressed and FPressedInside until release, and Choose keeps only the first answer until the next
 * Show.
 */
#include "editor/PanelMessageBox.h"

#include <algorithm>
#include <cmath>

#include "editor/PanelDrawing.h"
#include "editor/PanelTable.h"
#include "editor/dib/DIBContainer.h"

namespace {

using namespace panel_drawing;

constexpr std::uint32_t kDim = 0x9C000000;  // black at 61 %, premultiplied
constexpr std::uint32_t kButtonTop = 0xFF50555C;
constexpr std::uint32_t kButtonBottom = 0xFF34373C;
constexpr std::uint32_t kButtonDownTop = 0xFF26292D;
constexpr std::uint32_t kButtonDownBottom = 0xFF33363B;
constexpr std::uint32_t kButtonEdge = 0xFF111214;
constexpr const char* kCaption = "ZUL-5";

// Logical pixels, scaled by the zoom step.
constexpr int kMaxBoxWidth = 340;
constexpr int kMargin = 18;       // between the box's edge and its content
constexpr int kCaptionGap = 10;   // below the caption's rule
constexpr int kButtonGap = 12;    // between buttons, and above them
constexpr int kRadius = 6;
constexpr int kButtonRadius = 4;

// Line pitch is the font's ascent plus descent plus 3 logical pixels of leading, so at 200 % the
// leading is 6 pixels.
int LineHeight(const TDIBFont& Font, int Step) { return Font.Ascent + Font.Descent + panel::Scaled(3, Step); }

}  // namespace

std::vector<std::string> WrapText(const TDIBFont& Font, std::string_view Text, int Width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= lets an empty Text, or one ending in a break, still give a last (empty) line; after the
  // final paragraph start passes Text.size() and the loop ends.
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
      // A line's first word is always taken, even when too wide, so each pass moves on; the loop
      // below then cuts it. Two spaces in a row give an empty word, kept as an extra space.
      if (Font.TextWidth(joined) <= Width || line.empty()) {
        line = joined;
      } else {
        lines.push_back(line);
        line = std::string(next);
      }
      // A word too wide for a line of its own (a path) is cut after its last "/" or "-" that
      // fits, else where it reaches the edge.
      while (Font.TextWidth(line) > Width && line.size() > 1) {
        // Each cut removes at least one character, so the loop cannot stall; a single character
        // wider than Width is left as it is.
        std::size_t fits = 1;
        while (fits < line.size() && Font.TextWidth(std::string_view(line).substr(0, fits + 1)) <= Width) ++fits;
        // Example: for "a/bcdef" with 4 characters fitting, fits is 4, the "/" at index 1 makes it
        // 2, "a/" is pushed and "bcdef" goes on. A separator in the first place is not used.
        const std::size_t separator = line.find_last_of("/-", fits - 1);
        if (separator != std::string::npos && separator > 0) fits = separator + 1;
        lines.push_back(line.substr(0, fits));
        line.erase(0, fits);
      }
      word = wordEnd + 1;
    }
    lines.push_back(line);
    // "\r\n" counts as one break; a lone "\r" or "\n" is one each.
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
  // Example at 100 % in a 514-pixel panel: min(340, 514 - 36) is 340, and the text wraps at 340 -
  // 36 = 304.
  const int width = std::min(S(kMaxBoxWidth), Width() - 2 * S(kMargin));
  FLines = Font != nullptr ? WrapText(*Font, FText, width - 2 * S(kMargin)) : std::vector<std::string>{FText};
  while (FLines.size() > 1 && FLines.back().empty()) FLines.pop_back();
  const int caption = TitleFont != nullptr ? LineHeight(*TitleFont, Step) : 0;
  const int text = Font != nullptr ? static_cast<int>(FLines.size()) * LineHeight(*Font, Step) : 0;
  // Capped at the container's height less 8 scaled pixels; text that no longer fits is clipped in
  // Paint, not wrapped again.
  const int height = std::min(Height() - S(8), S(kMargin) + caption + S(kCaptionGap) + text + S(kButtonGap) + S(kButtonHeight) + S(kMargin));
  const int left = (Width() - width) / 2;
  const int top = (Height() - height) / 2;
  FBox = RectOfSize(left, top, width, height);
}

TRect TPanelMessageBox::ButtonRect(int Button) const {
  const int count = ButtonCount();
  // For a question at 100 % the row is 2 × 72 + 12 = 156 pixels, so in a 340-wide box the first
  // button starts 92 pixels in and the second 84 further.
  const int row = count * S(kButtonWidth) + (count - 1) * S(kButtonGap);
  const int left = FBox.Left + (FBox.Width() - row) / 2 + Button * (S(kButtonWidth) + S(kButtonGap));
  return RectOfSize(left, FBox.Bottom - S(kMargin) - S(kButtonHeight), S(kButtonWidth), S(kButtonHeight));
}

TBoxAnswer TPanelMessageBox::ButtonAnswer(int Button) const {
  // Only a question's second button is Cancel; OK and Yes both answer Yes.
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
  // Later presses and keys leave the first answer in place until Show clears it.
  if (FAnswer == TBoxAnswer::None) FAnswer = ButtonAnswer(Button);
}

bool TPanelMessageBox::Key(TEntryKey Key) {
  if (Key == TEntryKey::Enter) Choose(0);
  // A message's last button is also its first, so Escape answers OK just as Enter does.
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
  // Released off the pressed button: no answer, only the pressed look goes.
  if (ButtonAt(X, Y) == FPressed) Choose(FPressed);
  FPressed = -1;
  Invalidate();
}

void TPanelMessageBox::PaintButton(TDIBSurface& Surface, int Button) const {
  const TRect area = ButtonRect(Button);
  const bool down = Button == FPressed && FPressedInside;
  const bool preferred = Button == 0;  // the one Enter chooses
  FillRounded(Surface, area, S(kButtonRadius), preferred ? OpaquePixel(kAmber) : kButtonEdge,
              preferred ? OpaquePixel(kAmber) : kButtonEdge);
  // The inner fill is inset by 1 with a radius one smaller, leaving a one-pixel ring of the edge
  // colour.
  FillRounded(Surface, Inset(area, 1), S(kButtonRadius) - 1, down ? kButtonDownTop : kButtonTop,
              down ? kButtonDownBottom : kButtonBottom);
  if (TitleFont == nullptr) return;
  const char* text = ButtonText(Button);
  const int x = area.Left + (area.Width() - TitleFont->TextWidth(text)) / 2;
  // The caption is centred in the button and drops one pixel while it shows pressed.
  const int y = area.Top + (area.Height() - TitleFont->Ascent - TitleFont->Descent) / 2 + (down ? 1 : 0);
  DrawText(Surface, *TitleFont, text, x, y, preferred ? kAmber : kTextColour, area);
}

void TPanelMessageBox::Paint(TDIBSurface& Surface) {
  // The whole surface is dimmed first, so the panel behind shows darkened around the box.
  Surface.Fill(Surface.Bounds(), kDim);
  FillRounded(Surface, Inset(FBox, -1), S(kRadius) + 1, 0x60000000, 0x60000000);  // a soft outline
  RaisedBox(Surface, FBox, S(kRadius));
  const TRect inside = Inset(FBox, S(kMargin));
  int y = FBox.Top + S(kMargin);
  if (TitleFont != nullptr) {
    DrawText(Surface, *TitleFont, kCaption, inside.Left, y, kAmber, inside);
    // The rule sits two thirds down the caption's ascent and runs from 8 scaled pixels past the
    // caption to the inner right edge.
    const int ruleY = y + TitleFont->Ascent - TitleFont->Ascent / 3;
    const int ruleLeft = inside.Left + TitleFont->TextWidth(kCaption) + S(8);
    Surface.Fill({ruleLeft, ruleY, inside.Right, ruleY + 1}, OpaquePixel(0x8A6428));
    y += LineHeight(*TitleFont, Step) + S(kCaptionGap);
  }
  if (Font != nullptr) {
    // The text area ends halfway into the gap above the buttons; lines below it are clipped.
    const TRect textArea{inside.Left, y, inside.Right, ButtonRect(0).Top - S(kButtonGap) / 2};
    for (const std::string& line : FLines) {
      DrawText(Surface, *Font, line, inside.Left, y, kTextColour, textArea);
      y += LineHeight(*Font, Step);
    }
  }
  for (int button = 0; button < ButtonCount(); ++button) PaintButton(Surface, button);
}

// Rounds to the nearest pixel: 18 at 125 % gives (2250 + 50) / 100 = 23.
int TPanelMessageBox::S(int Logical) const { return panel::Scaled(Logical, Step); }
