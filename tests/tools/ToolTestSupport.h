// Helpers for the renderer's tests: a scratch folder, real sound and MIDI files written at test
// time, and running the built zul5-render executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tooltest {

namespace fs = std::filesystem;

using TChannels = std::vector<std::vector<float>>;  // planar samples, one vector per channel

struct TRunResult {
  int ExitCode = -1;  // 128 + signal number when the program was killed
  std::string Out;
  std::string Err;
};

// Runs zul5-render with arguments, waits, and collects its output.
TRunResult RunRender(const std::vector<std::string>& arguments);
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  std::string operator/(const std::string& name) const { return (FPath / name).string(); }
  const fs::path& Path() const { return FPath; }
  // Names of the files in the folder (hidden ones too), sorted.
  std::vector<std::string> Files() const;

 private:
  fs::path FPath;
};

// Writes a sound file; format is a libsndfile format code (default: WAV, 32-bit float).
void WriteSound(const std::string& path, const TChannels& channels, int sampleRate, int format = 0);

struct TSound {
  int SampleRate = 0;
  TChannels Channels;
};
TSound ReadSound(const std::string& path);

// Noise bursts with silence and a quiet floor between them: material on which a gate works.
TChannels MakeBursts(int channels, int frames, int sampleRate, unsigned seed);

// A Standard MIDI File built event by event.
class TMidiTrack {
 public:
  // delta in ticks, then the raw bytes of the event (running status allowed).
  TMidiTrack& Event(std::uint32_t delta, std::vector<std::uint8_t> bytes);
  TMidiTrack& Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter);
  std::vector<std::uint8_t> Chunk(bool endOfTrack = true) const;

 private:
  std::vector<std::uint8_t> FEvents;
};

std::vector<std::uint8_t> MidiFileBytes(int format, std::uint16_t division, const std::vector<TMidiTrack>& tracks);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The display text the --list output gives for the parameter name, or "" when not listed.
std::string ListedDisplay(const std::string& listing, const std::string& name);

// Number of lines in text.
int LineCount(const std::string& text);

}  // namespace tooltest
