/*
 * Generates random and often hostile arguments for VST dispatcher calls made by a test host.
 * RandomIndex, RandomValue and RandomFloat mix small values near zero, boundary values and raw bit
 * patterns. THostArguments::Prepare chooses the pointer argument per opcode from storage it owns
 * (a byte buffer, a second buffer, two pointer slots and an event list), so a pointer stays valid
 * until the next Prepare; ChunkHandedOut then reads back what a getChunk call left in the slot.
 * THostEventList::Fill builds a VstEvents block in place over a vector of pointer-sized cells.
 */
#include "HostArguments.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace testhost {

namespace {

constexpr vst::Int32 kSysexType = 6;

template <typename T>
T Pick(TRandom& random, std::initializer_list<T> choices) {
  // Takes the element at random() modulo the number of choices.
  return *(choices.begin() + random() % choices.size());
}

std::string RandomText(TRandom& random, std::size_t maxLength) {
  // Length runs from 0 to maxLength inclusive, and each character from 1 to 255.
  std::string text(random() % (maxLength + 1), ' ');
  for (char& c : text) c = static_cast<char>(1 + random() % 255);  // no zero inside
  return text;
}

// Text buffer lengths the interface prescribes, with the terminating zero.
constexpr std::size_t kParamText = vst::kVstMaxParamStrLen + 1;
constexpr std::size_t kProgramText = vst::kVstMaxProgNameLen + 1;
constexpr std::size_t kEffectNameText = vst::kVstMaxEffectNameLen + 1;
constexpr std::size_t kVendorText = vst::kVstMaxVendorStrLen + 1;
constexpr std::size_t kErrorText = 256;

// Known capability names beside variants that differ in case or a trailing letter, plus the empty
// string.
const char* const kCanDoTexts[] = {"receiveVstEvents", "receiveVstMidiEvent", "sendVstEvents", "bypass",
                                   "offline", "midiProgramNames", "receiveVstTimeInfo", "ReceiveVstEvents",
                                   "receiveVstMidiEvents", ""};

}  // namespace

// Case 0 gives -3..20; cases 2 and 3 truncate a raw 64-bit draw, so half of all results are
// arbitrary 32-bit values.
vst::Int32 RandomIndex(TRandom& random) {
  switch (random() % 4) {
    case 0: return static_cast<vst::Int32>(random() % 24) - 3;
    case 1: return Pick<vst::Int32>(random, {std::numeric_limits<vst::Int32>::min(), -1, 16, 19, 64, 127, 128,
                                             std::numeric_limits<vst::Int32>::max()});
    default: return static_cast<vst::Int32>(random());
  }
}

vst::IntPtr RandomValue(TRandom& random) {
  switch (random() % 4) {
    case 0: return static_cast<vst::IntPtr>(random() % 24) - 3;
    case 1: return Pick<vst::IntPtr>(random, {std::numeric_limits<vst::IntPtr>::min(), -1, 16, 0x7FFFFFFF,
                                              std::numeric_limits<vst::IntPtr>::max()});
    // Sign-extends an arbitrary 32-bit value to pointer width; the default case uses the full
    // 64-bit draw.
    case 2: return static_cast<vst::Int32>(random());
    default: return static_cast<vst::IntPtr>(random());
  }
}

// Case 0 picks special values (NaN, infinities, negative zero, subnormals, just above one, far out
// of range), case 1 an arbitrary bit pattern, and the remaining half a uniform value in
// -0.25..1.25.
float RandomFloat(TRandom& random) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  switch (random() % 4) {
    case 0: return Pick<float>(random, {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf, -0.0f, 1e-40f,
                                        -1e-40f, 1.0000001f, -1.0f, 2.0f, 1e30f, -1e30f});
    case 1: {
      float bits;
      const auto word = static_cast<std::uint32_t>(random());
      std::memcpy(&bits, &word, sizeof bits);
      return bits;
    }
    default: return std::uniform_real_distribution<float>(-0.25f, 1.25f)(random);
  }
}

