/*
 * Drives a VST 2 plug-in instance with fuzz bytes through its dispatcher and processReplacing, and
 * reports the first broken rule as a string. TFuzzInstance opens the effect against a host
 * callback that answers only the version query, sets 44100 Hz and a 512-frame block, and switches
 * it on; its destructor sends effClose. RunChunkLoader keeps one static instance and calls Restore
 * before each input, while RunEventDelivery builds a new instance per input. Compressed,
 * InflatesTo and SameValues work out from the raw bytes whether a chunk must be accepted and
 * whether its values survive a round trip.
 */
#include "PluginFuzzTargets.h"

#include <stdlib.h>
#include <zlib.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "model/ProgramRecord.h"
#include "model/StateCodec.h"

namespace fuzz {
namespace {

vst::IntPtr SilentHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  // Answers 2400 to the version query and 0 to every other host request.
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// A fresh instance, started as a host starts it, closed through the dispatcher.
class TFuzzInstance {
 public:
  TFuzzInstance() {
    // No settings file: no assignment files are read or written.
    setenv("ZUL5_SETTINGS_FILE", "/nonexistent/zul5-fuzz/ZUL-5.conf", 1);
    // From here on the instance is reached only through its AEffect.
    FEffect = (new TCustomVSTMidiPlugin(&SilentHost))->getAeffect();
    Dispatch(vst::effOpen);
    Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
    Dispatch(vst::effSetBlockSize, 0, kBlock);
    // Switched on last, after the sample rate and block size are set.
    Dispatch(vst::effMainsChanged, 0, 1);
  }
  ~TFuzzInstance() { Dispatch(vst::effClose); }
  TFuzzInstance(const TFuzzInstance&) = delete;
  TFuzzInstance& operator=(const TFuzzInstance&) = delete;

  vst::IntPtr Dispatch(vst::Int32 opcode, vst::Int32 index = 0, vst::IntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
    return FEffect->dispatcher(FEffect, opcode, index, value, ptr, opt);
  }

  // One block of a fixed finite signal; false when an output sample is not finite.
  bool ProcessFinite(vst::Int32 frames) {
    for (auto& channel : FIn) channel.assign(static_cast<std::size_t>(frames), 0.0f);
    for (auto& channel : FOut) channel.assign(static_cast<std::size_t>(frames), 0.0f);
    for (vst::Int32 i = 0; i < frames; ++i) {
      // Alternating 64-frame runs: frames 0..63 carry a sine of amplitude 0.5, 64..127 the
      // constant 1e-4, and 128..191 the sine again. Every input channel gets the same sample.
      const float sample = (i / 64) % 2 == 0 ? 0.5f * std::sin(0.05f * static_cast<float>(i)) : 1e-4f;
      for (auto& channel : FIn) channel[static_cast<std::size_t>(i)] = sample;
    }
    float* in[] = {FIn[0].data(), FIn[1].data(), FIn[2].data(), FIn[3].data()};
    float* out[] = {FOut[0].data(), FOut[1].data()};
    FEffect->processReplacing(FEffect, in, out, frames);
    // Both output channels, every frame of this block.
    for (const auto& channel : FOut)
      for (float sample : channel)
        if (!std::isfinite(sample)) return false;
    return true;
  }

  static constexpr vst::Int32 kBlock = 512;

  // Back to the state after start-up: factory bank, program 0, gate and filters reset. Chunks
  // leave nothing else behind, so one instance serves every chunk input.
  void Restore() {
    // Filled only on the first call. RunChunkLoader calls Restore right after its static instance
    // starts, so the bank recorded is the one present at start-up.
    if (FFactoryBank.empty()) {
      void* data = nullptr;
      const vst::IntPtr size = Dispatch(vst::effGetChunk, 0, 0, &data);
      FFactoryBank.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    }
    Dispatch(vst::effSetChunk, 0, static_cast<vst::IntPtr>(FFactoryBank.size()), FFactoryBank.data());
    Dispatch(vst::effMainsChanged, 0, 0);
    Dispatch(vst::effMainsChanged, 0, 1);
  }

