// zul5-make-example: writes a short, realistic test recording for the gate, made entirely here:
// drum hits, then speech-like phrases, all over a floor of hiss. Every eight seconds the pattern
// repeats; the same arguments always give the same file.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
// Length of one drum-and-speech pattern; Compose and WriteKeyNotes both step by it, which keeps
// the audio and the key notes in step.
constexpr double kCycleSeconds = 8.0;

struct TExampleOptions {
  std::string Output;
  std::string MidiOutput;  // optional key-note file
  double Seconds = 8.0;
  int SampleRate = 44100;
  int Channels = 2;
  // A libsndfile subtype; main ORs it with SF_FORMAT_WAV.
  int Format = SF_FORMAT_PCM_16;
};

// A two-pole band-pass (constant 0 dB peak gain), the building block of drums and formants.
class TBandPass {
 public:
  // The coefficients are divided by a0 = 1 + alpha, so the recursion needs no division; the
  // numerator is b0 * (1 - z^-2), which is zero at DC and at the Nyquist frequency, and a larger q
  // gives a smaller alpha and a narrower band.
  TBandPass(double frequency, double q, double sampleRate) {
    const double w = 2 * kPi * frequency / sampleRate;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    FB0 = alpha / a0;
    FA1 = -2 * std::cos(w) / a0;
    FA2 = (1 - alpha) / a0;
  }
  double Process(double x) {
    const double y = FB0 * x - FB0 * FX2 - FA1 * FY1 - FA2 * FY2;
    FX2 = FX1;
    FX1 = x;
    FY2 = FY1;
    FY1 = y;
    return y;
  }

 private:
  double FB0 = 0, FA1 = 0, FA2 = 0;
  double FX1 = 0, FX2 = 0, FY1 = 0, FY2 = 0;
};

class TExample {
 public:
  // FFrames is Seconds * SampleRate truncated; the vectors are sized from it, which works because
  // FFrames is declared before FLeft and FRight.
  TExample(const TExampleOptions& options)
      : FRate(options.SampleRate), FFrames(static_cast<std::size_t>(options.Seconds * options.SampleRate)),
        FLeft(FFrames, 0.0), FRight(FFrames, 0.0) {}

  void Compose() {
    // Cycles start at 0, 8, 16 s and so on; a cycle that starts before the end is added whole, and
    // Mix drops whatever falls past the last frame. With the default 8 s only cycle 0 runs.
    for (double cycle = 0; cycle * kCycleSeconds < Seconds(); ++cycle) {
      const double start = cycle * kCycleSeconds;
      AddDrums(start);
      AddSpeech(start + 4.2);
    }
    // Hiss is added last, so its noise draws come after those of every hit.
    AddHiss();
  }

  const std::vector<double>& Left() const { return FLeft; }
  const std::vector<double>& Right() const { return FRight; }

 private:
  // The length actually rendered, taken from the truncated frame count rather than from the
  // option.
  double Seconds() const { return static_cast<double>(FFrames) / FRate; }
  // Negative times clamp to frame 0; times past the end give frames that Mix ignores.
  std::size_t FrameAt(double seconds) const { return static_cast<std::size_t>(std::max(0.0, seconds) * FRate); }

  // Frames past the buffer are dropped. The pan is constant-power: pan -1..1 maps to an angle
  // 0..pi/2, so pan 0 gives both sides cos(pi/4), about 0.707, and left^2 + right^2 stays 1.
  void Mix(std::size_t frame, double sample, double pan) {
    if (frame >= FFrames) return;
    FLeft[frame] += sample * std::cos((pan + 1) * kPi / 4);
    FRight[frame] += sample * std::sin((pan + 1) * kPi / 4);
  }

  // Two bars at 120 BPM: kick on 1 and 3, snare on 2 and 4, closed hats on eighths, a tom fill.
  void AddDrums(double start) {
    // Beats 0..6 lie 0.5 s apart. Kicks fall at 0, 1, 2 and 3 s and snares at 0.5, 1.5 and 2.5 s.
    // A hat sounds on each beat and another 0.25 s later. There is no beat 7; the toms at 3.25 and
    // 3.375 s follow instead.
    for (int beat = 0; beat < 7; ++beat) {
      const double at = start + beat * 0.5;
      if (beat % 2 == 0) Kick(at, 0.55);
      if (beat % 2 == 1) Snare(at, 0.35);
      Hat(at, 0.06);
      Hat(at + 0.25, 0.04);
    }
    Tom(start + 3.25, 0.30, 140);
    Tom(start + 3.375, 0.30, 110);
  }

