// The Windows build has no native window for the panel yet: the editor stays usable through its
// idle call, without a window on screen.
#include "platform/window/PanelWindow.h"

std::unique_ptr<TPanelWindow> TPanelWindow::Open(void*, int, int, TPanelWindowClient&, const TPanelWindowOptions&) {
  return nullptr;
}
