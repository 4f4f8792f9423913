/*
 * Runs a one-line text field drawn into the panel's bitmap surface. FAnchor and FCaret are both
 * indices into FText, from 0 to its size, and the selection lies between them. Open selects
 * everything, and Key edits the text only through ReplaceSelection and MoveCaret. Paint and
 * MouseDown both place the text with TextLeft, so a click lands on the same boundary that is
 * drawn. Enter and Escape return an answer and leave the text alone.
 */
#include "editor/ValueEntry.h"

#include <algorithm>
#include <cstdlib>

#include "editor/PanelTable.h"

namespace {

constexpr std::uint32_t kBox = 0xFF15181B;        // near black, opaque
constexpr std::uint32_t kFrame = 0xFFE0A040;      // the panel's amber
constexpr std::uint32_t kSelection = 0xFF6A4A16;  // dark amber behind selected text
constexpr std::uint32_t kTextColour = 0xFFFFE1;   // as the value fields
constexpr int kPadding = 3;  // at 100 %

}  // namespace

void TValueEntry::Open(const std::string& Text, const TRect& Area) {
  // Text longer than kMaxLength is cut here, so every later edit starts within the limit. With
  // anchor 0 and the caret at the end, the whole text is selected: "12.5" gives anchor 0 and caret
  // 4.
  FText = Text.substr(0, kMaxLength);
  FAnchor = 0;
  FCaret = FText.size();
  SetBounds(Area.Left, Area.Top, Area.Width(), Area.Height());
  SetVisible(true);
  Invalidate();
}

void TValueEntry::Close() { SetVisible(false); }

void TValueEntry::ReplaceSelection(const std::string& With) {
  const std::size_t from = std::min(FAnchor, FCaret);
  const std::size_t to = std::max(FAnchor, FCaret);
  std::string text = FText.substr(0, from) + With + FText.substr(to);
  // An edit whose result would exceed kMaxLength is dropped whole, and text and selection stay as
  // they were. For example, with 24 characters and nothing selected, a typed character would make
  // 25 and is ignored.
  if (text.size() > kMaxLength) return;
  FText = std::move(text);
  FCaret = FAnchor = from + With.size();
}

void TValueEntry::MoveCaret(std::size_t To) { FCaret = FAnchor = std::min(To, FText.size()); }

TEntryAnswer TValueEntry::Key(TEntryKey Key, char Character) {
  switch (Key) {
    case TEntryKey::Enter: return TEntryAnswer::Apply;
    case TEntryKey::Escape: return TEntryAnswer::Cancel;
    case TEntryKey::Character:
      // Only printable ASCII from 32 to 126 is taken, which is the range the panel fonts have
      // glyphs for.
      if (Character >= ' ' && Character <= '~') ReplaceSelection(std::string(1, Character));
      break;
    case TEntryKey::Backspace:
      // With no selection, the selection is widened by one character to the left, so that
      // replacing it with nothing deletes that character. At caret 0 the selection stays empty and
      // nothing changes.
      if (!HasSelection() && FCaret > 0) FAnchor = FCaret - 1;
      ReplaceSelection("");
      break;
    case TEntryKey::Delete:
      if (!HasSelection() && FCaret < FText.size()) FAnchor = FCaret + 1;
      ReplaceSelection("");
      break;
    // With a selection, Left collapses it to its start and Right collapses it to its end.
    // Otherwise the caret steps by one; MoveCaret clamps Right at the text's end.
    case TEntryKey::Left: MoveCaret(HasSelection() ? std::min(FAnchor, FCaret) : (FCaret > 0 ? FCaret - 1 : 0)); break;
    case TEntryKey::Right: MoveCaret(HasSelection() ? std::max(FAnchor, FCaret) : FCaret + 1); break;
    case TEntryKey::Home: MoveCaret(0); break;
    case TEntryKey::End: MoveCaret(FText.size()); break;
  }
  Invalidate();
  return TEntryAnswer::None;
}

// A click in the text puts the caret at the nearest character boundary.
void TValueEntry::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || Font == nullptr) return;
  std::size_t best = 0;
  // The search tries every boundary from 0 to the size, and on a tie it keeps the earlier one.
  int bestDistance = 1 << 30;
  for (std::size_t i = 0; i <= FText.size(); ++i) {
    const int distance = std::abs(TextLeft() + Font->TextWidth(std::string_view(FText).substr(0, i)) - X);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  MoveCaret(best);
  Invalidate();
}

int TValueEntry::TextLeft() const {
  if (Font == nullptr) return panel::Scaled(kPadding, Step);
  const int width = Font->TextWidth(FText);
  const int centred = (Width() - width) / 2;
  // Centred while it fits; else the caret's end stays in view.
  const int padding = panel::Scaled(kPadding, Step);
  // For example, a 60 px text in a 100 px control gives centred 20. If the text is 120 px wide,
  // centred is -10. With padding 3 and the caret at the end, the result is min(3, 100-3-1-120) =
  // -24, which puts the caret at 96, just inside the right padding.
  if (centred >= padding) return centred;
  const int caretX = Font->TextWidth(std::string_view(FText).substr(0, FCaret));
  return std::min(padding, Width() - padding - 1 - caretX);
}

void TValueEntry::Paint(TDIBSurface& Surface) {
  const TRect all = Surface.Bounds();
  // The whole surface is filled with the frame colour and then overpainted inside, which leaves a
  // 1 px border.
  Surface.Fill(all, kFrame);
  Surface.Fill({1, 1, Width() - 1, Height() - 1}, kBox);
  if (Font == nullptr) return;
  const TRect inside{1, 1, Width() - 1, Height() - 1};
  const int left = TextLeft();
  const int top = (Height() - (Font->Ascent + Font->Descent)) / 2;
  const std::string_view text(FText);
  if (HasSelection()) {
    const std::size_t from = std::min(FAnchor, FCaret);
    const std::size_t to = std::max(FAnchor, FCaret);
    const int x0 = left + Font->TextWidth(text.substr(0, from));
    const int x1 = left + Font->TextWidth(text.substr(0, to));
    // The selection is clamped inside the border. It reaches x1 + 1 so that it also covers the
    // caret column at its end.
    Surface.Fill({std::max(x0, 1), 2, std::min(x1 + 1, Width() - 1), Height() - 2}, kSelection);
  }
  DrawText(Surface, *Font, FText, left, top, kTextColour, inside);
  const int caret = left + Font->TextWidth(text.substr(0, FCaret));
  // The caret is drawn only while it lies inside the border. A caret scrolled outside is simply
  // not shown.
  if (caret >= 1 && caret < Width() - 1) Surface.Fill({caret, 2, caret + 1, Height() - 2}, kFrame);
}