  void Kick(double at, double level) {
    const std::size_t first = FrameAt(at);
    const auto length = static_cast<std::size_t>(0.35 * FRate);
    double phase = 0;
    for (std::size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / FRate;
      // The pitch falls from 130 Hz (45 + 85) towards 45 Hz with a 30 ms time constant;
      // accumulating phase keeps the sweep free of jumps.
      const double frequency = 45 + 85 * std::exp(-t / 0.03);
      phase += 2 * kPi * frequency / FRate;
      // The click ramps from 0.4 down to 0 over the first 40 frames, a fixed count of frames, so
      // it is shorter at higher sample rates.
      const double click = i < 40 ? (1.0 - static_cast<double>(i) / 40.0) * 0.4 : 0.0;
      Mix(first + i, level * (std::sin(phase) * std::exp(-t / 0.09) + click), 0.0);
    }
  }

  void Snare(double at, double level) {
    // A new filter for each hit, so every snare starts from zeroed filter state.
    TBandPass body(1800, 0.9, FRate);
    const std::size_t first = FrameAt(at);
    const auto length = static_cast<std::size_t>(0.25 * FRate);
    for (std::size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / FRate;
      // Band-passed noise around 1800 Hz fading with a 60 ms time constant, plus a 190 Hz tone
      // fading in 30 ms, panned slightly right.
      const double noise = body.Process(Noise()) * 2.5 * std::exp(-t / 0.06);
      const double tone = std::sin(2 * kPi * 190 * t) * 0.6 * std::exp(-t / 0.03);
      Mix(first + i, level * (noise + tone), 0.15);
    }
  }

  void Hat(double at, double level) {
    TBandPass air(8000, 1.2, FRate);
    const std::size_t first = FrameAt(at);
    const auto length = static_cast<std::size_t>(0.06 * FRate);
    for (std::size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / FRate;
      // Noise around 8000 Hz with a 12 ms decay over 60 ms, panned left.
      Mix(first + i, level * air.Process(Noise()) * 3 * std::exp(-t / 0.012), -0.4);
    }
  }

  void Tom(double at, double level, double frequency) {
    const std::size_t first = FrameAt(at);
    const auto length = static_cast<std::size_t>(0.3 * FRate);
    for (std::size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / FRate;
      // The pitch factor starts at 1.3 and settles to 1 with a 20 ms time constant; it multiplies
      // t directly instead of accumulating phase.
      Mix(first + i, level * std::sin(2 * kPi * frequency * (1 + 0.3 * std::exp(-t / 0.02)) * t) * std::exp(-t / 0.08), 0.3);
    }
  }

  // Phrases of words of voiced syllables: a pulse train with a gliding pitch through three
  // formant filters, with short unvoiced hisses between some syllables.
  void AddSpeech(double start) {
    struct TVowel {
      double F1, F2, F3;
    };
    static constexpr TVowel kVowels[] = {{730, 1090, 2440}, {530, 1840, 2480}, {270, 2290, 3010}, {570, 840, 2410}, {300, 870, 2240}};
    static constexpr int kWordsPerPhrase[] = {3, 2, 4};
    double at = start;
    int syllable = 0;
    for (const int words : kWordsPerPhrase) {
      for (int word = 0; word < words; ++word) {
        // Each word gets 1 to 3 syllables from the running syllable count; vowels step by three
        // through the five entries, and durations are 0.12, 0.17 or 0.22 s. First word: syllable 0
        // gives 1 syllable of vowel 1 (530, 1840, 2480 Hz), 0.12 s long, with no fricative.
        const int syllables = 1 + (syllable * 7 + word) % 3;
        for (int s = 0; s < syllables; ++s, ++syllable) {
          const TVowel& vowel = kVowels[(syllable * 3 + 1) % 5];
          const double duration = 0.12 + 0.05 * ((syllable * 5) % 3);
          // Every syllable whose count is 2 mod 4 is preceded by a 70 ms hiss, and the syllable
          // starts after it.
          if (syllable % 4 == 2) at += Fricative(at, 0.07, 0.05);
          // Pitch wanders between 95 and 145 Hz with the syllable count.
          Syllable(at, duration, vowel.F1, vowel.F2, vowel.F3, 120 + 25 * std::sin(syllable * 1.7));
          // Gaps are 20 ms after a syllable, a further 70 ms after a word and 350 ms after a
          // phrase.
          at += duration + 0.02;
        }
        at += 0.07;
      }
      at += 0.35;
      // Checked only after a phrase ends, so a phrase once begun is finished; no new phrase starts
      // past start + 3.6 s.
      if (at > start + 3.6) break;
    }
  }

