/*
 * Shows the zoom steps as a popup list inside its container, sized and laid out from the current
 * Step. ItemRect gives item places in container coordinates, and ItemAt converts control
 * coordinates to container ones to hit-test them. A choice takes a press and a release over the
 * same item; MouseUp then closes the menu before calling OnChoose. FHot drives the highlight, and
 * FPressed remembers the item pressed until the release.
 */
#include "editor/ZoomMenu.h"

#include <algorithm>
#include <string>

#include "editor/PanelDrawing.h"
#include "editor/PanelTable.h"
#include "editor/dib/DIBContainer.h"

namespace {

using namespace panel_drawing;

// Logical pixels, scaled by the zoom step.
constexpr int kItemWidth = 74;
constexpr int kItemHeight = 18;
constexpr int kPadding = 4;  // between the frame and the items
constexpr int kRadius = 5;
constexpr std::uint32_t kHot = 0xFF4A4236;  // an amber tint behind the item under the pointer

std::string ItemText(int Step) { return std::to_string(Step) + " %"; }

}  // namespace

int TZoomMenu::S(int Logical) const { return panel::Scaled(Logical, Step); }

void TZoomMenu::Open(int X, int Y) {
  const int width = S(kItemWidth) + 2 * S(kPadding);
  const int height = panel::kZoomStepCount * S(kItemHeight) + 2 * S(kPadding);
  if (Parent() != nullptr) {
    const TRect& area = Parent()->BoundsRect();
    // The clamp keeps the whole menu inside the container. For example, a menu 82 px wide in a 514
    // px container keeps X within 0..432. When the container is smaller than the menu, the upper
    // bound becomes 0 and the menu sits at the container's left or top edge.
    X = std::clamp(X, 0, std::max(0, area.Width() - width));
    Y = std::clamp(Y, 0, std::max(0, area.Height() - height));
  }
  SetBounds(X, Y, width, height);
  // Clearing the state here stops a highlight or press left over from an earlier opening from
  // showing.
  FHot = FPressed = -1;
  SetVisible(true);
  Invalidate();
}

void TZoomMenu::Close() {
  FHot = FPressed = -1;
  SetVisible(false);
}

TRect TZoomMenu::ItemRect(int Item) const {
  return RectOfSize(Left() + S(kPadding), Top() + S(kPadding) + Item * S(kItemHeight), S(kItemWidth), S(kItemHeight));
}

int TZoomMenu::ItemAt(int X, int Y) const {
  for (int item = 0; item < panel::kZoomStepCount; ++item) {
    const TRect rect = ItemRect(item);
    // The item rects are in container coordinates, so the control point is shifted by the menu's
    // own position before testing.
    if (rect.Contains(X + Left(), Y + Top())) return item;
  }
  return -1;
}

void TZoomMenu::SetHot(int Item) {
  if (Item == FHot) return;
  FHot = Item;
  Invalidate();
}

void TZoomMenu::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseDown(Button, Shift, X, Y);
  if (Button == TMouseButton::mbLeft) FPressed = ItemAt(X, Y);
}

void TZoomMenu::MouseMove(TShiftState, int X, int Y) { SetHot(ItemAt(X, Y)); }

void TZoomMenu::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomDIBControl::MouseUp(Button, Shift, X, Y);
  const int item = ItemAt(X, Y);
  // A release over another item, or outside all items, chooses nothing, and the menu stays open.
  const bool chosen = Button == TMouseButton::mbLeft && item >= 0 && item == FPressed;
  FPressed = -1;
  if (!chosen) return;
  Close();
  if (OnChoose) OnChoose(panel::kZoomSteps[static_cast<std::size_t>(item)]);
}

void TZoomMenu::Paint(TDIBSurface& Surface) {
  RaisedBox(Surface, Surface.Bounds(), S(kRadius));
  if (Font == nullptr) return;
  for (int item = 0; item < panel::kZoomStepCount; ++item) {
    const int step = panel::kZoomSteps[static_cast<std::size_t>(item)];
    TRect rect = ItemRect(item);
    // The rect is shifted back to control coordinates, because the surface's origin is the menu's
    // own corner.
    rect = {rect.Left - Left(), rect.Top - Top(), rect.Right - Left(), rect.Bottom - Top()};
    if (item == FHot) FillRounded(Surface, rect, S(3), kHot, kHot);
    const bool current = step == Step;
    // The current step: an amber mark before its text.
    if (current) {
      const int size = S(4);
      const int markTop = rect.Top + (rect.Height() - size) / 2;
      FillRounded(Surface, RectOfSize(rect.Left + S(7), markTop, size, size), size / 2, OpaquePixel(kAmber),
                  OpaquePixel(kAmber));
    }
    const std::string text = ItemText(step);
    // The text is right-aligned S(10) in from the item's right edge, so that the percent signs
    // line up.
    const int x = rect.Right - S(10) - Font->TextWidth(text);
    const int y = rect.Top + (rect.Height() - Font->Ascent - Font->Descent) / 2;
    DrawText(Surface, *Font, text, x, y, current ? kAmber : kTextColour, rect);
  }
}
