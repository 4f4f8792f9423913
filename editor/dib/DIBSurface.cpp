/*
 * Pixel operations on 32-bit surfaces with alpha in the top byte. Copy, Blend and BlendMask first
 * clip the transfer to both source and destination with ClipTransfer, then work row by row. Blend
 * and BlendMask combine pixels through BlendPixel, which scales colour channels along with alpha.
 */
#include "editor/dib/DIBSurface.h"

#include <algorithm>
#include <cstring>

namespace {

// x * y / 255, rounded, for x and y in 0..255.
inline unsigned MulDiv255(unsigned X, unsigned Y) {
  const unsigned t = X * Y + 128;
  // Rounded division by 255 done with shifts: 255·255 gives 255, and 128·128 gives 64.
  return (t + (t >> 8)) >> 8;
}

// The block of a transfer that lies inside both pictures; false when nothing does.
struct TTransfer {
  int SourceX, SourceY, DestX, DestY, Width, Height;
};

bool ClipTransfer(TTransfer& T, int SourceWidth, int SourceHeight, const TRect& Dest) {
  const auto cut = [&](int& source, int& dest, int& length, int sourceLimit, int destLow, int destHigh) {
    if (source < 0) {
      // A negative source start moves the destination along by the same amount and shortens the
      // run, and a destination before destLow moves the source. For example, source -5, dest 10,
      // length 20 becomes source 0, dest 15, length 15, then is capped by what remains in both.
      dest -= source;
      length += source;
      source = 0;
    }
    if (dest < destLow) {
      source += destLow - dest;
      length -= destLow - dest;
      dest = destLow;
    }
    length = std::min({length, sourceLimit - source, destHigh - dest});
    return length > 0;
  };
  return cut(T.SourceX, T.DestX, T.Width, SourceWidth, Dest.Left, Dest.Right) &&
         cut(T.SourceY, T.DestY, T.Height, SourceHeight, Dest.Top, Dest.Bottom);
}

}  // namespace

std::uint32_t BlendPixel(std::uint32_t Dest, std::uint32_t Source, unsigned Opacity) {
  if (Opacity != 255) {
    // Opacity scales all four channels, so pixels are treated as premultiplied.
    Source = MulDiv255(Source >> 24, Opacity) << 24 | MulDiv255((Source >> 16) & 0xFF, Opacity) << 16 |
             MulDiv255((Source >> 8) & 0xFF, Opacity) << 8 | MulDiv255(Source & 0xFF, Opacity);
  }
  const unsigned alpha = Source >> 24;
  // An opaque source replaces Dest, and an all-zero source leaves it unchanged.
  if (alpha == 255) return Source;
  if (alpha == 0 && Source == 0) return Dest;
  const unsigned keep = 255 - alpha;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Source over Dest: each channel adds Dest scaled by 255 - alpha, capped at 255. With source
    // alpha 128, an opaque Dest alpha becomes 128 + 127 = 255.
    const unsigned channel = ((Source >> shift) & 0xFF) + MulDiv255((Dest >> shift) & 0xFF, keep);
    out |= std::min(channel, 255u) << shift;
  }
  return out;
}

void TDIBSurface::Resize(int Width, int Height) {
  FWidth = std::max(Width, 0);
  FHeight = std::max(Height, 0);
  // Any resize clears all pixels to zero.
  FPixels.assign(static_cast<std::size_t>(FWidth) * FHeight, 0u);
}

void TDIBSurface::Fill(const TRect& Area, std::uint32_t Pixel) {
  const TRect r = Intersection(Area, Bounds());
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(Row(y) + r.Left, Row(y) + r.Right, Pixel);
}

void TDIBSurface::Copy(const TDIBImage& Source, int SourceX, int SourceY, int Width, int Height, int DestX, int DestY) {
  TTransfer t{SourceX, SourceY, DestX, DestY, Width, Height};
  // With no pixels or no overlap, nothing is copied.
  if (Source.Pixels == nullptr || !ClipTransfer(t, Source.Width, Source.Height, Bounds())) return;
  for (int row = 0; row < t.Height; ++row) {
    const std::uint32_t* from = Source.Pixels + static_cast<std::size_t>(t.SourceY + row) * Source.Width + t.SourceX;
    std::memcpy(Row(t.DestY + row) + t.DestX, from, sizeof(std::uint32_t) * t.Width);
  }
}

void TDIBSurface::Blend(const TDIBImage& Source, int SourceX, int SourceY, int Width, int Height, int DestX, int DestY,
                        std::uint8_t Opacity) {
  TTransfer t{SourceX, SourceY, DestX, DestY, Width, Height};
  if (Opacity == 0 || Source.Pixels == nullptr || !ClipTransfer(t, Source.Width, Source.Height, Bounds())) return;
  // Full opacity over an opaque source is a straight row copy.
  if (Opacity == 255 && Source.Opaque) {
    Copy(Source, t.SourceX, t.SourceY, t.Width, t.Height, t.DestX, t.DestY);
    return;
  }
  for (int row = 0; row < t.Height; ++row) {
    const std::uint32_t* from = Source.Pixels + static_cast<std::size_t>(t.SourceY + row) * Source.Width + t.SourceX;
    std::uint32_t* to = Row(t.DestY + row) + t.DestX;
    for (int i = 0; i < t.Width; ++i) {
      const std::uint32_t s = from[i];
      // Opaque pixels at full opacity are stored directly and zero pixels are skipped, so
      // BlendPixel is not called for them.
      if (Opacity == 255 && (s >> 24) == 255) {
        to[i] = s;
      } else if (s != 0) {
        to[i] = BlendPixel(to[i], s, Opacity);
      }
    }
  }
}

void TDIBSurface::BlendMask(const std::uint8_t* Coverage, int Width, int Height, int DestX, int DestY,
                            std::uint32_t RGB, const TRect& Clip) {
  TTransfer t{0, 0, DestX, DestY, Width, Height};
  // The clip is cut to the surface too, so Row is only reached inside it.
  if (!ClipTransfer(t, Width, Height, Intersection(Clip, Bounds()))) return;
  const std::uint32_t colour = OpaquePixel(RGB);
  for (int row = 0; row < t.Height; ++row) {
    const std::uint8_t* mask = Coverage + static_cast<std::size_t>(t.SourceY + row) * Width + t.SourceX;
    std::uint32_t* to = Row(t.DestY + row) + t.DestX;
    for (int i = 0; i < t.Width; ++i) {
      // Coverage acts as the opacity for the text colour; zero coverage leaves the pixel as it is.
      if (mask[i] != 0) to[i] = BlendPixel(to[i], colour, mask[i]);
    }
  }
}
