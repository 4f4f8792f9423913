// RIFF/WAVE reading and writing behind the libsndfile-shaped interface of sndfile.h.
#include "sndfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// One open file: reading always goes through Stream, writing through Stream or the Virtual
// callbacks; Info holds the format reported back to the caller.
struct SNDFILE {
  std::FILE* Stream = nullptr;       // a file, or
  SF_VIRTUAL_IO* Virtual = nullptr;  // callbacks (writing only) with their user pointer
  void* VirtualUser = nullptr;
  bool Writing = false;
  SF_INFO Info;
  int BytesPerSample = 0;
  bool IsFloat = false;
  sf_count_t FramesLeft = 0;     // reading: frames still in the data chunk
  sf_count_t FramesWritten = 0;  // writing: frames written so far
  std::vector<unsigned char> Buffer;
};

namespace {

// The last failure of any file, shared by the whole process and answered by sf_strerror whatever
// file it is given.
const char* gLastError = "no error";

constexpr int kWaveFormatPcm = 1;
constexpr int kWaveFormatFloat = 3;
constexpr int kWaveFormatExtensible = 0xFFFE;
// 12 bytes of RIFF header, 8 + 16 for the fmt chunk and 8 for the data chunk header make 44.
constexpr long kHeaderSize = 44;  // RIFF header, 16-byte fmt chunk, data chunk header

SNDFILE* Fail(const char* reason) {
  gLastError = reason;
  return nullptr;
}

// Assembles four little-endian bytes, lowest first.
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Appends the low bytes of value, lowest first; with bytes 2 only the low 16 bits are kept.
void PutLe(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Maps the format tag and bit depth to a subtype; anything else, such as 12-bit PCM or another
// tag, gives 0.
int SubtypeFor(int tag, int bits) {
  if (tag == kWaveFormatFloat) return bits == 32 ? SF_FORMAT_FLOAT : bits == 64 ? SF_FORMAT_DOUBLE : 0;
  if (tag != kWaveFormatPcm) return 0;
  switch (bits) {
    case 8: return SF_FORMAT_PCM_U8;
    case 16: return SF_FORMAT_PCM_16;
    case 24: return SF_FORMAT_PCM_24;
    case 32: return SF_FORMAT_PCM_32;
    default: return 0;
  }
}

// Bytes per sample and float-ness of a writable subtype; 0 bytes when it is not one.
int SampleBytes(int subtype, bool& isFloat) {
  isFloat = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
  switch (subtype) {
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
  }
}

// Walks the chunks up to "data", filling the format from "fmt ". Leaves the stream at the
// first sample.
SNDFILE* OpenForReading(std::FILE* stream) {
  // The 12 bytes must be "RIFF", a size that is not checked, and "WAVE".
  unsigned char riff[12];
  if (std::fread(riff, 1, 12, stream) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return Fail("File is not a WAV file.");
  auto file = new SNDFILE;
  file->Stream = stream;
  int tag = 0, bits = 0;
  for (;;) {
    unsigned char header[8];
    if (std::fread(header, 1, 8, stream) != 8) break;
    const std::uint32_t size = Le32(header + 4);
    // A fmt chunk is read only when it fits the 64-byte buffer; a longer or shorter one falls
    // through and is skipped like any other chunk.
    if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16 && size <= 64) {
      unsigned char fmt[64];
      if (std::fread(fmt, 1, size, stream) != size) break;
      tag = Le16(fmt);
      file->Info.channels = Le16(fmt + 2);
      file->Info.samplerate = static_cast<int>(Le32(fmt + 4));
      bits = Le16(fmt + 14);
      // For WAVE_FORMAT_EXTENSIBLE the real tag is the first two bytes of the sub-format at offset
      // 24, so at least 26 bytes are needed.
      if (tag == kWaveFormatExtensible && size >= 26) tag = Le16(fmt + 24);
      // Chunks are padded to an even size; the pad byte is skipped so the next header is read in
      // place.
      if (size % 2 != 0) std::fseek(stream, 1, SEEK_CUR);
    } else if (std::memcmp(header, "data", 4) == 0) {
      // A data chunk seen before any fmt chunk leaves tag 0, so the subtype is 0 and the file is
      // refused.
      const int subtype = SubtypeFor(tag, bits);
      file->BytesPerSample = SampleBytes(subtype, file->IsFloat);
      if (subtype == 0 || file->Info.channels <= 0) break;
      file->Info.format = SF_FORMAT_WAV | subtype;
      // Whole frames only: a 176400-byte data chunk of 16-bit stereo gives 176400 / (2 * 2) =
      // 44100 frames, and a trailing partial frame is never read.
      file->Info.frames = size / (static_cast<sf_count_t>(file->BytesPerSample) * file->Info.channels);
      file->FramesLeft = file->Info.frames;
      file->Info.seekable = 1;
      return file;
    } else if (std::fseek(stream, static_cast<long>(size + size % 2), SEEK_CUR) != 0) {
      break;
    }
  }
  // The stream is left open for the caller, which closes it on failure.
  file->Stream = nullptr;
  delete file;
  return Fail("WAV file has no usable format or data chunk.");
}

std::size_t WriteBytes(SNDFILE& file, const unsigned char* data, std::size_t count) {
  // The callback's result is taken as the number of bytes written.
  if (file.Virtual != nullptr)
    return static_cast<std::size_t>(file.Virtual->write(data, static_cast<sf_count_t>(count), file.VirtualUser));
  return std::fwrite(data, 1, count, file.Stream);
}

bool SeekToStart(SNDFILE& file) {
  if (file.Virtual != nullptr) return file.Virtual->seek(0, SEEK_SET, file.VirtualUser) == 0;
  return std::fseek(file.Stream, 0, SEEK_SET) == 0;
}

// file has its stream or callbacks set; answers it ready for samples, or deletes it.
SNDFILE* OpenForWriting(SNDFILE* file, const SF_INFO& info) {
  // On a refused format the file is freed here, but its stream is not closed; OpenOnStream closes
  // it.
  if (sf_format_check(&info) == 0) {
    delete file;
    return Fail("Format not supported for writing.");
  }
  file->Writing = true;
  file->Info = info;
  file->BytesPerSample = SampleBytes(info.format & SF_FORMAT_SUBMASK, file->IsFloat);
  // The header is written again with the real sizes when the file is closed.
  const std::vector<unsigned char> placeholder(kHeaderSize, 0);
  WriteBytes(*file, placeholder.data(), placeholder.size());
  return file;
}

std::vector<unsigned char> WaveHeader(const SNDFILE& file) {
  // Bytes per frame: 24-bit stereo gives 3 * 2 = 6, so at 48000 Hz the byte rate is 288000.
  const std::uint32_t blockAlign = static_cast<std::uint32_t>(file.BytesPerSample * file.Info.channels);
  const std::uint32_t dataSize = static_cast<std::uint32_t>(file.FramesWritten) * blockAlign;
  std::vector<unsigned char> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after its own 8 bytes: the data plus 36 header bytes.
  PutLe(out, dataSize + kHeaderSize - 8, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(out, 16, 4);
  // The header always has a plain 16-byte fmt chunk with tag 1 or 3, never the extensible form.
  PutLe(out, file.IsFloat ? kWaveFormatFloat : kWaveFormatPcm, 2);
  PutLe(out, static_cast<std::uint32_t>(file.Info.channels), 2);
  PutLe(out, static_cast<std::uint32_t>(file.Info.samplerate), 4);
  PutLe(out, static_cast<std::uint32_t>(file.Info.samplerate) * blockAlign, 4);
  PutLe(out, blockAlign, 2);
  PutLe(out, static_cast<std::uint32_t>(file.BytesPerSample * 8), 2);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutLe(out, dataSize, 4);
  return out;
}

float DecodeSample(const unsigned char* p, int bytes, bool isFloat) {
  // 32-bit float is copied bit for bit; 64-bit float is read the same way, then narrowed to float.
  if (isFloat && bytes == 4) {
    const std::uint32_t bits = Le32(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  if (isFloat) {
    const std::uint64_t bits = Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, 8);
    return static_cast<float>(value);
  }
  switch (bytes) {
    // Unsigned 8-bit with 128 as zero: 0 reads as -1.0 and 255 as 127/128.
    case 1: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 2: return static_cast<std::int16_t>(Le16(p)) / 32768.0f;
    // The three bytes are placed in the top of a 32-bit word so the sign comes along, then divided
    // by 2^31: bytes 00 00 80 read as -1.0.
    case 3: return static_cast<float>(static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                                static_cast<std::uint32_t>(p[1]) << 16 |
                                                                static_cast<std::uint32_t>(p[2]) << 24) /
                                      2147483648.0);
    default: return static_cast<float>(static_cast<std::int32_t>(Le32(p)) / 2147483648.0);
  }
}

// Integer samples as libsndfile writes them, so that outputs match the Linux renderer's: the
// value is scaled to 32 bits (full scale 2^31), rounded to nearest and clipped, and narrower
// samples keep its top bits (an arithmetic shift, so rounding down). Reading divides by
// 2^(bits-1), as libsndfile does too.
std::int64_t ClippedInteger(float value, int bits) {
  // For 16 bits, 0.5 gives 2^30 >> 16 = 16384; 1.0 gives 2^31, clamped to 2^31 - 1, then 32767;
  // -1.0 gives -32768.
  const double full = 2147483648.0;
  const double scaled = std::clamp(std::nearbyint(static_cast<double>(value) * full), -full, full - 1.0);
  return static_cast<std::int64_t>(scaled) >> (32 - bits);
}

void EncodeSample(std::vector<unsigned char>& out, float value, int bytes, bool isFloat) {
  if (isFloat && bytes == 4) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutLe(out, bits, 4);
  } else if (isFloat) {
    const double wide = value;
    std::uint64_t bits;
    std::memcpy(&bits, &wide, 8);
    PutLe(out, static_cast<std::uint32_t>(bits), 4);
    PutLe(out, static_cast<std::uint32_t>(bits >> 32), 4);
  } else if (bytes == 1) {
    // Shifts the signed 8-bit value to unsigned: -1.0 is written as 0 and 1.0 as 255.
    out.push_back(static_cast<unsigned char>(ClippedInteger(value, 8) + 128));
  } else {
    // Writes the low bytes of the two's-complement value: -1 at 24 bits becomes FF FF FF.
    PutLe(out, static_cast<std::uint32_t>(ClippedInteger(value, bytes * 8)), bytes);
  }
}

// Reads or writes the header on an open stream; closes the stream when that fails.
SNDFILE* OpenOnStream(std::FILE* stream, int mode, SF_INFO* info) {
  // On success the file's Info is copied back through info, so a reader learns frames, rate,
  // channels and format.
  SNDFILE* file = nullptr;
  if (mode == SFM_READ) {
    file = OpenForReading(stream);
  } else {
    file = new SNDFILE;
    file->Stream = stream;
    file = OpenForWriting(file, *info);
  }
  if (file == nullptr) {
    std::fclose(stream);
    return nullptr;
  }
  *info = file->Info;
  return file;
}

}  // namespace

SNDFILE* sf_open(const char* path, int mode, SF_INFO* info) {
  // Writing opens with "wb", which empties an existing file.
  std::FILE* stream = std::fopen(path, mode == SFM_READ ? "rb" : "wb");
  if (stream == nullptr) return Fail("System error: the file cannot be opened.");
  return OpenOnStream(stream, mode, info);
}

SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user) {
  // Only seek and write of io are ever called; io and user are kept for every write and for the
  // header rewrite at close.
  if (mode != SFM_WRITE) return Fail("Reading through callbacks is not supported.");
  auto file = new SNDFILE;
  file->Virtual = io;
  file->VirtualUser = user;
  file = OpenForWriting(file, *info);
  if (file != nullptr) *info = file->Info;
  return file;
}

