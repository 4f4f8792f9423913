// A message or a question drawn by the panel itself, over the whole panel: the panel dimmed
// behind, a box with the text wrapped in the panel's font, and its buttons (OK; Yes and Cancel).
// While it is up it takes every press on the panel. Enter chooses the default button (OK, Yes),
// Escape the cautious one (OK, Cancel).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/ValueEntry.h"
#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBFont.h"

enum class TBoxKind { Message, Question };
enum class TBoxAnswer { None, Yes, Cancel };  // a message's OK is Yes

class TPanelMessageBox : public TCustomDIBControl {
 public:
  // At 100 %; the box scales them by its zoom step.
  static constexpr int kButtonWidth = 72;
  static constexpr int kButtonHeight = 22;

  const TDIBFont* Font = nullptr;       // the text
  const TDIBFont* TitleFont = nullptr;  // the caption and the buttons
  int Step = 100;                       // the panel's zoom step in percent

  // Puts the box up over the whole of its container with Text (line breaks as "\n", "\r" or
  // "\r\n"); any answer of an earlier box is forgotten.
  void Show(TBoxKind Kind, std::string_view Text);
  void Hide();
  bool IsUp() const { return Visible(); }
  TBoxKind Kind() const { return FKind; }
  // The answer once a button was chosen; None before. The box stays up until hidden.
  TBoxAnswer Answer() const { return FAnswer; }
  // The lines the text was wrapped into, as drawn.
  const std::vector<std::string>& Lines() const { return FLines; }
  // The box and its buttons, in container coordinates.
  TRect BoxRect() const { return FBox; }
  int ButtonCount() const { return FKind == TBoxKind::Question ? 2 : 1; }
  TRect ButtonRect(int Button) const;

  // Enter and Escape answer; other keys are taken and do nothing. Answers true for both.
  bool Key(TEntryKey Key);
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  void Layout();
  int S(int Logical) const;
  void Choose(int Button);
  int ButtonAt(int X, int Y) const;
  TBoxAnswer ButtonAnswer(int Button) const;
  const char* ButtonText(int Button) const;
  void PaintButton(TDIBSurface& Surface, int Button) const;

  TBoxKind FKind = TBoxKind::Message;
  std::string FText;
  std::vector<std::string> FLines;
  TRect FBox;
  TBoxAnswer FAnswer = TBoxAnswer::None;
  int FPressed = -1;  // the button held down
  bool FPressedInside = false;
};

// Splits Text into lines no wider than Width in Font: at its line breaks, then between words; a
// word wider than Width is cut after a "/" or "-", else between characters.
std::vector<std::string> WrapText(const TDIBFont& Font, std::string_view Text, int Width);
