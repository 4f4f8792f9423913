// The VST 2.x binary interface between a host and an effect: the records that cross the
// library boundary, the opcode numbers of both directions and the flag values.
//
// Every record here is read or written by hosts compiled elsewhere, so its layout must be the
// one hosts expect on each platform: natural alignment on 64-bit Linux, 8-byte packing on
// 32-bit Windows. The static_asserts at the end pin sizes and offsets on both.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define ZUL5_VSTCALL __cdecl
#else
#define ZUL5_VSTCALL
#endif

namespace vst {

using Int32 = std::int32_t;
using IntPtr = std::intptr_t;

#if defined(_WIN32)
#pragma pack(push, 8)
#endif

struct AEffect;

using HostCallback = IntPtr(ZUL5_VSTCALL*)(AEffect* effect, Int32 opcode, Int32 index, IntPtr value,
                                           void* ptr, float opt);
using DispatcherProc = IntPtr(ZUL5_VSTCALL*)(AEffect* effect, Int32 opcode, Int32 index, IntPtr value,
                                             void* ptr, float opt);
using ProcessProc = void(ZUL5_VSTCALL*)(AEffect* effect, float** inputs, float** outputs, Int32 sampleFrames);
using ProcessDoubleProc = void(ZUL5_VSTCALL*)(AEffect* effect, double** inputs, double** outputs,
                                              Int32 sampleFrames);
using SetParameterProc = void(ZUL5_VSTCALL*)(AEffect* effect, Int32 index, float value);
using GetParameterProc = float(ZUL5_VSTCALL*)(AEffect* effect, Int32 index);

// The effect's record; the host reaches the instance only through it.
struct AEffect {
  Int32 magic;  // kEffectMagic
  DispatcherProc dispatcher;
  ProcessProc process;  // accumulating
  SetParameterProc setParameter;
  GetParameterProc getParameter;
  Int32 numPrograms;
  Int32 numParams;
  Int32 numInputs;
  Int32 numOutputs;
  Int32 flags;
  IntPtr resvd1;
  IntPtr resvd2;
  Int32 initialDelay;
  Int32 realQualities;
  Int32 offQualities;
  float ioRatio;
  void* object;  // the C++ object behind the record
  void* user;    // free for the host
  Int32 uniqueID;
  Int32 version;
  ProcessProc processReplacing;
  ProcessDoubleProc processDoubleReplacing;
  char future[56];
};

struct VstEvent {
  Int32 type;
  Int32 byteSize;
  Int32 deltaFrames;
  Int32 flags;
  char data[16];
};

struct VstMidiEvent {
  Int32 type;  // kVstMidiType
  Int32 byteSize;
  Int32 deltaFrames;
  Int32 flags;
  Int32 noteLength;
  Int32 noteOffset;
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// A delivery of events; numEvents entries follow in place of the two declared ones.
struct VstEvents {
  Int32 numEvents;
  IntPtr reserved;
  VstEvent* events[2];
};

struct VstPinProperties {
  char label[64];
  Int32 flags;
  Int32 arrangementType;
  char shortLabel[8];
  char future[48];
};

struct ERect {
  std::int16_t top;
  std::int16_t left;
  std::int16_t bottom;
  std::int16_t right;
};

#if defined(_WIN32)
#pragma pack(pop)
#endif

constexpr Int32 FourCC(char a, char b, char c, char d) {
  return static_cast<Int32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

constexpr Int32 kEffectMagic = FourCC('V', 's', 't', 'P');
constexpr Int32 kVstVersion = 2400;

// AEffect flags.
enum : Int32 {
  effFlagsHasEditor = 1 << 0,
  effFlagsHasClip = 1 << 1,
  effFlagsHasVu = 1 << 2,
  effFlagsCanMono = 1 << 3,
  effFlagsCanReplacing = 1 << 4,
  effFlagsProgramChunks = 1 << 5,
  effFlagsIsSynth = 1 << 8,
  effFlagsNoSoundInStop = 1 << 9,
  effFlagsCanDoubleReplacing = 1 << 12,
};

// Host to effect.
enum EffectOpcode : Int32 {
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effGetChunk = 23,
  effSetChunk = 24,
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effGetParameterProperties = 56,
  effGetVstVersion = 58,
  effEditKeyDown = 59,
  effEditKeyUp = 60,
  effSetEditKnobMode = 61,
  effStartProcess = 71,
  effStopProcess = 72,
};

// Effect to host.
enum HostOpcode : Int32 {
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterWantMidi = 6,
  audioMasterGetTime = 7,
  audioMasterIOChanged = 13,
  audioMasterSizeWindow = 15,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  audioMasterGetVendorString = 32,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

// The virtual keys of effEditKeyDown and effEditKeyUp (the value argument) that a text field uses.
enum VirtualKey : Int32 {
  kVKeyBack = 1,
  kVKeyReturn = 4,
  kVKeyEscape = 6,
  kVKeyEnd = 9,
  kVKeyHome = 10,
  kVKeyLeft = 11,
  kVKeyRight = 13,
  kVKeyEnter = 19,
  kVKeyDelete = 22,
};

enum : Int32 { kVstMidiType = 1 };
// The part of the time information audioMasterGetTime is asked for (its value argument).
enum : Int32 { kVstTempoValid = 1 << 10 };
enum : Int32 { kVstPinIsActive = 1 << 0, kVstPinIsStereo = 1 << 1, kVstPinUseSpeaker = 1 << 2 };
enum : Int32 { kPlugCategUnknown = 0, kPlugCategEffect = 1, kPlugCategSynth = 2 };

// Lengths of the texts the host receives, without the terminating zero.
constexpr int kVstMaxParamStrLen = 8;
constexpr int kVstMaxProgNameLen = 24;
constexpr int kVstMaxEffectNameLen = 32;
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
constexpr int kVstMaxLabelLen = 64;

// Layout checks. A mismatch here is a crash inside the user's host.
static_assert(sizeof(VstEvent) == 32 && sizeof(VstMidiEvent) == 32);
static_assert(offsetof(VstMidiEvent, midiData) == 24 && offsetof(VstMidiEvent, detune) == 28);
static_assert(sizeof(VstPinProperties) == 128 && offsetof(VstPinProperties, flags) == 64 &&
              offsetof(VstPinProperties, shortLabel) == 72);
static_assert(sizeof(ERect) == 8);
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
static_assert(sizeof(void*) == 8);
static_assert(offsetof(AEffect, dispatcher) == 8 && offsetof(AEffect, process) == 16 &&
              offsetof(AEffect, setParameter) == 24 && offsetof(AEffect, getParameter) == 32);
static_assert(offsetof(AEffect, numPrograms) == 40 && offsetof(AEffect, flags) == 56 &&
              offsetof(AEffect, resvd1) == 64 && offsetof(AEffect, initialDelay) == 80 &&
              offsetof(AEffect, ioRatio) == 92 && offsetof(AEffect, object) == 96 &&
              offsetof(AEffect, user) == 104 && offsetof(AEffect, uniqueID) == 112 &&
              offsetof(AEffect, version) == 116 && offsetof(AEffect, processReplacing) == 120 &&
              offsetof(AEffect, processDoubleReplacing) == 128 && offsetof(AEffect, future) == 136);
static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(VstEvents, reserved) == 8 && offsetof(VstEvents, events) == 16);
#elif defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(void*) == 4);
static_assert(offsetof(AEffect, dispatcher) == 4 && offsetof(AEffect, numPrograms) == 20 &&
              offsetof(AEffect, flags) == 36 && offsetof(AEffect, resvd1) == 40 &&
              offsetof(AEffect, initialDelay) == 48 && offsetof(AEffect, ioRatio) == 60 &&
              offsetof(AEffect, object) == 64 && offsetof(AEffect, uniqueID) == 72 &&
              offsetof(AEffect, processReplacing) == 80 && offsetof(AEffect, future) == 88);
static_assert(sizeof(AEffect) == 144);
static_assert(offsetof(VstEvents, reserved) == 4 && offsetof(VstEvents, events) == 8);
#endif

}  // namespace vst
