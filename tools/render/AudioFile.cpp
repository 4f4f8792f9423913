#include "tools/render/AudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/render/RenderError.h"

namespace zul5::render {

namespace {

struct TFormatName {
  int Code;
  const char* Name;
};

constexpr std::array<TFormatName, 6> kContainers{{{SF_FORMAT_WAV, "WAV"},
                                                  {SF_FORMAT_WAVEX, "WAV"},
                                                  {SF_FORMAT_RF64, "RF64"},
                                                  {SF_FORMAT_W64, "W64"},
                                                  {SF_FORMAT_AIFF, "AIFF"},
                                                  {SF_FORMAT_FLAC, "FLAC"}}};

constexpr std::array<TFormatName, 7> kSampleFormats{{{SF_FORMAT_PCM_U8, "8-bit"},
                                                     {SF_FORMAT_PCM_S8, "8-bit"},
                                                     {SF_FORMAT_PCM_16, "16-bit"},
                                                     {SF_FORMAT_PCM_24, "24-bit"},
                                                     {SF_FORMAT_PCM_32, "32-bit"},
                                                     {SF_FORMAT_FLOAT, "32-bit float"},
                                                     {SF_FORMAT_DOUBLE, "64-bit float"}}};

const char* ContainerName(int format) {
  for (const auto& entry : kContainers) {
    if (entry.Code == (format & SF_FORMAT_TYPEMASK)) return entry.Name;
  }
  return nullptr;
}

// Temporary outputs that exist right now, for removal when the user interrupts a render.
constexpr int kMaxPending = 256;
struct TPendingSlot {
  std::atomic<bool> Used{false};
  char Path[4096]{};
};
std::array<TPendingSlot, kMaxPending> gPending;

int RegisterPending(const std::string& path) {
  if (path.size() >= sizeof(TPendingSlot::Path)) return -1;
  for (int i = 0; i < kMaxPending; ++i) {
    bool expected = false;
    if (gPending[i].Used.load() || !gPending[i].Used.compare_exchange_strong(expected, true)) continue;
    // The first character goes in last, so the signal handler never sees half a path.
    std::memcpy(gPending[i].Path + 1, path.c_str() + 1, path.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gPending[i].Path[0] = path[0];
    return i;
  }
  return -1;
}

void UnregisterPending(const std::string& path) {
  for (auto& slot : gPending) {
    if (slot.Used.load() && path == slot.Path) {
      slot.Path[0] = '\0';
      slot.Used.store(false);
    }
  }
}

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

std::string DescribeFormat(int format) {
  const char* container = ContainerName(format);
  std::string text = container ? container : "unknown container";
  for (const auto& entry : kSampleFormats) {
    if (entry.Code == (format & SF_FORMAT_SUBMASK)) return text + " " + entry.Name;
  }
  return text + " (compressed or unusual samples)";
}

TAudioReader::TAudioReader(const std::string& path, const std::string& role) : FPath(path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) throw TRenderError(role + " file " + path + " does not exist");
  if (std::filesystem::is_directory(path, error)) throw TRenderError(role + " " + path + " is a folder, not a sound file");
  if (access(path.c_str(), R_OK) != 0) {
    throw TRenderError("cannot read " + role + " file " + path + ": " + std::strerror(errno));
  }
  SF_INFO info{};
  FFile = sf_open(path.c_str(), SFM_READ, &info);
  if (FFile == nullptr) {
    throw TRenderError(role + " file " + path + " is not in a supported sound format (WAV, AIFF or FLAC): " +
                       sf_strerror(nullptr));
  }
  if (ContainerName(info.format) == nullptr) {
    sf_close(FFile);
    FFile = nullptr;
    throw TRenderError(role + " file " + path + " is in a format zul5-render does not take; use WAV, AIFF or FLAC");
  }
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(FFile);
    FFile = nullptr;
    throw TRenderError(role + " file " + path + " is damaged: it declares no channels or no sample rate");
  }
  FFormat = TAudioFormat{info.samplerate, info.channels, static_cast<std::int64_t>(info.frames), info.format};
}

TAudioReader::~TAudioReader() {
  if (FFile != nullptr) sf_close(FFile);
}

int TAudioReader::Read(float* const* channels, int frames) {
  const int count = FFormat.Channels;
  FInterleaved.resize(static_cast<std::size_t>(frames) * count);
  const sf_count_t got = FFile ? sf_readf_float(FFile, FInterleaved.data(), frames) : 0;
  const int read = static_cast<int>(std::max<sf_count_t>(got, 0));
  const float* source = FInterleaved.data();
  for (int i = 0; i < read; ++i) {
    for (int c = 0; c < count; ++c) channels[c][i] = *source++;
  }
  for (int c = 0; c < count; ++c) std::fill(channels[c] + read, channels[c] + frames, 0.0f);
  return read;
}

int ChooseOutputFormat(const std::string& outputPath, int inputFormat, const std::string& sampleFormat) {
  const std::string extension = LowerExtension(outputPath);
  int container = inputFormat & SF_FORMAT_TYPEMASK;
  if (extension == ".wav") {
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) container = SF_FORMAT_WAV;
  } else if (extension == ".aif" || extension == ".aiff" || extension == ".aifc") {
    container = SF_FORMAT_AIFF;
  } else if (extension == ".flac") {
    container = SF_FORMAT_FLAC;
  }
  int subtype = inputFormat & SF_FORMAT_SUBMASK;
  if (!sampleFormat.empty()) {
    static constexpr std::array<TFormatName, 5> kNames{{{SF_FORMAT_PCM_16, "pcm16"},
                                                        {SF_FORMAT_PCM_24, "pcm24"},
                                                        {SF_FORMAT_PCM_32, "pcm32"},
                                                        {SF_FORMAT_FLOAT, "float"},
                                                        {SF_FORMAT_DOUBLE, "double"}}};
    const auto match = std::find_if(kNames.begin(), kNames.end(), [&](const TFormatName& n) { return sampleFormat == n.Name; });
    if (match == kNames.end()) {
      throw TRenderError("unknown --format " + sampleFormat + "; use pcm16, pcm24, pcm32, float or double");
    }
    subtype = match->Code;
  }
  // 8-bit samples are unsigned in WAV and signed elsewhere.
  if (subtype == SF_FORMAT_PCM_U8 && container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) subtype = SF_FORMAT_PCM_S8;
  if (subtype == SF_FORMAT_PCM_S8 && (container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX)) subtype = SF_FORMAT_PCM_U8;
  const int format = container | subtype;
  SF_INFO probe{};
  probe.samplerate = 44100;
  probe.channels = 1;
  probe.format = format;
  if (sf_format_check(&probe) == 0) {
    throw TRenderError("output " + outputPath + ": " + DescribeFormat(format) +
                       " cannot be written; choose another sample format with --format (pcm16, pcm24, ...)");
  }
  return format;
}

