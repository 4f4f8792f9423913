#include "tools/render/AudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>

#include "tools/render/RenderError.h"

namespace zul5::render {

namespace {

struct TFormatName {
  int Code;
  const char* Name;
};

// Sample formats as --format names them.
constexpr std::array<TFormatName, 5> kSampleFormatOptions{{{SF_FORMAT_PCM_16, "pcm16"},
                                                           {SF_FORMAT_PCM_24, "pcm24"},
                                                           {SF_FORMAT_PCM_32, "pcm32"},
                                                           {SF_FORMAT_FLOAT, "float"},
                                                           {SF_FORMAT_DOUBLE, "double"}}};

// Extensions libsndfile does not name itself, or names otherwise, and the major format and
// (for Ogg) the codec they stand for.
struct TExtensionAlias {
  const char* Extension;
  int Major;
  int Subtype;  // 0: chosen as for any other extension
};
constexpr std::array<TExtensionAlias, 7> kExtensionAliases{{{"aif", SF_FORMAT_AIFF, 0},
                                                            {"aifc", SF_FORMAT_AIFF, 0},
                                                            {"mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
                                                            {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
                                                            {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
                                                            {"opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
                                                            {"wav", SF_FORMAT_WAV, 0}}};

// Subtypes tried, in this order, when the input's cannot be written to the chosen container.
constexpr std::array<int, 9> kFallbackSubtypes{SF_FORMAT_PCM_24, SF_FORMAT_PCM_16, SF_FORMAT_FLOAT, SF_FORMAT_VORBIS,
                                               SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8, SF_FORMAT_ULAW,
                                               SF_FORMAT_GSM610};

std::vector<SF_FORMAT_INFO> FormatList(int countCommand, int infoCommand) {
  int count = 0;
  sf_command(nullptr, countCommand, &count, sizeof count);
  std::vector<SF_FORMAT_INFO> list;
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    if (sf_command(nullptr, infoCommand, &info, sizeof info) == 0) list.push_back(info);
  }
  return list;
}

std::string FormatName(int code, int mask) {
  SF_FORMAT_INFO info{};
  info.format = code & mask;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr) return info.name;
  return "unknown";
}

// A sink for the trial opening of a writer: counts bytes, keeps none.
struct TDiscardSink {
  sf_count_t Length = 0;
  sf_count_t Position = 0;
};
sf_count_t SinkLength(void* user) { return static_cast<TDiscardSink*>(user)->Length; }
sf_count_t SinkSeek(sf_count_t offset, int whence, void* user) {
  auto* sink = static_cast<TDiscardSink*>(user);
  sink->Position = whence == SEEK_SET ? offset : (whence == SEEK_CUR ? sink->Position + offset : sink->Length + offset);
  return sink->Position;
}
sf_count_t SinkRead(void*, sf_count_t, void*) { return 0; }
sf_count_t SinkWrite(const void*, sf_count_t count, void* user) {
  auto* sink = static_cast<TDiscardSink*>(user);
  sink->Position += count;
  sink->Length = std::max(sink->Length, sink->Position);
  return count;
}
sf_count_t SinkTell(void* user) { return static_cast<TDiscardSink*>(user)->Position; }

// Opens a writer for format at rate and channels into nothing: libsndfile's own answer to
// whether the combination can be written, with its reason when not. Sound Designer II is
// refused here: libsndfile writes part of it to a resource-fork file beside the named one, which
// the write-then-rename of the output would leave behind.
std::string WriteRefusal(int format, int sampleRate, int channels) {
  if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_SD2) return "zul5-render does not write Sound Designer II files";
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = format;
  if (sf_format_check(&info) == 0) return "libsndfile cannot write that combination";
  SF_VIRTUAL_IO io{SinkLength, SinkSeek, SinkRead, SinkWrite, SinkTell};
  TDiscardSink sink;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
  if (file == nullptr) return sf_strerror(nullptr);
  sf_close(file);
  return "";
}

// The subtype for major: the one asked for, else the input's, else the first fallback that can
// be written. 0 when none can.
int ChooseSubtype(int major, int preferred, int inputSubtype, int sampleRate, int channels) {
  if (preferred != 0) return WriteRefusal(major | preferred, sampleRate, channels).empty() ? preferred : 0;
  if (WriteRefusal(major | inputSubtype, sampleRate, channels).empty()) return inputSubtype;
  for (const int subtype : kFallbackSubtypes) {
    if (WriteRefusal(major | subtype, sampleRate, channels).empty()) return subtype;
  }
  return 0;
}

// Temporary outputs that exist right now, for removal when the user interrupts a render.
constexpr int kMaxPending = 256;
struct TPendingSlot {
  std::atomic<bool> Used{false};
  char Path[4096]{};
};
std::array<TPendingSlot, kMaxPending> gPending;

std::string LowerExtension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// libsndfile reads a file whose audio chunk is cut short up to its end and notes the length the
// header gives in its log, "data : 1411200 (should be 1371200)" (SSND for AIFF). The frames the
// header promises scale with that length.
std::int64_t PromisedFrames(SNDFILE* file, std::int64_t frames) {
  std::vector<char> log(16384, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()) - 1);
  std::istringstream lines(log.data());
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("data", 0) != 0 && line.rfind("SSND", 0) != 0) continue;
    long long declared = 0, actual = 0;
    if (std::sscanf(line.c_str(), "%*s : %lld (should be %lld)", &declared, &actual) == 2 && actual > 0 && declared > actual) {
      return std::llround(static_cast<double>(frames) * static_cast<double>(declared) / static_cast<double>(actual));
    }
  }
  return frames;
}

}  // namespace

