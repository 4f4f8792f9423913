// The in-place text entry of a value field: one line of text in the panel's value font over a
// dark box, the whole text selected when it opens, a caret, and the keys of a plain text field
// (characters, Backspace, Delete, the arrows, Home, End). Enter asks to apply, Escape to cancel:
// the panel decides.
#pragma once

#include <cstdint>
#include <string>

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBFont.h"

// A key as the entry takes it; Character carries the text of a printable key.
enum class TEntryKey { Character, Enter, Escape, Backspace, Delete, Left, Right, Home, End };

enum class TEntryAnswer { None, Apply, Cancel };

class TValueEntry : public TCustomDIBControl {
 public:
  static constexpr std::size_t kMaxLength = 24;

  const TDIBFont* Font = nullptr;
  int Step = 100;  // the panel's zoom step in percent

  // Shows Text over Area (container pixels), all of it selected.
  void Open(const std::string& Text, const TRect& Area);
  void Close();
  bool IsOpen() const { return Visible(); }
  const std::string& Text() const { return FText; }
  // The selection [SelectionStart, Caret) or [Caret, SelectionStart); empty when they meet.
  std::size_t Caret() const { return FCaret; }
  std::size_t SelectionStart() const { return FAnchor; }

  TEntryAnswer Key(TEntryKey Key, char Character = '\0');
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  void ReplaceSelection(const std::string& With);
  void MoveCaret(std::size_t To);
  bool HasSelection() const { return FAnchor != FCaret; }
  // Where the text starts, so that it sits centred as in the value field, or stays in view.
  int TextLeft() const;

  std::string FText;
  std::size_t FCaret = 0;
  std::size_t FAnchor = 0;
};