 private:
  std::vector<std::uint8_t> FFactoryBank;
  vst::AEffect* FEffect = nullptr;
  std::vector<float> FIn[4], FOut[2];
};

std::vector<std::uint8_t> Compressed(const std::uint8_t* data, std::size_t size) {
  // compressBound gives the worst-case size. compress2 at level 9 writes the actual length back,
  // and the vector is cut to it.
  uLongf length = compressBound(static_cast<uLong>(size));
  std::vector<std::uint8_t> stream(length);
  compress2(stream.data(), &length, data, static_cast<uLong>(size), 9);
  stream.resize(length);
  return stream;
}

// The plain chunk a stream inflates to, when the stream is one whole zlib stream with nothing
// after it that inflates to exactly `expected` bytes.
bool InflatesTo(const std::vector<std::uint8_t>& stream, std::size_t expected, std::vector<std::uint8_t>& plain) {
  // The buffer holds one byte more than expected. A stream inflating to expected + 1 bytes fits
  // but fails the length test, and a longer one fails uncompress2, so only exactly expected bytes
  // pass.
  plain.assign(expected + 1, 0);
  uLongf length = static_cast<uLongf>(plain.size());
  // Goes in as the stream size and comes back as the bytes uncompress2 used. Trailing bytes after
  // the zlib stream therefore leave it smaller than the stream, and the check fails.
  uLong consumed = static_cast<uLong>(stream.size());
  if (uncompress2(plain.data(), &length, stream.data(), &consumed) != Z_OK) return false;
  plain.resize(length);
  return length == expected && consumed == stream.size();
}

// The 19 values of each record of two plain chunks agree bit for bit.
bool SameValues(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t records) {
  // Records sit kProgramRecordSize apart, and only their first 4 * kNumParams bytes are compared,
  // so the rest of each record may differ.
  for (std::size_t r = 0; r < records; ++r)
    if (std::memcmp(a.data() + r * kProgramRecordSize, b.data() + r * kProgramRecordSize, 4 * kNumParams) != 0)
      return false;
  return true;
}

}  // namespace

std::string RunChunkLoader(const std::uint8_t* Data, std::size_t Size) {
  // An empty input has no kind byte and tests nothing.
  if (Size == 0) return {};
  const bool program = (Data[0] & 1) != 0;
  const bool compress = (Data[0] & 2) != 0;
  // E.g. a first byte of 3 compresses the rest as a program record, while 0 hands the rest over
  // raw as a bank chunk.
  const std::vector<std::uint8_t> stream =
      compress ? Compressed(Data + 1, Size - 1) : std::vector<std::uint8_t>(Data + 1, Data + Size);
  const std::size_t expected = program ? kProgramRecordSize : kBankChunkSize;
  std::vector<std::uint8_t> plain;
  // Validity is decided from the bytes alone, before the plug-in sees them.
  const bool valid = InflatesTo(stream, expected, plain);

  static TFuzzInstance plugin;
  plugin.Restore();
  // An empty stream is handed over as a null pointer with size 0.
  std::vector<std::uint8_t> handed(stream);
  const vst::IntPtr answer =
      plugin.Dispatch(vst::effSetChunk, program ? 1 : 0, static_cast<vst::IntPtr>(handed.size()),
                      handed.empty() ? nullptr : handed.data());
  // The plug-in must answer 1 for exactly the valid chunks and 0 otherwise.
  if (answer != (valid ? 1 : 0)) return valid ? "a sound chunk was refused" : "a damaged chunk was accepted";
  if (!plugin.ProcessFinite(TFuzzInstance::kBlock)) return "non-finite output after the chunk";
  if (valid) {
    void* data = nullptr;
    const vst::IntPtr size = plugin.Dispatch(vst::effGetChunk, program ? 1 : 0, 0, &data);
    std::vector<std::uint8_t> back;
    if (size <= 0 || data == nullptr) return "no chunk after a loaded one";
    if (!InflatesTo(std::vector<std::uint8_t>(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size),
                    expected, back))
      return "the plug-in's own chunk does not inflate to its size";
    // One record for a program chunk, kNumPrograms for a bank.
    if (!SameValues(plain, back, program ? 1 : kNumPrograms)) return "loaded values did not come back unchanged";
  }
  return {};
}

std::string RunEventDelivery(const std::uint8_t* Data, std::size_t Size) {
  TFuzzInstance plugin;
  std::size_t pos = 0;
  // Every read past the end gives 0, so a short input still completes each event with zero bytes.
  const auto next = [&]() -> std::uint8_t { return pos < Size ? Data[pos++] : 0; };
  const auto next16 = [&]() {
    const std::uint8_t low = next();
    // Little-endian: bytes 0x34 then 0x12 give 0x1234.
    return static_cast<vst::Int32>(low | (next() << 8));
  };
  const auto next32 = [&]() {
    std::uint32_t word = 0;
    for (int b = 0; b < 4; ++b) word |= static_cast<std::uint32_t>(next()) << (8 * b);
    return static_cast<vst::Int32>(word);
  };
  std::vector<vst::VstMidiEvent> events;
  std::vector<vst::VstEvent*> slots;
  // Counts the pointer-sized slots before the events array, so slots.data() can be read as a
  // VstEvents header followed by the entry pointers.
  constexpr std::size_t kHeaderSlots = offsetof(vst::VstEvents, events) / sizeof(vst::VstEvent*);
  while (pos < Size) {
    const std::uint8_t op = next();
    if (op % 3 == 0) {
      // A block of 1..4096 frames, past the announced size as often as not.
      const auto frames = 1 + next16() % 4096;
      if (!plugin.ProcessFinite(frames)) return "non-finite output after events";
      continue;
    }
    // An event list of up to 255 entries; the count field may claim fewer (even negative).
    const std::size_t count = next();
    events.assign(count, {});
    // At least two entry slots follow the header, even when count is 0 or 1.
    slots.assign(kHeaderSlots + (count < 2 ? 2 : count), nullptr);
    for (std::size_t i = 0; i < count; ++i) {
      vst::VstMidiEvent& event = events[i];
      const std::uint8_t kind = next();
      // Kinds 0..199 become MIDI events; 200..255 give types 0..55.
      event.type = kind < 200 ? vst::kVstMidiType : static_cast<vst::Int32>(kind - 200);
      // Kinds divisible by 7 get an arbitrary byte size and the others the true size. Kinds
      // divisible by 5 get any 32-bit delta, the others 0..1023.
      event.byteSize = kind % 7 == 0 ? next32() : static_cast<vst::Int32>(sizeof event);
      event.deltaFrames = kind % 5 == 0 ? next32() : next16() % 1024;
      for (char& b : event.midiData) b = static_cast<char>(next());
      event.detune = static_cast<char>(next());
      // Kind 255 leaves a null entry, even though its event was filled.
      slots[kHeaderSlots + i] = kind == 255 ? nullptr : reinterpret_cast<vst::VstEvent*>(&event);
    }
    auto* list = reinterpret_cast<vst::VstEvents*>(slots.data());
    // When op is a multiple of 17, the claimed count is shifted down by 256, e.g. 3 events are
    // claimed as -253.
    list->numEvents = op % 17 == 0 ? static_cast<vst::Int32>(count) - 256 : static_cast<vst::Int32>(count);
    // Applied after the previous rule, so for op 187, a multiple of both 11 and 17, this smaller
    // non-negative count wins.
    if (op % 11 == 0 && count > 0) list->numEvents = static_cast<vst::Int32>(next() % count);
    // Every list, however malformed, must be answered with 1.
    if (plugin.Dispatch(vst::effProcessEvents, 0, 0, list) != 1) return "effProcessEvents did not answer 1";
  }
  // A final full block after the last list.
  if (!plugin.ProcessFinite(TFuzzInstance::kBlock)) return "non-finite output after events";
  return {};
}

}  // namespace fuzz