void THostEventList::Fill(TRandom& random, vst::Int32 blockFrames) {
  // One time in four up to 299 events, otherwise up to 7.
  const std::size_t count = random() % 4 == 0 ? random() % 300 : random() % 8;
  FMidi.assign(count, {});
  FSysex.assign(count, {});
  FDumps.assign(count, {});
  // The header, then the entries from the first declared one on (at least the two declared).
  constexpr std::size_t kHeaderSlots = offsetof(vst::VstEvents, events) / sizeof(vst::VstEvent*);
  // The VstEvents header is laid over the first kHeaderSlots cells, and at least two entry cells
  // are kept so the struct's declared array is covered even for zero or one event.
  FSlots.assign(kHeaderSlots + (count < 2 ? 2 : count), nullptr);
  // A non-positive block size becomes 1 so the modulo below never divides by zero.
  const vst::Int32 frames = blockFrames > 0 ? blockFrames : 1;
  for (std::size_t i = 0; i < count; ++i) {
    // One event in sixteen lands anywhere from -frames to 3*frames-1 (for 64 frames, -64..191);
    // the rest fall inside the block.
    const vst::Int32 delta = random() % 16 == 0 ? static_cast<vst::Int32>(random() % (4 * frames)) - frames
                                                : static_cast<vst::Int32>(random() % static_cast<unsigned>(frames));
    // One event in ten is a sysex whose 1..64 dump bytes live in FDumps, so its pointer stays
    // valid as long as the list does.
    if (random() % 10 == 0) {
      TSysexEvent& sysex = FSysex[i];
      FDumps[i].resize(1 + random() % 64);
      for (char& b : FDumps[i]) b = static_cast<char>(random());
      // byteSize leaves out the two leading Int32 fields.
      sysex = {kSysexType, static_cast<vst::Int32>(sizeof(TSysexEvent) - 2 * sizeof(vst::Int32)), delta, 0,
               static_cast<vst::Int32>(FDumps[i].size()), 0, FDumps[i].data(), 0};
      FSlots[kHeaderSlots + i] = reinterpret_cast<vst::VstEvent*>(&sysex);
      continue;
    }
    vst::VstMidiEvent& midi = FMidi[i];
    // One time in eight the type is 0..9 instead of MIDI, and separately the byteSize is
    // arbitrary.
    midi.type = random() % 8 == 0 ? static_cast<vst::Int32>(random() % 10) : vst::kVstMidiType;
    midi.byteSize = random() % 8 == 0 ? static_cast<vst::Int32>(random()) : static_cast<vst::Int32>(sizeof midi);
    midi.deltaFrames = delta;
    midi.flags = static_cast<vst::Int32>(random() % 2);
    for (char& b : midi.midiData) b = static_cast<char>(random());
    midi.detune = static_cast<char>(random());
    midi.noteOffVelocity = static_cast<char>(random());
    FSlots[kHeaderSlots + i] = reinterpret_cast<vst::VstEvent*>(&midi);
  }
  // Written last, over cells reserved for it; the entry pointers already sit after it.
  auto* header = reinterpret_cast<vst::VstEvents*>(FSlots.data());
  header->numEvents = static_cast<vst::Int32>(count);
  header->reserved = 0;
}

void* THostArguments::Buffer(std::size_t size, TRandom& random, bool randomContents) {
  // Every Buffer or Text call reuses FBuffer, so it invalidates the pointer any earlier call
  // returned.
  FBuffer.assign(size, 0);
  if (randomContents)
    for (auto& b : FBuffer) b = static_cast<std::uint8_t>(random());
  return FBuffer.data();
}

void* THostArguments::Text(const std::string& text) {
  FBuffer.assign(text.begin(), text.end());
  FBuffer.push_back(0);
  return FBuffer.data();
}

