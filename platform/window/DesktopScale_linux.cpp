// The desktop's scale on X11: GDK_SCALE, which GTK desktops set for whole-number scales, else the
// Xft.dpi resource that desktops publish for fonts (96 is 100 %).
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/window/PanelWindow.h"

namespace {

constexpr int kBaseDpi = 96;

// The value of "Xft.dpi:" in the resource manager's text, or 0.
double XftDpi(std::string_view Resources) {
  constexpr std::string_view kName = "Xft.dpi:";
  while (!Resources.empty()) {
    const auto end = Resources.find('\n');
    const std::string_view line = Resources.substr(0, end);
    Resources = end == std::string_view::npos ? std::string_view{} : Resources.substr(end + 1);
    if (line.substr(0, kName.size()) != kName) continue;
    const std::string value(line.substr(kName.size()));
    const double dpi = std::strtod(value.c_str(), nullptr);
    return dpi > 0 ? dpi : 0;
  }
  return 0;
}

}  // namespace

int DesktopScalePercent(void*) {
  if (const char* scale = std::getenv("GDK_SCALE")) {
    const int factor = std::atoi(scale);
    if (factor >= 1 && factor <= 4) return factor * 100;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 100;
  double dpi = 0;
  if (const char* resources = XResourceManagerString(display)) dpi = XftDpi(resources);
  XCloseDisplay(display);
  return dpi > 0 ? static_cast<int>(dpi * 100 / kBaseDpi + 0.5) : 100;
}
