/*
 * Writes a TDIBSurface to a PNG file as 8-bit RGB. RawRows flattens the surface into unfiltered
 * scan lines and CompressAppend compresses them. PutChunk then frames the signature's IHDR, IDAT
 * and IEND chunks, each with its CRC. The whole file is built in memory before the file is opened.
 */
#include "tools/panel-preview/PngWriter.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "files/ZlibCodec.h"

namespace {

// Most significant byte first, as PNG requires; for example 640 (0x280) becomes 00 00 02 80.
void PutBigEndian(std::vector<std::uint8_t>& Out, std::uint32_t Value) {
  for (int shift = 24; shift >= 0; shift -= 8) Out.push_back(static_cast<std::uint8_t>(Value >> shift));
}

// Length, type, data and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& Out, const char (&Type)[5], const std::vector<std::uint8_t>& Data) {
  PutBigEndian(Out, static_cast<std::uint32_t>(Data.size()));
  // The CRC covers the type and data but not the length, so it starts counting here, after the
  // four length bytes.
  const std::size_t typeStart = Out.size();
  Out.insert(Out.end(), Type, Type + 4);
  Out.insert(Out.end(), Data.begin(), Data.end());
  const uLong crc = crc32(0L, Out.data() + typeStart, static_cast<uInt>(Out.size() - typeStart));
  PutBigEndian(Out, static_cast<std::uint32_t>(crc));
}

// Each row: filter byte 0, then red, green, blue per pixel.
std::vector<std::uint8_t> RawRows(const TDIBSurface& Surface) {
  std::vector<std::uint8_t> raw;
  // Each row is one filter byte plus three bytes per pixel; for example 4 x 2 pixels reserve 2 *
  // 13 = 26 bytes.
  raw.reserve(static_cast<std::size_t>(Surface.Height()) * (1 + 3 * static_cast<std::size_t>(Surface.Width())));
  for (int y = 0; y < Surface.Height(); ++y) {
    raw.push_back(0);
    const std::uint32_t* row = Surface.Row(y);
    for (int x = 0; x < Surface.Width(); ++x) {
      // Bits 16 to 23 give red, 8 to 15 green and 0 to 7 blue; the top eight bits are never read.
      raw.push_back(static_cast<std::uint8_t>(row[x] >> 16));
      raw.push_back(static_cast<std::uint8_t>(row[x] >> 8));
      raw.push_back(static_cast<std::uint8_t>(row[x]));
    }
  }
  return raw;
}

}  // namespace

bool WritePng(const std::string& FileName, const TDIBSurface& Surface) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> png(std::begin(kSignature), std::end(kSignature));
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(Surface.Width()));
  PutBigEndian(header, static_cast<std::uint32_t>(Surface.Height()));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  PutChunk(png, "IHDR", header);
  const std::vector<std::uint8_t> raw = RawRows(Surface);
  std::vector<std::uint8_t> compressed;
  // A compression failure returns before the file is opened, so an existing file keeps its
  // contents.
  if (!CompressAppend(raw.data(), raw.size(), compressed)) return false;
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", {});
  std::ofstream file(FileName, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // A failed open leaves the stream failed, so the write does nothing and false is returned.
  return static_cast<bool>(file);
}