  void Syllable(double at, double duration, double f1, double f2, double f3, double pitch) {
    TBandPass formant1(f1, 6, FRate), formant2(f2, 8, FRate), formant3(f3, 10, FRate);
    const std::size_t first = FrameAt(at);
    const auto length = static_cast<std::size_t>(duration * FRate);
    double phase = 0;
    for (std::size_t i = 0; i < length; ++i) {
      // t runs from 0 to 1 over the syllable and is not in seconds.
      const double t = static_cast<double>(i) / static_cast<double>(length);
      // phase counts periods; the pitch glides from 1.1x to 0.9x over the syllable, for example
      // from 132 Hz down to 108 Hz for pitch 120.
      phase += (pitch * (1.1 - 0.2 * t)) / FRate;
      // A pulse fills the first 8% of each period, about 27 frames at 132 Hz and 44100 Hz.
      const double pulse = phase - std::floor(phase) < 0.08 ? 1.0 : 0.0;
      const double voiced = formant1.Process(pulse) * 1.0 + formant2.Process(pulse) * 0.5 + formant3.Process(pulse) * 0.25;
      // sin^2 rises from 0 and returns to 0 at the end, so the syllable starts and stops without a
      // click.
      const double envelope = std::sin(kPi * t) * std::sin(kPi * t);
      Mix(first + i, 0.9 * voiced * envelope, -0.05);
    }
  }

  double Fricative(double at, double duration, double level) {
    TBandPass sibilance(5500, 2, FRate);
    const std::size_t first = FrameAt(at);
    const auto length = static_cast<std::size_t>(duration * FRate);
    for (std::size_t i = 0; i < length; ++i) {
      const double t = static_cast<double>(i) / static_cast<double>(length);
      Mix(first + i, level * sibilance.Process(Noise()) * 4 * std::sin(kPi * t), 0.0);
    }
    // Returned so AddSpeech can move its time past the hiss.
    return duration;
  }

  // Tape-like hiss at about -60 dBFS, different on each side.
  void AddHiss() {
    double left = 0, right = 0;
    for (std::size_t i = 0; i < FFrames; ++i) {
      // A one-pole low-pass of uniform noise; the two sides draw separate values, so they differ.
      left = 0.7 * left + 0.3 * Noise();
      right = 0.7 * right + 0.3 * Noise();
      FLeft[i] += 0.0035 * left;
      FRight[i] += 0.0035 * right;
    }
  }

  // All noise comes from one generator with a fixed seed, so the file depends on the order of
  // draws: adding or moving a noisy sound changes the noise of every sound drawn after it.
  double Noise() { return FUniform(FRandom); }

  int FRate;
  std::size_t FFrames;
  std::vector<double> FLeft, FRight;
  std::mt19937 FRandom{20261213u};
  std::uniform_real_distribution<double> FUniform{-1.0, 1.0};
};

// A format-0 MIDI file at 120 BPM, 480 ticks per quarter note (one beat = 0.5 s): note 62 for
// 0.2 s on each drum beat and note 60 over the speech, every eight-second cycle.
bool WriteKeyNotes(const std::string& path, double seconds) {
  struct TNote {
    std::uint32_t Tick;
    std::uint8_t Status, Key, Velocity;
  };
  // 480 ticks per beat times two beats per second at 120 BPM.
  constexpr std::uint32_t kTicksPerSecond = 960;
  std::vector<TNote> notes;
  for (double cycle = 0; cycle * kCycleSeconds < seconds; ++cycle) {
    const auto start = static_cast<std::uint32_t>(cycle * kCycleSeconds * kTicksPerSecond);
    for (std::uint32_t beat = 0; beat < 7; ++beat) {
      // Beat b starts at b * 480 ticks (0.5 s each); the note off 192 ticks later comes 0.2 s
      // after the note on.
      notes.push_back({start + beat * 480, 0x90, 62, 110});
      notes.push_back({start + beat * 480 + 192, 0x80, 62, 0});
    }
    // 4.2 s and 7.4 s are ticks 4032 and 7104 of the cycle.
    notes.push_back({start + static_cast<std::uint32_t>(4.2 * kTicksPerSecond), 0x90, 60, 127});
    notes.push_back({start + static_cast<std::uint32_t>(7.4 * kTicksPerSecond), 0x80, 60, 0});
  }
  // Stable, so events at equal ticks keep their insertion order.
  std::stable_sort(notes.begin(), notes.end(), [](const TNote& a, const TNote& b) { return a.Tick < b.Tick; });
  std::vector<std::uint8_t> track;
  std::uint32_t last = 0;
  for (const TNote& note : notes) {
    // Deltas count from the previous event; the list is sorted, so the subtraction never wraps.
    std::uint32_t delta = note.Tick - last;
    last = note.Tick;
    std::uint8_t bytes[5];
    int count = 0;
    // MIDI variable-length quantity: 7 bits per byte, most significant first, with 0x80 set on
    // every byte but the last; 480 becomes 0x83 0x60. Five bytes hold any 32-bit delta.
    do {
      bytes[count++] = static_cast<std::uint8_t>(delta & 0x7F);
      delta >>= 7;
    } while (delta != 0);
    while (count > 0) {
      --count;
      track.push_back(static_cast<std::uint8_t>(bytes[count] | (count > 0 ? 0x80 : 0)));
    }
    track.insert(track.end(), {note.Status, note.Key, note.Velocity});
  }
  // Delta 0, then the end-of-track meta event.
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  // Header chunk of length 6: format 0, one track, 0x01E0 = 480 ticks per quarter note, followed
  // by the track chunk's tag.
  std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
  const auto length = static_cast<std::uint32_t>(track.size());
  // Track length as four big-endian bytes, as MIDI files store their header numbers.
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(length >> shift));
  file.insert(file.end(), track.begin(), track.end());
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose runs even when the write failed, and either failure answers false.
  return std::fclose(out) == 0 && written;
}