int sf_close(SNDFILE* file) {
  // A null file is answered with 0; otherwise the file is freed on every path.
  if (file == nullptr) return 0;
  int result = 0;
  if (file->Writing) {
    const std::vector<unsigned char> header = WaveHeader(*file);
    // Overwrites the placeholder with the real sizes; a failed seek, short header write or failed
    // fclose makes the result 1.
    if (!SeekToStart(*file) || WriteBytes(*file, header.data(), header.size()) != header.size()) result = 1;
  }
  if (file->Stream != nullptr && std::fclose(file->Stream) != 0) result = 1;
  delete file;
  return result;
}

sf_count_t sf_readf_float(SNDFILE* file, float* frames, sf_count_t count) {
  if (file == nullptr || file->Writing) return 0;
  // Never reads past the data chunk, so chunks after it are not taken for samples.
  const sf_count_t wanted = std::min(count, file->FramesLeft);
  const std::size_t frameBytes = static_cast<std::size_t>(file->BytesPerSample) * file->Info.channels;
  file->Buffer.resize(static_cast<std::size_t>(wanted) * frameBytes);
  // frames must hold count * channels interleaved floats; a short file can give fewer frames than
  // wanted, and FramesLeft drops only by those read.
  const sf_count_t got = static_cast<sf_count_t>(std::fread(file->Buffer.data(), frameBytes, static_cast<std::size_t>(wanted), file->Stream));
  const unsigned char* p = file->Buffer.data();
  for (sf_count_t i = 0; i < got * file->Info.channels; ++i, p += file->BytesPerSample)
    frames[i] = DecodeSample(p, file->BytesPerSample, file->IsFloat);
  file->FramesLeft -= got;
  return got;
}

