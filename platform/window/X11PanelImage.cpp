/*
 * Keeps one XImage the size of the panel and uploads rectangles of the panel's 32-bit pixels into
 * a drawable. Create drops any earlier image, tries a MIT-SHM segment, and falls back to an image
 * over a buffer held in FPlainData. Put clips the rectangle, Convert writes it into the image, and
 * it is sent with XShmPutImage or XPutImage. Destroy, also run by the destructor, releases the
 * segment or buffer before freeing the XImage.
 */
#include "platform/window/X11PanelImage.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/window/X11ErrorTrap.h"

namespace {

// One 8-bit channel placed into a colour mask of the visual.
unsigned long ToMask(std::uint32_t Channel, unsigned long Mask) {
  // Scales the channel to the mask's width, then shifts it to the mask's lowest bit. For the 5-bit
  // mask 0xF800: shift 11, 0xFF >> 3 = 0x1F, result 0xF800. For the 10-bit mask 0x3FF00000: 0xFF
  // << 2 = 0x3FC, placed as 0x3FC00000. A mask of 0 gives 0.
  if (Mask == 0) return 0;
  const int shift = std::countr_zero(Mask);
  const int bits = std::popcount(Mask);
  const unsigned long value = bits >= 8 ? Channel << (bits - 8) : Channel >> (8 - bits);
  return (value << shift) & Mask;
}

}  // namespace

bool TX11PanelImage::Create(Display* Connection, Visual* PixelFormat, int Bits, int Width, int Height,
                            bool TrySharedMemory) {
  // Destroy comes first, so a repeated Create releases the earlier image. A failed shared attempt
  // leaves nothing behind before the plain image is tried.
  Destroy();
  FDisplay = Connection;
  if (TrySharedMemory && CreateShared(PixelFormat, Bits, Width, Height)) return true;
  return CreatePlain(PixelFormat, Bits, Width, Height);
}

bool TX11PanelImage::CreateShared(Visual* PixelFormat, int Bits, int Width, int Height) {
  if (XShmQueryExtension(FDisplay) == False) return false;
  // The image is made without data. Its bytes_per_line and height size the segment, whose mapping
  // becomes the image's data.
  XImage* image = XShmCreateImage(FDisplay, PixelFormat, static_cast<unsigned>(Bits), ZPixmap, nullptr, &FSegment,
                                  static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  if (image == nullptr) return false;
  FSegment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                          IPC_CREAT | 0600);
  if (FSegment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  void* address = shmat(FSegment.shmid, nullptr, 0);
  bool attached = false;
  // shmat reports failure as (void*)-1, not null.
  if (address != reinterpret_cast<void*>(-1)) {
    FSegment.shmaddr = image->data = static_cast<char*>(address);
    FSegment.readOnly = False;
    TX11ErrorTrap trap(FDisplay);  // a remote server refuses the segment with an error
    attached = XShmAttach(FDisplay, &FSegment) != False && trap.Sync();
  }
  // Marked for removal at once: the system frees it when the server and we have let go, even if
  // the host dies first.
  shmctl(FSegment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (address != reinterpret_cast<void*>(-1)) shmdt(address);
    // XDestroyImage then frees only the XImage structure, not the detached segment.
    image->data = nullptr;
    XDestroyImage(image);
    FSegment = {};
    return false;
  }
  FImage = image;
  FShared = true;
  return true;
}

bool TX11PanelImage::CreatePlain(Visual* PixelFormat, int Bits, int Width, int Height) {
  XImage* image = XCreateImage(FDisplay, PixelFormat, static_cast<unsigned>(Bits), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, 0);
  if (image == nullptr) return false;
  // The image points into this vector, so the vector must not be resized while the image lives.
  FPlainData.assign(static_cast<std::size_t>(image->bytes_per_line) * image->height, 0);
  image->data = FPlainData.data();
  FImage = image;
  FShared = false;
  return true;
}

void TX11PanelImage::Destroy() {
  if (FImage == nullptr) return;
  if (FShared) {
    TX11ErrorTrap trap(FDisplay);
    XShmDetach(FDisplay, &FSegment);
    trap.Sync();
    shmdt(FSegment.shmaddr);
    FSegment = {};
  }
  FImage->data = nullptr;  // the memory is ours, not Xlib's
  XDestroyImage(FImage);
  FImage = nullptr;
  FPlainData.clear();
  FPlainData.shrink_to_fit();
}

const char* TX11PanelImage::Method() const {
  if (FImage == nullptr) return "none";
  return FShared ? "shared memory" : "put image";
}

// True when a 0x00RRGGBB uint32 already has the image's bit and byte layout, so rows can be copied
// as raw bytes. Requires an image.
bool TX11PanelImage::NativeLayout() const {
  return FImage->bits_per_pixel == 32 && FImage->red_mask == 0xFF0000 && FImage->green_mask == 0xFF00 &&
         FImage->blue_mask == 0xFF && FImage->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
}

// Both buffers share coordinates: row y of Area in Pixels goes to row y of the image. Otherwise
// each pixel is split into red, green and blue bytes and rebuilt with the visual's masks; the top
// byte is dropped.
void TX11PanelImage::Convert(const TWindowPixels& Pixels, const TWindowRect& Area) {
  const int width = Area.Right - Area.Left;
  if (NativeLayout()) {
    for (int y = Area.Top; y < Area.Bottom; ++y)
      std::memcpy(FImage->data + static_cast<std::size_t>(y) * FImage->bytes_per_line + 4 * Area.Left,
                  Pixels.Pixels + static_cast<std::size_t>(y) * Pixels.Width + Area.Left,
                  static_cast<std::size_t>(width) * 4);
    return;
  }
  for (int y = Area.Top; y < Area.Bottom; ++y) {
    for (int x = Area.Left; x < Area.Right; ++x) {
      const std::uint32_t p = Pixels.Pixels[static_cast<std::size_t>(y) * Pixels.Width + x];
      XPutPixel(FImage, x, y,
                ToMask((p >> 16) & 0xFF, FImage->red_mask) | ToMask((p >> 8) & 0xFF, FImage->green_mask) |
                    ToMask(p & 0xFF, FImage->blue_mask));
    }
  }
}

void TX11PanelImage::Put(Drawable Target, GC Context, const TWindowPixels& Pixels, const TWindowRect& Area) {
  if (FImage == nullptr) return;
  // Clips Area to both the pixel buffer and the image. For example, (-5, 10)-(900, 50) with both
  // 800 wide becomes (0, 10)-(800, 50). An empty result sends nothing.
  TWindowRect area{std::max(Area.Left, 0), std::max(Area.Top, 0),
                   std::min({Area.Right, Pixels.Width, FImage->width}),
                   std::min({Area.Bottom, Pixels.Height, FImage->height})};
  if (area.Left >= area.Right || area.Top >= area.Bottom) return;
  Convert(Pixels, area);
  const auto width = static_cast<unsigned>(area.Right - area.Left);
  const auto height = static_cast<unsigned>(area.Bottom - area.Top);
  // False asks the server for no completion event.
  if (FShared)
    XShmPutImage(FDisplay, Target, Context, FImage, area.Left, area.Top, area.Left, area.Top, width, height, False);
  else
    XPutImage(FDisplay, Target, Context, FImage, area.Left, area.Top, area.Left, area.Top, width, height);
}
