// Drawing helpers of the parts the panel draws at run time (its message box, zoom menu and tool
// tip): colour ramps and filled rectangles with rounded, anti-aliased corners, in the panel's
// charcoal and amber.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/dib/DIBSurface.h"

namespace panel_drawing {

constexpr std::uint32_t kFaceTop = 0xFF3B3F45;  // a raised face, lighter at the top
constexpr std::uint32_t kFaceBottom = 0xFF25282C;
constexpr std::uint32_t kEdge = 0xFF0E0F11;
constexpr std::uint32_t kHighlight = 0xFF565B62;  // the lit upper edge inside a frame
constexpr std::uint32_t kAmber = 0xE0A040;        // the panel's accent
constexpr std::uint32_t kTextColour = 0xECECEC;

// A + (B - A) * Step / Steps, channel by channel.
std::uint32_t Mix(std::uint32_t A, std::uint32_t B, int Step, int Steps);
// Area with rounded corners, in a vertical gradient from Top to Bottom.
void FillRounded(TDIBSurface& Surface, const TRect& Area, int Radius, std::uint32_t Top, std::uint32_t Bottom);
// A raised panel-style box: a dark edge, a lit upper rim and a gradient face.
void RaisedBox(TDIBSurface& Surface, const TRect& Area, int Radius);
struct TPoint {
  double X, Y;
};
// A polyline of Width pixels in the opaque colour RGB, anti-aliased by each pixel's distance to
// it, with Opacity (0..255) over what is there, inside Clip (the whole surface by default).
void StrokePolyline(TDIBSurface& Surface, const std::vector<TPoint>& Points, double Width, std::uint32_t RGB,
                    unsigned Opacity = 255, const TRect* Clip = nullptr);
// A filled disc, anti-aliased at its rim.
void FillDisc(TDIBSurface& Surface, double X, double Y, double Radius, std::uint32_t RGB, unsigned Opacity = 255);
inline TRect Inset(const TRect& Area, int By) {
  return {Area.Left + By, Area.Top + By, Area.Right - By, Area.Bottom - By};
}

}  // namespace panel_drawing