sf_count_t sf_writef_float(SNDFILE* file, const float* frames, sf_count_t count) {
  if (file == nullptr || !file->Writing) return 0;
  file->Buffer.clear();
  // All frames are encoded into Buffer first and written in one call.
  for (sf_count_t i = 0; i < count * file->Info.channels; ++i)
    EncodeSample(file->Buffer, frames[i], file->BytesPerSample, file->IsFloat);
  const std::size_t frameBytes = static_cast<std::size_t>(file->BytesPerSample) * file->Info.channels;
  // Only whole frames written count, and FramesWritten advances by them, so the header written at
  // close matches the data.
  const sf_count_t written = static_cast<sf_count_t>(WriteBytes(*file, file->Buffer.data(), file->Buffer.size()) / frameBytes);
  file->FramesWritten += written;
  if (written != count) gLastError = "System error: writing failed.";
  return written;
}

int sf_format_check(const SF_INFO* info) {
  bool isFloat = false;
  const int container = info->format & SF_FORMAT_TYPEMASK;
  const int subtype = info->format & SF_FORMAT_SUBMASK;
  // Accepts WAV with one of the six subtypes SampleBytes knows; SF_FORMAT_PCM_S8 gives 0 bytes and
  // is refused.
  if (container != SF_FORMAT_WAV || SampleBytes(subtype, isFloat) == 0) return 0;
  return info->channels > 0 && info->samplerate > 0 ? 1 : 0;
}