namespace {

// Creates a new, empty file PREFIX + six random characters in Folder and answers its path. The
// path is registered for removal on an interrupt before the file exists, so an interrupt at any
// moment leaves nothing behind.
std::string CreateHiddenTemporary(const std::filesystem::path& Folder, const std::string& Prefix,
                                  const std::string& Output) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = Prefix;
    for (int i = 0; i < 6; ++i) name += kLetters[letter(random)];
    const std::string candidate = (Folder / name).string();
    RegisterPendingOutput(candidate);
    const int descriptor = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (descriptor >= 0) {
      close(descriptor);
      return candidate;
    }
    const int error = errno;
    UnregisterPendingOutput(candidate);
    if (error != EEXIST) {
      throw TRenderError("cannot write output " + Output + " in folder " + Folder.string() + ": " + std::strerror(error));
    }
  }
  throw TRenderError("cannot write output " + Output + " in folder " + Folder.string() + ": no free temporary name");
}

}  // namespace

std::string DescribeFormat(int format) {
  std::string major = FormatName(format, SF_FORMAT_TYPEMASK);
  // "WAV (Microsoft)" reads better as "WAV".
  if (const auto bracket = major.find(" ("); bracket != std::string::npos) major.erase(bracket);
  return major + ", " + FormatName(format, SF_FORMAT_SUBMASK);
}

std::string WritableExtensions(int sampleRate, int channels) {
  // The common formats first, then the others in libsndfile's order.
  static const std::vector<std::string> kCommon{"wav", "aiff", "flac", "ogg", "opus", "mp3"};
  std::vector<std::string> seen;
  const auto add = [&](const std::string& extension) {
    if (std::find(seen.begin(), seen.end(), extension) == seen.end()) seen.push_back(extension);
  };
  for (const auto& major : FormatList(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR)) {
    if (ChooseSubtype(major.format, 0, SF_FORMAT_PCM_16, sampleRate, channels) == 0) continue;
    if (major.format == SF_FORMAT_OGG) {
      // One container, two codecs: each extension only when its codec can be written.
      for (const auto& alias : kExtensionAliases) {
        if (alias.Major == SF_FORMAT_OGG && WriteRefusal(SF_FORMAT_OGG | alias.Subtype, sampleRate, channels).empty()) add(alias.Extension);
      }
      continue;
    }
    add(major.extension);
    for (const auto& alias : kExtensionAliases) {
      if (alias.Major == major.format) add(alias.Extension);
    }
  }
  const auto common = [](const std::string& extension) { return std::find(kCommon.begin(), kCommon.end(), extension) != kCommon.end(); };
  std::vector<std::string> ordered;
  for (const auto& extension : kCommon) {
    if (std::find(seen.begin(), seen.end(), extension) != seen.end()) ordered.push_back(extension);
  }
  std::copy_if(seen.begin(), seen.end(), std::back_inserter(ordered), [&](const std::string& e) { return !common(e); });
  std::string list;
  for (const auto& extension : ordered) list += (list.empty() ? "." : ", .") + extension;
  return list;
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
    throw TRenderError(role + " file " + path + " is not in a supported sound format (libsndfile: " + sf_strerror(nullptr) + ")");
  }
  if (info.channels <= 0 || info.samplerate <= 0) {
    sf_close(FFile);
    FFile = nullptr;
    throw TRenderError(role + " file " + path + " is damaged: it declares no channels or no sample rate");
  }
  FFormat = TAudioFormat{info.samplerate, info.channels, static_cast<std::int64_t>(info.frames),
                         PromisedFrames(FFile, static_cast<std::int64_t>(info.frames)), info.format};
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

