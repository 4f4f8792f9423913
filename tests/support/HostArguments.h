// What a real host passes to the dispatcher for each opcode 0..80: a text buffer of the length
// the VST 2.x interface prescribes, a well-formed record (pin properties, parameter properties,
// MIDI program names, patch chunk info, speaker arrangements, event lists) with random contents,
// the address of a pointer the plug-in fills in, or null. Opcodes the interface does not define,
// and the obsolete ones, get null or a zeroed buffer.
//
// Every buffer is a heap block of exactly its prescribed size, so that the address sanitizer sees
// a plug-in that writes past a host's buffer.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/vst2/VstInterface.h"

namespace testhost {

using TRandom = std::mt19937_64;

constexpr vst::Int32 kLastOpcode = 80;

// Opcodes the test needs by number that the plug-in's own interface header does not name.
enum TMoreOpcodes : vst::Int32 {
  kOpGetParameterProperties = 56,
  kOpGetMidiProgramName = 62,
  kOpGetCurrentMidiProgram = 63,
  kOpGetMidiProgramCategory = 64,
  kOpGetMidiKeyName = 66,
  kOpGetSpeakerArrangement = 69,
  kOpShellGetNextPlugin = 70,
  kOpBeginLoadBank = 75,
  kOpBeginLoadProgram = 76,
  kOpSetSpeakerArrangement = 42,
  kOpOfflineNotify = 38,
  kOpOfflinePrepare = 39,
  kOpOfflineRun = 40,
  kOpProcessVarIo = 41,
  kOpGetErrorText = 46,
};

// Sizes of the VST 2.x records the plug-in's interface header leaves out (64-bit layout).
constexpr std::size_t kParameterPropertiesSize = 152;
constexpr std::size_t kMidiProgramNameSize = 80;
constexpr std::size_t kMidiProgramCategorySize = 76;
constexpr std::size_t kMidiKeyNameSize = 80;
constexpr std::size_t kPatchChunkInfoSize = 64;
constexpr std::size_t kSpeakerArrangementSize = 904;  // eight speakers

// Random integers of the kinds hosts and damaged hosts send: small, boundary and arbitrary.
vst::Int32 RandomIndex(TRandom& random);
vst::IntPtr RandomValue(TRandom& random);
// Floats including NaN, infinities, negatives, values outside 0..1 and denormals.
float RandomFloat(TRandom& random);

// One host delivery of events with random contents: MIDI events with any type byte, status and
// data bytes, delta frames mostly inside the block, and SysEx events with a real dump.
class THostEventList {
 public:
  void Fill(TRandom& random, vst::Int32 blockFrames);
  vst::VstEvents* Events() { return reinterpret_cast<vst::VstEvents*>(FSlots.data()); }

 private:
  struct TSysexEvent {
    vst::Int32 type, byteSize, deltaFrames, flags, dumpBytes;
    vst::IntPtr resvd1;
    char* sysexDump;
    vst::IntPtr resvd2;
  };
  std::vector<vst::VstMidiEvent> FMidi;
  std::vector<TSysexEvent> FSysex;
  std::vector<std::vector<char>> FDumps;
  std::vector<vst::VstEvent*> FSlots;
};

// The arguments of one dispatcher call.
struct THostCallArguments {
  vst::Int32 Index = 0;
  vst::IntPtr Value = 0;
  void* Ptr = nullptr;
  float Opt = 0.0f;
};

// Builds the arguments for one opcode. The buffers live until the next Prepare.
class THostArguments {
 public:
  // editorParent: what effEditOpen passes as the parent window.
  THostCallArguments Prepare(vst::Int32 opcode, TRandom& random, vst::Int32 blockFrames, void* editorParent);
  // After the call: the chunk the plug-in handed out for effGetChunk (empty otherwise), copied
  // whole, which also proves the plug-in's size is readable.
  std::vector<std::uint8_t> ChunkHandedOut(vst::IntPtr answer) const;

 private:
  void* Buffer(std::size_t size, TRandom& random, bool randomContents);
  void* Text(const std::string& text);
  std::vector<std::uint8_t> FBuffer;
  std::vector<std::uint8_t> FSecondBuffer;
  void* FPointerSlot = nullptr;
  void* FSecondPointerSlot = nullptr;
  vst::Int32 FOpcode = -1;
  THostEventList FEvents;
};

}  // namespace testhost