namespace {

// The first entry is the one major format; the rest are the subtypes answered by
// SFC_GET_FORMAT_INFO.
constexpr SF_FORMAT_INFO kFormatNames[] = {
    {SF_FORMAT_WAV, "WAV (Microsoft)", "wav"},   {SF_FORMAT_PCM_U8, "Unsigned 8 bit PCM", nullptr},
    {SF_FORMAT_PCM_16, "Signed 16 bit PCM", nullptr}, {SF_FORMAT_PCM_24, "Signed 24 bit PCM", nullptr},
    {SF_FORMAT_PCM_32, "Signed 32 bit PCM", nullptr}, {SF_FORMAT_FLOAT, "32 bit float", nullptr},
    {SF_FORMAT_DOUBLE, "64 bit float", nullptr}};

}  // namespace

int sf_command(SNDFILE*, int command, void* data, int size) {
  switch (command) {
    case SFC_GET_FORMAT_MAJOR_COUNT:
      *static_cast<int*>(data) = 1;
      return 0;
    case SFC_GET_FORMAT_MAJOR:
      // The format field of the query is taken as the index of the major format, and only index 0
      // exists.
      if (static_cast<SF_FORMAT_INFO*>(data)->format != 0) return 1;
      *static_cast<SF_FORMAT_INFO*>(data) = kFormatNames[0];
      return 0;
    case SFC_GET_FORMAT_INFO:
      for (const SF_FORMAT_INFO& entry : kFormatNames) {
        // Looks the entry up by its format code and overwrites the whole query with it; an unknown
        // code answers 1.
        if (entry.format == static_cast<SF_FORMAT_INFO*>(data)->format) {
          *static_cast<SF_FORMAT_INFO*>(data) = entry;
          return 0;
        }
      }
      return 1;
    case SFC_GET_LOG_INFO:
      // The log is always empty, written only when the buffer has room.
      if (size > 0) static_cast<char*>(data)[0] = '\0';
      return 0;
    case SFC_SET_CLIPPING:
    case SFC_SET_ADD_PEAK_CHUNK:
      return 0;
    default:
      return 1;
  }
}

const char* sf_strerror(SNDFILE*) { return gLastError; }

// Any nonzero error number gives the same text.
const char* sf_error_number(int error) { return error == 0 ? "No error." : "System error: the file could not be written."; }
