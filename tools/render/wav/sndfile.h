// A WAV-only stand-in for the part of libsndfile's interface that zul5-render uses, for builds
// without libsndfile (the Windows cross build: Debian ships no MinGW libsndfile). It reads and
// writes RIFF/WAVE files with 8-, 16-, 24- and 32-bit integer or 32- and 64-bit float samples;
// every other container is refused, so the renderer reports it as an unsupported format.
#pragma once

#include <cstdint>

using sf_count_t = std::int64_t;

struct SNDFILE;

struct SF_INFO {
  sf_count_t frames = 0;
  int samplerate = 0;
  int channels = 0;
  int format = 0;
  int sections = 0;
  int seekable = 0;
};

enum {
  SF_FORMAT_WAV = 0x010000,
  SF_FORMAT_AIFF = 0x020000,
  SF_FORMAT_WAVEX = 0x130000,
  SF_FORMAT_FLAC = 0x170000,
  SF_FORMAT_W64 = 0x0B0000,
  SF_FORMAT_RF64 = 0x220000,
  SF_FORMAT_SD2 = 0x160000,
  SF_FORMAT_OGG = 0x200000,
  SF_FORMAT_MPEG = 0x230000,

  SF_FORMAT_PCM_S8 = 0x0001,
  SF_FORMAT_PCM_16 = 0x0002,
  SF_FORMAT_PCM_24 = 0x0003,
  SF_FORMAT_PCM_32 = 0x0004,
  SF_FORMAT_PCM_U8 = 0x0005,
  SF_FORMAT_FLOAT = 0x0006,
  SF_FORMAT_DOUBLE = 0x0007,
  SF_FORMAT_ULAW = 0x0010,
  SF_FORMAT_GSM610 = 0x0020,
  SF_FORMAT_VORBIS = 0x0060,
  SF_FORMAT_OPUS = 0x0064,
  SF_FORMAT_MPEG_LAYER_III = 0x0082,

  SF_FORMAT_SUBMASK = 0x0000FFFF,
  SF_FORMAT_TYPEMASK = 0x0FFF0000,
};

enum { SFM_READ = 0x10, SFM_WRITE = 0x20 };
enum { SF_FALSE = 0, SF_TRUE = 1 };
enum {
  SFC_GET_LOG_INFO = 0x1001,
  SFC_GET_FORMAT_INFO = 0x1028,
  SFC_GET_FORMAT_MAJOR_COUNT = 0x1030,
  SFC_GET_FORMAT_MAJOR = 0x1031,
  SFC_SET_ADD_PEAK_CHUNK = 0x1050,
  SFC_SET_CLIPPING = 0x10C0,
};

// A format code and its names, as the format queries of sf_command answer them.
struct SF_FORMAT_INFO {
  int format = 0;
  const char* name = nullptr;
  const char* extension = nullptr;
};

// Writing through callbacks instead of a file (reading through them is not offered).
struct SF_VIRTUAL_IO {
  sf_count_t (*get_filelen)(void* user);
  sf_count_t (*seek)(sf_count_t offset, int whence, void* user);
  sf_count_t (*read)(void* data, sf_count_t count, void* user);
  sf_count_t (*write)(const void* data, sf_count_t count, void* user);
  sf_count_t (*tell)(void* user);
};

SNDFILE* sf_open(const char* path, int mode, SF_INFO* info);
SNDFILE* sf_open_virtual(SF_VIRTUAL_IO* io, int mode, SF_INFO* info, void* user);
int sf_close(SNDFILE* file);
sf_count_t sf_readf_float(SNDFILE* file, float* frames, sf_count_t count);
sf_count_t sf_writef_float(SNDFILE* file, const float* frames, sf_count_t count);
// 1 when format (container and sample format) can be written, else 0.
int sf_format_check(const SF_INFO* info);
// The format queries (one major format: WAV), an empty log, and the settings SFC_SET_CLIPPING
// and SFC_SET_ADD_PEAK_CHUNK, which need nothing here: integer output is always clipped and no
// PEAK chunk is written. Answers 0 when the command was understood.
int sf_command(SNDFILE* file, int command, void* data, int size);
const char* sf_strerror(SNDFILE* file);
const char* sf_error_number(int error);
