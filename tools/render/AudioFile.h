// Sound files through libsndfile: a reader that hands out channel-separated blocks, and a writer
// that renders into a temporary file beside its destination and renames it only on success.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zul5::render {

struct TAudioFormat {
  int SampleRate = 0;
  int Channels = 0;
  std::int64_t Frames = 0;          // the frames the file holds
  std::int64_t PromisedFrames = 0;  // the frames its header promises (more when it is cut short)
  int Format = 0;  // libsndfile SF_FORMAT_* container | subtype
};

// Names the libsndfile format for messages and summaries, e.g. "WAV, Signed 16 bit PCM".
std::string DescribeFormat(int format);

// The extensions of the formats libsndfile on this machine writes at this rate and channel
// count, e.g. ".wav, .aiff, .flac, .ogg, .opus, .mp3".
std::string WritableExtensions(int sampleRate, int channels);

class TAudioReader {
 public:
  // Throws TRenderError naming role ("input", "side-chain") when the file is missing,
  // unreadable or in a format libsndfile does not know.
  TAudioReader(const std::string& path, const std::string& role);
  ~TAudioReader();
  TAudioReader(const TAudioReader&) = delete;
  TAudioReader& operator=(const TAudioReader&) = delete;

  const TAudioFormat& Format() const { return FFormat; }
  const std::string& Path() const { return FPath; }

  // Reads up to frames frames into channels[c][0..]; fills the rest with silence once the file
  // has ended. Answers the number of frames that came from the file.
  int Read(float* const* channels, int frames);

 private:
  SNDFILE* FFile = nullptr;
  TAudioFormat FFormat;
  std::string FPath;
  std::vector<float> FInterleaved;
};

class TAudioWriter {
 public:
  // Opens a temporary file in the folder of path. Throws TRenderError when the format cannot be
  // written or the folder is not writable.
  TAudioWriter(const std::string& path, const TAudioFormat& format);
  // Without Commit the temporary file is removed.
  ~TAudioWriter();
  TAudioWriter(const TAudioWriter&) = delete;
  TAudioWriter& operator=(const TAudioWriter&) = delete;

  void Write(const float* const* channels, int frames);
  // Closes the file and moves it to its destination.
  void Commit();

 private:
  void Discard();

  SNDFILE* FFile = nullptr;
  int FChannels = 0;
  std::string FPath;
  std::string FTempPath;
  std::vector<float> FInterleaved;
};

// The output format: the container follows the output's extension (any libsndfile writes, and
// .aif, .ogg, .opus); the sample format is the input's unless sampleFormat ("pcm16", "pcm24",
// "pcm32", "float", "double") says otherwise, or the container cannot hold it (then 24-bit,
// 16-bit, float or the container's codec). Throws TRenderError for an extension that names no
// writable format (listing those that do), an unknown sample format, or a combination libsndfile
// refuses (with its reason).
int ChooseOutputFormat(const std::string& outputPath, const TAudioFormat& input, const std::string& sampleFormat);

// Temporary output files (audio and plots) that an interrupted render must remove.
void RegisterPendingOutput(const std::string& path);
void UnregisterPendingOutput(const std::string& path);

// Removes every temporary output file still open; safe to call from a signal handler.
void RemovePendingOutputs();

}  // namespace zul5::render
