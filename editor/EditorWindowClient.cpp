/*
 * Passes the native window's callbacks to the panel. Pointer and wheel events go to the panel's
 * form, with the button translated and the modifier bits passed as they are. Keys go to the
 * panel's own key handling. Painting collects the form's repainted rectangles and returns the
 * canvas image as the window's pixels. Hints come from the form's tip control at the pointer, and
 * the panel shows or hides them.
 */
#include "editor/EditorWindowClient.h"

#include <utility>

#include "editor/PluginGUI.h"

namespace {

// The window's modifier bits are the panel's shift flags.
constexpr bool SameBit(TWindowModifier Window, TShiftFlag Panel) {
  // Compares raw numeric values, so the static_assert below stops the build if either enum's bits
  // drift apart; every Shift passed on unchanged depends on this.
  return static_cast<unsigned>(Window) == static_cast<unsigned>(Panel);
}
static_assert(SameBit(wmShift, ssShift) && SameBit(wmAlt, ssAlt) && SameBit(wmCtrl, ssCtrl) &&
              SameBit(wmLeft, ssLeft) && SameBit(wmRight, ssRight) && SameBit(wmMiddle, ssMiddle) &&
              SameBit(wmDouble, ssDouble));

TMouseButton PanelButton(TWindowButton Button) {
  // Right and Middle map across; Left, and any value outside the switch, falls through to mbLeft.
  switch (Button) {
    case TWindowButton::Right: return TMouseButton::mbRight;
    case TWindowButton::Middle: return TMouseButton::mbMiddle;
    case TWindowButton::Left: break;
  }
  return TMouseButton::mbLeft;
}

// The window's keys are the entry's, in the same order.
static_assert(static_cast<int>(TWindowKey::End) == static_cast<int>(TEntryKey::End) &&
              static_cast<int>(TWindowKey::Enter) == static_cast<int>(TEntryKey::Enter) &&
              static_cast<int>(TWindowKey::Character) == static_cast<int>(TEntryKey::Character));

}  // namespace

TEditorWindowClient::TEditorWindowClient(TPluginGUI& Panel, std::function<void()> Tick)
    : FPanel(Panel), FTick(std::move(Tick)) {}

void TEditorWindowClient::MouseDown(TWindowButton Button, unsigned Shift, int X, int Y) {
  FPanel.Form().MouseDown(PanelButton(Button), Shift, X, Y);
}

void TEditorWindowClient::MouseMove(unsigned Shift, int X, int Y) { FPanel.Form().MouseMove(Shift, X, Y); }

void TEditorWindowClient::MouseUp(TWindowButton Button, unsigned Shift, int X, int Y) {
  FPanel.Form().MouseUp(PanelButton(Button), Shift, X, Y);
}

void TEditorWindowClient::MouseWheel(int Notches, unsigned Shift, int X, int Y) {
  FPanel.Form().MouseWheel(Notches, Shift, X, Y);
}

bool TEditorWindowClient::WantsKeyboard() const { return FPanel.WantsKeyboard(); }

bool TEditorWindowClient::KeyDown(TWindowKey Key, char Character) {
  // The cast is sound only because of the static_assert above, which checks that the enumerators
  // share values.
  return FPanel.KeyDown(static_cast<TEntryKey>(Key), Character);
}

void TEditorWindowClient::Paint(std::vector<TWindowRect>& Changed) {
  // Rectangles are appended in the window's own struct, and Changed is not cleared first, so
  // entries the caller put there stay.
  for (const TRect& area : FPanel.Form().Repaint()) Changed.push_back({area.Left, area.Top, area.Right, area.Bottom});
}

TWindowPixels TEditorWindowClient::Pixels() const {
  const TDIBImage image = FPanel.Form().Canvas().Image();
  return {image.Width, image.Height, image.Pixels};
}

std::string TEditorWindowClient::HintAt(int X, int Y) const {
  const TCustomDIBControl* control = FPanel.Form().TipControlAt(X, Y);
  // No control under the point, or one with ShowHint off, gives an empty string.
  return control != nullptr && control->ShowHint ? control->Hint : std::string();
}

void TEditorWindowClient::ShowHint(int X, int Y, const std::string& Text) { FPanel.ShowHint(X, Y, Text); }

void TEditorWindowClient::HideHint() { FPanel.HideHint(); }
