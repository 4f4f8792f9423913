#include "tools/render/MidiFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tools/render/RenderError.h"

namespace zul5::render {

namespace {

// An exact sum of ticks x tempo products (up to 64 + 32 bits), kept as two 64-bit halves so
// that it needs no 128-bit integer type, which 32-bit targets do not have.
class TTickTempoSum {
 public:
  void AddProduct(std::uint64_t Ticks, std::uint32_t Factor) {
    // Ticks x Factor = high x 2^32 + low; neither partial product can overflow.
    const std::uint64_t low = (Ticks & 0xFFFFFFFFu) * Factor;
    const std::uint64_t high = (Ticks >> 32) * Factor;
    Add(high >> 32, high << 32);
    Add(0, low);
  }
  // The sum rounded once to long double: both halves convert exactly (a 64-bit mantissa), so
  // only the final addition rounds.
  long double Value() const { return static_cast<long double>(FHigh) * kTwoTo64 + static_cast<long double>(FLow); }

 private:
  static constexpr long double kTwoTo64 = 18446744073709551616.0L;
  void Add(std::uint64_t High, std::uint64_t Low) {
    FLow += Low;
    FHigh += High + (FLow < Low ? 1u : 0u);
  }
  std::uint64_t FHigh = 0;
  std::uint64_t FLow = 0;
};

constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds per quarter note (120 BPM)

// A parsed event on the tick grid: a channel message, or a tempo change (IsTempo).
struct TTickEvent {
  std::uint64_t Tick = 0;
  bool IsTempo = false;
  std::uint32_t Tempo = 0;
  unsigned char Bytes[3] = {};
};

// Bounds-checked reading of one chunk; every failure is a damaged file.
class TByteCursor {
 public:
  TByteCursor(const unsigned char* data, std::size_t size, const std::string& name)
      : FData(data), FSize(size), FName(name) {}

  bool AtEnd() const { return FPos >= FSize; }
  std::size_t Remaining() const { return FSize - FPos; }

  unsigned char Byte() {
    Need(1);
    return FData[FPos++];
  }
  unsigned char Peek() {
    Need(1);
    return FData[FPos];
  }
  std::uint32_t BigEndian(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | Byte();
    return value;
  }
  // A variable-length quantity: at most four bytes, seven bits each.
  std::uint32_t VarLength() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char byte = Byte();
      value = (value << 7) | (byte & 0x7Fu);
      if ((byte & 0x80u) == 0) return value;
    }
    Fail("a variable-length number runs over four bytes");
  }
  void Skip(std::size_t count) {
    Need(count);
    FPos += count;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw TRenderError("MIDI file " + FName + " is damaged: " + what);
  }

 private:
  void Need(std::size_t count) const {
    if (count > FSize - FPos) Fail("it ends in the middle of an event or chunk");
  }

  const unsigned char* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
  const std::string& FName;
};

int DataBytesOf(unsigned char status) {
  const unsigned char type = status & 0xF0u;
  return (type == 0xC0u || type == 0xD0u) ? 1 : 2;
}

// Appends the events of one track chunk. Running status is kept across meta and system
// exclusive events, as many files written by sequencers expect.
void ParseTrack(TByteCursor& track, std::vector<TTickEvent>& events) {
  std::uint64_t tick = 0;
  unsigned char runningStatus = 0;
  while (!track.AtEnd()) {
    tick += track.VarLength();
    unsigned char status = track.Peek();
    if (status & 0x80u) {
      track.Byte();
    } else if (runningStatus == 0) {
      track.Fail("a data byte comes before any status byte");
    } else {
      status = runningStatus;
    }
    if (status == 0xFFu) {
      const unsigned char type = track.Byte();
      const std::uint32_t length = track.VarLength();
      if (type == 0x2Fu) return;  // end of track
      if (type == 0x51u) {
        if (length != 3) track.Fail("a tempo event is not three bytes long");
        TTickEvent tempo;
        tempo.Tick = tick;
        tempo.IsTempo = true;
        tempo.Tempo = track.BigEndian(3);
        if (tempo.Tempo == 0) track.Fail("a tempo event sets zero microseconds per quarter note");
        events.push_back(tempo);
      } else {
        track.Skip(length);
      }
    } else if (status == 0xF0u || status == 0xF7u) {
      track.Skip(track.VarLength());
    } else if (status >= 0xF0u) {
      track.Fail("a system message that has no place in a file (status byte " + std::to_string(status) + ")");
    } else {
      runningStatus = status;
      TTickEvent message;
      message.Tick = tick;
      message.Bytes[0] = status;
      for (int i = 1; i <= DataBytesOf(status); ++i) {
        const unsigned char data = track.Byte();
        if (data & 0x80u) track.Fail("a status byte stands where a data byte belongs");
        message.Bytes[i] = data;
      }
      events.push_back(message);
    }
  }
}

