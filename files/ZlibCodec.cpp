/*
 * CompressAppend grows out by compressBound, compresses straight into the new tail and trims it to
 * the real length; InflateExactly decodes the whole stream with one inflate call.
 */
#include "files/ZlibCodec.h"

#include <zlib.h>

#include <limits>
#include <memory>

namespace {

constexpr int kCompressionLevel = 9;

}  // namespace

bool CompressAppend(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
  // zlib takes sizes as uLong and, for inflate, uInt; larger buffers are refused rather than
  // truncated.
  if (size > std::numeric_limits<uLong>::max()) return false;
  const std::size_t start = out.size();
  uLongf length = compressBound(static_cast<uLong>(size));
  out.resize(start + length);
  if (compress2(out.data() + start, &length, data, static_cast<uLong>(size), kCompressionLevel) != Z_OK) {
    out.resize(start);
    return false;
  }
  out.resize(start + length);
  return true;
}

bool InflateExactly(const std::uint8_t* stream, std::size_t streamSize, std::uint8_t* destination,
                    std::size_t destinationSize) {
  if (stream == nullptr || streamSize == 0 || streamSize > std::numeric_limits<uInt>::max() ||
      destinationSize > std::numeric_limits<uInt>::max()) {
    return false;
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  // inflateEnd runs on every return after a successful init.
  const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
  z.next_in = const_cast<Bytef*>(stream);
  z.avail_in = static_cast<uInt>(streamSize);
  z.next_out = destination;
  z.avail_out = static_cast<uInt>(destinationSize);
  const int result = inflate(&z, Z_FINISH);
  // Z_STREAM_END means the stream's end was reached; a result larger than destination stops short
  // of it, and leftover input means trailing bytes.
  return result == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
}
