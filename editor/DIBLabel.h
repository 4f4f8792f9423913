// A transparent text field: one line of text centred in its rectangle, drawn with a bitmap font.
#pragma once

#include <cstdint>
#include <string>

#include "editor/dib/DIBControl.h"
#include "editor/dib/DIBFont.h"

class TLabel : public TCustomDIBControl {
 public:
  const TDIBFont* Font = nullptr;
  std::uint32_t FontColor = 0xFFFFFF;  // 0xRRGGBB

  const std::string& Caption() const { return FCaption; }
  // Repaints only when the text differs.
  void SetCaption(std::string Value);

 protected:
  void Paint(TDIBSurface& Surface) override;

 private:
  std::string FCaption;
};