TAudioWriter::TAudioWriter(const std::string& path, const TAudioFormat& format) : FChannels(format.Channels), FPath(path) {
  const std::filesystem::path destination(path);
  std::filesystem::path folder = destination.parent_path();
  if (folder.empty()) folder = ".";
  std::string hiddenName = ".";
  hiddenName += destination.filename().string();
  hiddenName += ".XXXXXX";
  std::string pattern = (folder / hiddenName).string();
  const int descriptor = mkstemp(pattern.data());
  if (descriptor < 0) {
    throw TRenderError("cannot write output in " + folder.string() + ": " + std::strerror(errno));
  }
  FTempPath = pattern;
  RegisterPending(FTempPath);
#ifndef _WIN32
  fchmod(descriptor, 0644);
#endif
  SF_INFO info{};
  info.samplerate = format.SampleRate;
  info.channels = format.Channels;
  info.format = format.Format;
  FFile = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
  if (FFile == nullptr) {
    const std::string reason = sf_strerror(nullptr);
    close(descriptor);
    Discard();
    throw TRenderError("cannot write output " + path + " as " + DescribeFormat(format.Format) + ": " + reason);
  }
  // Samples beyond full scale are clipped, not wrapped round, when the output is integer.
  sf_command(FFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

TAudioWriter::~TAudioWriter() { Discard(); }

void TAudioWriter::Write(const float* const* channels, int frames) {
  FInterleaved.resize(static_cast<std::size_t>(frames) * FChannels);
  float* target = FInterleaved.data();
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < FChannels; ++c) *target++ = channels[c][i];
  }
  if (sf_writef_float(FFile, FInterleaved.data(), frames) != frames) {
    throw TRenderError("writing output " + FPath + " failed: " + sf_strerror(FFile));
  }
}

void TAudioWriter::Commit() {
  const int closed = sf_close(FFile);
  FFile = nullptr;
  if (closed != 0) throw TRenderError("writing output " + FPath + " failed while closing it");
  if (std::rename(FTempPath.c_str(), FPath.c_str()) != 0) {
    throw TRenderError("cannot move the finished output to " + FPath + ": " + std::strerror(errno));
  }
  UnregisterPending(FTempPath);
  FTempPath.clear();
}

void TAudioWriter::Discard() {
  if (FFile != nullptr) {
    sf_close(FFile);
    FFile = nullptr;
  }
  if (!FTempPath.empty()) {
    std::remove(FTempPath.c_str());
    UnregisterPending(FTempPath);
    FTempPath.clear();
  }
}

void RemovePendingOutputs() {
  for (auto& slot : gPending) {
    if (slot.Used.load() && slot.Path[0] != '\0') unlink(slot.Path);
  }
}

}  // namespace zul5::render
