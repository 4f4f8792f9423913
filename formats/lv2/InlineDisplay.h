// Our declarations of Ardour's inline-display extension for LV2 (a small picture of the plug-in
// in the host's mixer strip), written from its public description: the host hands the plug-in
// a queue_draw feature, which the plug-in may call from any thread (the audio thread among
// them) to ask for a new picture; the plug-in answers extension_data for the interface URI with
// a render function, which the host calls from a non-realtime thread with the width it has and
// the most height it allows, and which returns a picture in Cairo's ARGB32 layout
// (premultiplied, native-endian 32-bit pixels) that stays valid until the next call.
#pragma once

#include <lv2/core/lv2.h>

#include <cstdint>

namespace inline_display {

constexpr const char* kUri = "http://harrisonconsoles.com/lv2/inlinedisplay";
constexpr const char* kInterfaceUri = "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
constexpr const char* kQueueDrawUri = "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

struct ImageSurface {
  unsigned char* Data;
  int Width;
  int Height;
  int Stride;  // bytes from one row to the next
};

// The data of the queue_draw feature.
struct QueueDraw {
  void* Handle;
  void (*Request)(void* Handle);
};

// What extension_data answers for kInterfaceUri.
struct Interface {
  ImageSurface* (*Render)(LV2_Handle Instance, std::uint32_t Width, std::uint32_t MaxHeight);
};

}  // namespace inline_display
