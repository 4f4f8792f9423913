// zul5-render-compare: the Linux half of the renderer comparison.
//
//   zul5-render-compare inputs DIR      writes the generated inputs: mono.wav, stereo.wav,
//                                       key-mono.wav, key-stereo.wav (side-chains) and keys.mid
//   zul5-render-compare compare A B TOL compares two renders sample by sample; fails when their
//                                       lengths or channel counts differ or when any sample
//                                       differs by more than TOL, and prints the largest
//                                       difference and how many samples differ at all.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/ToolTestSupport.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kFrames = kSampleRate;  // one second

void WriteInputs(const std::string& folder) {
  using tooltest::MakeBursts;
  tooltest::WriteSound(folder + "/mono.wav", MakeBursts(1, kFrames, kSampleRate, 1), kSampleRate);
  tooltest::WriteSound(folder + "/stereo.wav", MakeBursts(2, kFrames, kSampleRate, 2), kSampleRate);
  // Side-chains whose bursts fall elsewhere than the main input's.
  tooltest::TChannels keyMono = MakeBursts(1, kFrames, kSampleRate, 3);
  tooltest::TChannels keyStereo = MakeBursts(2, kFrames, kSampleRate, 4);
  for (auto* key : {&keyMono, &keyStereo})
    for (auto& channel : *key) channel.insert(channel.begin(), kSampleRate / 8, 0.0f), channel.resize(kFrames);
  tooltest::WriteSound(folder + "/key-mono.wav", keyMono, kSampleRate);
  tooltest::WriteSound(folder + "/key-stereo.wav", keyStereo, kSampleRate);
  // The factory key notes 60 and 62 on and off across the second (120 bpm, 480 ticks a quarter), and a
  // controller on the way.
  tooltest::TMidiTrack track;
  track.Event(0, {0x90, 60, 100}).Event(240, {0x80, 60, 0}).Event(120, {0x90, 62, 90});
  track.Event(60, {0xB0, 7, 100}).Event(180, {0x80, 62, 0}).Event(120, {0x90, 60, 127}).Event(240, {0x80, 60, 0});
  tooltest::WriteBytes(folder + "/keys.mid", tooltest::MidiFileBytes(0, 480, {track}));
}

int Compare(const std::string& first, const std::string& second, double tolerance) {
  const tooltest::TSound a = tooltest::ReadSound(first);
  const tooltest::TSound b = tooltest::ReadSound(second);
  if (a.Channels.size() != b.Channels.size() || a.Channels.empty() || a.Channels[0].size() != b.Channels[0].size()) {
    std::printf("%s: length or channels differ from %s\n", second.c_str(), first.c_str());
    return 1;
  }
  double largest = 0.0;
  long differing = 0;
  for (std::size_t c = 0; c < a.Channels.size(); ++c) {
    for (std::size_t i = 0; i < a.Channels[c].size(); ++i) {
      const double difference = std::fabs(static_cast<double>(a.Channels[c][i]) - static_cast<double>(b.Channels[c][i]));
      differing += difference != 0.0 ? 1 : 0;
      if (!(difference <= largest)) largest = difference;  // a NaN counts as the largest
    }
  }
  const bool within = largest <= tolerance;
  std::printf("%s: %ld samples differ, largest difference %.3g%s\n", second.c_str(), differing, largest,
              within ? "" : " (beyond the tolerance)");
  return within ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "inputs" && argc == 3) {
      WriteInputs(argv[2]);
      return 0;
    }
    if (mode == "compare" && argc == 5) return Compare(argv[2], argv[3], std::atof(argv[4]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zul5-render-compare: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: zul5-render-compare inputs DIR | compare A B TOLERANCE\n");
  return 2;
}
