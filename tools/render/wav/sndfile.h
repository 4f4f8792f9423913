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

  SF_FORMAT_PCM_S8 = 0x0001,
  SF_FORMAT_PCM_16 = 0x0002,
  SF_FORMAT_PCM_24 = 0x0003,
  SF_FORMAT_PCM_32 = 0x0004,
  SF_FORMAT_PCM_U8 = 0x0005,
  SF_FORMAT_FLOAT = 0x0006,
  SF_FORMAT_DOUBLE = 0x0007,

  SF_FORMAT_SUBMASK = 0x0000FFFF,
  SF_FORMAT_TYPEMASK = 0x0FFF0000,
};

enum { SFM_READ = 0x10, SFM_WRITE = 0x20 };
enum { SF_FALSE = 0, SF_TRUE = 1 };
enum { SFC_SET_CLIPPING = 0x10C0 };

SNDFILE* sf_open(const char* path, int mode, SF_INFO* info);
// Takes over descriptor; closes it on sf_close when closeDescriptor is SF_TRUE.
SNDFILE* sf_open_fd(int descriptor, int mode, SF_INFO* info, int closeDescriptor);
int sf_close(SNDFILE* file);
sf_count_t sf_readf_float(SNDFILE* file, float* frames, sf_count_t count);
sf_count_t sf_writef_float(SNDFILE* file, const float* frames, sf_count_t count);
// 1 when format (container and sample format) can be written, else 0.
int sf_format_check(const SF_INFO* info);
// Only SFC_SET_CLIPPING; integer output is always clipped here.
int sf_command(SNDFILE* file, int command, void* data, int size);
const char* sf_strerror(SNDFILE* file);