int ChooseOutputFormat(const std::string& outputPath, const TAudioFormat& input, const std::string& sampleFormat) {
  const std::string extension = LowerExtension(outputPath);
  const std::string bare = extension.empty() ? "" : extension.substr(1);
  int major = 0;
  int codec = 0;
  for (const auto& alias : kExtensionAliases) {
    if (bare == alias.Extension) {
      major = alias.Major;
      codec = alias.Subtype;
    }
  }
  for (const auto& entry : FormatList(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR)) {
    if (major == 0 && !bare.empty() && bare == entry.extension) major = entry.format;
  }
  if (major == 0) {
    throw TRenderError("output " + outputPath + (bare.empty() ? ": no extension" : ": zul5-render cannot write " + extension + " files") +
                       "; the extension chooses the format, one of " + WritableExtensions(input.SampleRate, input.Channels));
  }
  int preferred = codec;
  if (!sampleFormat.empty()) {
    const auto match = std::find_if(kSampleFormatOptions.begin(), kSampleFormatOptions.end(),
                                    [&](const TFormatName& n) { return sampleFormat == n.Name; });
    if (match == kSampleFormatOptions.end()) {
      throw TRenderError("unknown --format " + sampleFormat + "; use pcm16, pcm24, pcm32, float or double (for example --format pcm24)");
    }
    preferred = match->Code;
  }
  // 8-bit samples are unsigned in WAV and signed elsewhere.
  int inputSubtype = input.Format & SF_FORMAT_SUBMASK;
  if (inputSubtype == SF_FORMAT_PCM_U8 && major != SF_FORMAT_WAV) inputSubtype = SF_FORMAT_PCM_S8;
  if (inputSubtype == SF_FORMAT_PCM_S8 && major == SF_FORMAT_WAV) inputSubtype = SF_FORMAT_PCM_U8;
  const int subtype = ChooseSubtype(major, preferred, inputSubtype, input.SampleRate, input.Channels);
  if (subtype == 0) {
    const int asked = preferred != 0 ? preferred : inputSubtype;
    throw TRenderError("output " + outputPath + ": " + DescribeFormat(major | asked) + " cannot be written at " +
                       std::to_string(input.SampleRate) + " Hz with " + std::to_string(input.Channels) + " channel(s) (" +
                       WriteRefusal(major | asked, input.SampleRate, input.Channels) + ")" +
                       (sampleFormat.empty() ? "" : "; choose another --format (pcm16, pcm24, ...)"));
  }
  return major | subtype;
}

TAudioWriter::TAudioWriter(const std::string& path, const TAudioFormat& format) : FChannels(format.Channels), FPath(path) {
  const std::filesystem::path destination(path);
  std::filesystem::path folder = destination.parent_path();
  if (folder.empty()) folder = ".";
  std::string prefix = ".";
  prefix += destination.filename().string();
  prefix += '.';
  FTempPath = CreateHiddenTemporary(folder, prefix, path);
  SF_INFO info{};
  info.samplerate = format.SampleRate;
  info.channels = format.Channels;
  info.format = format.Format;
  // Opened by name: some containers (SD2) are written only to a named file.
  FFile = sf_open(FTempPath.c_str(), SFM_WRITE, &info);
  if (FFile == nullptr) {
    const std::string reason = sf_strerror(nullptr);
    Discard();
    throw TRenderError("cannot write output " + path + " as " + DescribeFormat(format.Format) + ": " + reason);
  }
  // Samples beyond full scale are clipped, not wrapped round, when the output is integer.
  sf_command(FFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // The PEAK chunk of float files carries the time of writing: left out, so that equal renders
  // give equal bytes.
  sf_command(FFile, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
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
  if (closed != 0) throw TRenderError("writing output " + FPath + " failed while closing it: " + sf_error_number(closed));
  // std::filesystem::rename replaces an existing file on every platform (the C library's rename
  // does not on Windows).
  std::error_code error;
  std::filesystem::rename(FTempPath, FPath, error);
  if (error) throw TRenderError("cannot move the finished output to " + FPath + ": " + error.message());
  UnregisterPendingOutput(FTempPath);
  FTempPath.clear();
}

void TAudioWriter::Discard() {
  if (FFile != nullptr) {
    sf_close(FFile);
    FFile = nullptr;
  }
  if (!FTempPath.empty()) {
    std::remove(FTempPath.c_str());
    UnregisterPendingOutput(FTempPath);
    FTempPath.clear();
  }
}

void RegisterPendingOutput(const std::string& path) {
  if (path.empty() || path.size() >= sizeof(TPendingSlot::Path)) return;
  for (int i = 0; i < kMaxPending; ++i) {
    bool expected = false;
    if (gPending[i].Used.load() || !gPending[i].Used.compare_exchange_strong(expected, true)) continue;
    // The first character goes in last, so the signal handler never sees half a path.
    std::memcpy(gPending[i].Path + 1, path.c_str() + 1, path.size());
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gPending[i].Path[0] = path[0];
    return;
  }
}

void UnregisterPendingOutput(const std::string& path) {
  for (auto& slot : gPending) {
    if (slot.Used.load() && path == slot.Path) {
      slot.Path[0] = '\0';
      slot.Used.store(false);
    }
  }
}

void RemovePendingOutputs() {
  for (auto& slot : gPending) {
    if (slot.Used.load() && slot.Path[0] != '\0') unlink(slot.Path);
  }
}

}  // namespace zul5::render