THostCallArguments THostArguments::Prepare(vst::Int32 opcode, TRandom& random, vst::Int32 blockFrames,
                                           void* editorParent) {
  // Both slots are cleared so ChunkHandedOut sees only what this call's plug-in wrote.
  FOpcode = opcode;
  FPointerSlot = nullptr;
  FSecondPointerSlot = nullptr;
  THostCallArguments args{RandomIndex(random), RandomValue(random), nullptr, RandomFloat(random)};
  // Now and then a host passes null where a pointer belongs.
  const bool passNull = random() % 12 == 0;
  const auto text = [&](std::size_t size) { return Buffer(size, random, true); };
  switch (opcode) {
    case vst::effSetProgramName: args.Ptr = Text(RandomText(random, vst::kVstMaxProgNameLen)); break;
    case vst::effGetProgramName:
    case vst::effGetProgramNameIndexed: args.Ptr = text(kProgramText); break;
    case vst::effGetParamLabel:
    case vst::effGetParamDisplay:
    case vst::effGetParamName: args.Ptr = text(kParamText); break;
    // The sample rate goes through Opt, drawn between 8 kHz and 384 kHz.
    case vst::effSetSampleRate: args.Opt = std::uniform_real_distribution<float>(8000.0f, 384000.0f)(random); break;
    case vst::effSetBlockSize: args.Value = 1 + static_cast<vst::IntPtr>(random() % 8192); break;
    case vst::effMainsChanged: args.Value = static_cast<vst::IntPtr>(random() % 2); break;
    case vst::effEditGetRect:
    // The plug-in writes its own pointer into FPointerSlot through this argument.
    case vst::effGetChunk: args.Ptr = &FPointerSlot; break;
    case vst::effEditOpen: args.Ptr = editorParent; break;
    case vst::effSetChunk: {
      // The buffer is 0..3999 bytes and Value claims 0..size of them, so the stated length may be
      // shorter than the buffer.
      const std::size_t size = random() % 4000;
      args.Ptr = Buffer(size, random, true);
      args.Value = static_cast<vst::IntPtr>(size == 0 ? 0 : random() % (size + 1));
      break;
    }
    case vst::effProcessEvents:
      FEvents.Fill(random, blockFrames);
      args.Ptr = FEvents.Events();
      break;
    case vst::effString2Parameter: args.Ptr = Text(RandomText(random, 63)); break;
    case vst::effGetInputProperties:
    case vst::effGetOutputProperties: args.Ptr = Buffer(sizeof(vst::VstPinProperties), random, true); break;
    case vst::effGetEffectName: args.Ptr = text(kEffectNameText); break;
    case kOpGetErrorText: args.Ptr = text(kErrorText); break;
    case vst::effGetVendorString:
    case vst::effGetProductString:
    case kOpShellGetNextPlugin: args.Ptr = text(kVendorText); break;
    case vst::effCanDo:
      args.Ptr = Text(random() % 4 == 0 ? RandomText(random, 40) : kCanDoTexts[random() % std::size(kCanDoTexts)]);
      break;
    case vst::effVendorSpecific:
      if (random() % 3 == 0) args.Index = vst::FourCC('Q', 'v', 'S', 'd');  // the key-noise seed
      args.Ptr = Buffer(256, random, false);
      break;
    case kOpGetParameterProperties: args.Ptr = Buffer(kParameterPropertiesSize, random, true); break;
    case kOpGetMidiProgramName:
    case kOpGetCurrentMidiProgram: args.Ptr = Buffer(kMidiProgramNameSize, random, true); break;
    case kOpGetMidiProgramCategory: args.Ptr = Buffer(kMidiProgramCategorySize, random, true); break;
    case kOpGetMidiKeyName: args.Ptr = Buffer(kMidiKeyNameSize, random, true); break;
    case kOpBeginLoadBank:
    case kOpBeginLoadProgram: args.Ptr = Buffer(kPatchChunkInfoSize, random, true); break;
    case kOpSetSpeakerArrangement:
      // The second arrangement goes through Value and the first through Ptr, both zeroed.
      FSecondBuffer.assign(kSpeakerArrangementSize, 0);
      args.Value = reinterpret_cast<vst::IntPtr>(FSecondBuffer.data());
      args.Ptr = Buffer(kSpeakerArrangementSize, random, false);
      break;
    case kOpGetSpeakerArrangement:
      args.Value = reinterpret_cast<vst::IntPtr>(&FSecondPointerSlot);
      args.Ptr = &FPointerSlot;
      break;
    case kOpOfflineNotify:
    case kOpOfflinePrepare:
    case kOpOfflineRun:
    case kOpProcessVarIo: args.Ptr = Buffer(1024, random, false); break;
    default:
      // Opcodes without a pointer argument, obsolete ones and those the interface does not
      // define: null or a zeroed buffer.
      args.Ptr = random() % 2 == 0 ? nullptr : Buffer(256, random, false);
      break;
  }
  // effEditOpen is exempt, so its parent is always the one the caller passed.
  if (passNull && opcode != vst::effEditOpen) args.Ptr = nullptr;
  return args;
}

std::vector<std::uint8_t> THostArguments::ChunkHandedOut(vst::IntPtr answer) const {
  // Empty unless the last Prepare was for getChunk, the answer is positive and the plug-in set the
  // slot; otherwise copies answer bytes from the pointer it left there.
  if (FOpcode != vst::effGetChunk || answer <= 0 || FPointerSlot == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(FPointerSlot);
  return std::vector<std::uint8_t>(bytes, bytes + answer);
}

}  // namespace testhost