// Ticks to frames. Tick durations are summed exactly (ticks x tempo), so long files with many
// tempo changes do not drift.
std::vector<TTimedMidiMessage> PlaceOnFrames(std::vector<TTickEvent>& events, std::uint16_t division,
                                             double sampleRate) {
  std::stable_sort(events.begin(), events.end(),
                   [](const TTickEvent& a, const TTickEvent& b) { return a.Tick < b.Tick; });
  const bool smpte = (division & 0x8000u) != 0;
  long double secondsPerUnit = 0;  // seconds per (tick x tempo) unit, or per tick in SMPTE
  if (smpte) {
    const int framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
    const int ticksPerFrame = division & 0xFF;
    const long double rate = framesPerSecond == 29 ? 30000.0L / 1001.0L : framesPerSecond;
    secondsPerUnit = 1.0L / (rate * ticksPerFrame);
  } else {
    secondsPerUnit = 1.0L / (1e6L * division);
  }
  std::vector<TTimedMidiMessage> placed;
  TTickTempoSum elapsed;  // sum of ticks x tempo (or plain ticks in SMPTE)
  std::uint64_t lastTick = 0;
  std::uint32_t tempo = kDefaultTempo;
  for (const TTickEvent& event : events) {
    elapsed.AddProduct(event.Tick - lastTick, smpte ? 1u : tempo);
    lastTick = event.Tick;
    if (event.IsTempo) {
      tempo = event.Tempo;
      continue;
    }
    TTimedMidiMessage message;
    const long double seconds = elapsed.Value() * secondsPerUnit;
    message.Frame = static_cast<std::int64_t>(std::min(std::llroundl(seconds * sampleRate), static_cast<long long>(INT64_MAX / 2)));
    std::memcpy(message.Bytes, event.Bytes, 3);
    placed.push_back(message);
  }
  return placed;
}

}  // namespace

std::vector<TTimedMidiMessage> ParseMidiFile(const std::vector<unsigned char>& bytes, double sampleRate,
                                             const std::string& name) {
  TByteCursor file(bytes.data(), bytes.size(), name);
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0) {
    throw TRenderError("MIDI file " + name + " is not a Standard MIDI File (no MThd header)");
  }
  file.Skip(4);
  const std::uint32_t headerLength = file.BigEndian(4);
  if (headerLength < 6) file.Fail("the header chunk is too short");
  const std::uint32_t format = file.BigEndian(2);
  const std::uint32_t trackCount = file.BigEndian(2);
  const auto division = static_cast<std::uint16_t>(file.BigEndian(2));
  file.Skip(headerLength - 6);
  if (format == 2) throw TRenderError("MIDI file " + name + " is format 2 (independent sequences); use format 0 or 1");
  if (format > 2) file.Fail("unknown format " + std::to_string(format));
  if ((division & 0x7FFFu) == 0 || ((division & 0x8000u) && (division & 0xFFu) == 0)) file.Fail("the time division is zero");
  if (division & 0x8000u) {
    const int framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(division >> 8));
    if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30) {
      file.Fail("the SMPTE time division names " + std::to_string(framesPerSecond) + " frames per second");
    }
  }

  std::vector<TTickEvent> events;
  std::uint32_t tracksRead = 0;
  while (!file.AtEnd() && tracksRead < trackCount) {
    if (file.Remaining() < 8) file.Fail("it ends inside a chunk header");
    const std::uint32_t id = file.BigEndian(4);
    const std::uint32_t length = file.BigEndian(4);
    if (length > file.Remaining()) file.Fail("a chunk is longer than the rest of the file");
    const std::size_t start = bytes.size() - file.Remaining();
    file.Skip(length);
    if (id != 0x4D54726Bu) continue;  // not "MTrk": a chunk of an unknown kind is skipped
    TByteCursor track(bytes.data() + start, length, name);
    ParseTrack(track, events);
    ++tracksRead;
  }
  if (tracksRead < trackCount) file.Fail("it holds " + std::to_string(tracksRead) + " of its " + std::to_string(trackCount) + " tracks");
  return PlaceOnFrames(events, division, sampleRate);
}

std::vector<TTimedMidiMessage> ReadMidiFile(const std::string& path, double sampleRate) {
  std::ifstream stream(path, std::ios::binary | std::ios::ate);
  if (!stream) throw TRenderError("cannot read MIDI file " + path + ": " + std::strerror(errno));
  std::vector<unsigned char> bytes(static_cast<std::size_t>(std::max<std::streamoff>(stream.tellg(), 0)));
  stream.seekg(0);
  stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!stream) throw TRenderError("cannot read MIDI file " + path);
  return ParseMidiFile(bytes, sampleRate, path);
}

}  // namespace zul5::render