void Usage() {
  std::fputs("usage: zul5-make-example [--seconds S] [--rate HZ] [--channels 1|2] [--format pcm16|pcm24|float]\n"
             "                         [--midi KEYS.mid] OUTPUT.wav\n"
             "Writes drum hits and speech-like phrases over a hiss floor (default 8 s, 44100 Hz, stereo, 16-bit).\n"
             "--midi also writes key notes for the MIDI-keyed programs: note 62 on every drum beat, note 60\n"
             "held through the speech.\n",
             stderr);
}

// An option with no value after it fails the tests that need one, reaches the dash test and is
// rejected; a second output name is rejected the same way.
bool ParseOptions(int argc, char** argv, TExampleOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--seconds" && hasValue) {
      // atof and atoi give 0 for text that is not a number, and the range checks at the end then
      // reject it.
      options.Seconds = std::atof(argv[++i]);
    } else if (argument == "--rate" && hasValue) {
      options.SampleRate = std::atoi(argv[++i]);
    } else if (argument == "--channels" && hasValue) {
      options.Channels = std::atoi(argv[++i]);
    } else if (argument == "--midi" && hasValue) {
      options.MidiOutput = argv[++i];
    } else if (argument == "--format" && hasValue) {
      const std::string format = argv[++i];
      if (format == "pcm16") options.Format = SF_FORMAT_PCM_16;
      else if (format == "pcm24") options.Format = SF_FORMAT_PCM_24;
      else if (format == "float") options.Format = SF_FORMAT_FLOAT;
      else return false;
    } else if (argument.rfind("-", 0) == 0 || !options.Output.empty()) {
      return false;
    } else {
      options.Output = argument;
    }
  }
  return !options.Output.empty() && options.Seconds > 0 && options.Seconds <= 24 * 3600 && options.SampleRate >= 8000 &&
         options.SampleRate <= 384000 && (options.Channels == 1 || options.Channels == 2);
}

}  // namespace

int main(int argc, char** argv) {
  TExampleOptions options;
  // The exit status is 2 for bad arguments and 1 for failed output.
  if (!ParseOptions(argc, argv, options)) {
    Usage();
    return 2;
  }
  TExample example(options);
  example.Compose();

  SF_INFO info{};
  info.samplerate = options.SampleRate;
  info.channels = options.Channels;
  info.format = SF_FORMAT_WAV | options.Format;
  SNDFILE* file = sf_open(options.Output.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "zul5-make-example: cannot write %s: %s\n", options.Output.c_str(), sf_strerror(nullptr));
    return 1;
  }
  // Clips samples beyond +/-1 instead of letting them wrap when converted to PCM.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto& left = example.Left();
  const auto& right = example.Right();
  std::vector<double> frames;
  // Interleaved frames: one sample per frame for mono, left then right for stereo.
  frames.reserve(left.size() * options.Channels);
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (options.Channels == 1) {
      // Mono is the average of the two sides.
      frames.push_back(0.5 * (left[i] + right[i]));
    } else {
      frames.push_back(left[i]);
      frames.push_back(right[i]);
    }
  }
  // sf_writef_double counts frames, not samples.
  const auto count = static_cast<sf_count_t>(left.size());
  const bool written = sf_writef_double(file, frames.data(), count) == count;
  if (sf_close(file) != 0 || !written) {
    std::fprintf(stderr, "zul5-make-example: writing %s failed\n", options.Output.c_str());
    return 1;
  }
  // The MIDI file is written only after the audio file succeeded.
  if (!options.MidiOutput.empty() && !WriteKeyNotes(options.MidiOutput, options.Seconds)) {
    std::fprintf(stderr, "zul5-make-example: cannot write %s\n", options.MidiOutput.c_str());
    return 1;
  }
  return 0;
}
