#include "editor/PanelToolTip.h"

#include <algorithm>

#include "editor/PanelDrawing.h"
#include "editor/PanelTable.h"
#include "editor/dib/DIBContainer.h"

namespace {

using namespace panel_drawing;

// Logical pixels, scaled by the zoom step.
constexpr int kPaddingX = 6;
constexpr int kPaddingY = 3;
constexpr int kOffsetX = 4;   // from the pointer's tip to the tool tip
constexpr int kOffsetY = 20;  // below the pointer's arrow
constexpr int kRadius = 4;
constexpr std::uint32_t kFace = 0xF01B1D21;  // near black, slightly see-through
constexpr std::uint32_t kText = 0xFFFFE1;    // as the value fields

}  // namespace

int TPanelToolTip::S(int Logical) const { return panel::Scaled(Logical, Step); }

void TPanelToolTip::Show(const std::string& Text, int X, int Y) {
  FText = Text;
  const int textWidth = Font != nullptr ? Font->TextWidth(Text) : 0;
  const int textHeight = Font != nullptr ? Font->Ascent + Font->Descent : 0;
  const int width = textWidth + 2 * S(kPaddingX);
  const int height = textHeight + 2 * S(kPaddingY);
  int left = X + S(kOffsetX), top = Y + S(kOffsetY);
  if (Parent() != nullptr) {
    const TRect& area = Parent()->BoundsRect();
    if (top + height > area.Height()) top = Y - S(kOffsetX) - height;  // above the pointer
    left = std::clamp(left, 0, std::max(0, area.Width() - width));
    top = std::clamp(top, 0, std::max(0, area.Height() - height));
  }
  SetBounds(left, top, width, height);
  SetVisible(true);
  Invalidate();
}

void TPanelToolTip::Paint(TDIBSurface& Surface) {
  const TRect all = Surface.Bounds();
  FillRounded(Surface, all, S(kRadius), OpaquePixel(0x8A6428), OpaquePixel(0x5A4420));  // an amber rim
  FillRounded(Surface, Inset(all, 1), S(kRadius) - 1, kFace, kFace);
  if (Font == nullptr) return;
  DrawText(Surface, *Font, FText, S(kPaddingX), S(kPaddingY), kText, Inset(all, 1));
}
