// A small VST 2.x host for tests: loads a built plug-in library with dlopen exactly as a host
// does, creates instances through the exported entry point and drives them through the
// dispatcher and the AEffect entries. The host callback records what the plug-in asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "formats/vst2/VstInterface.h"

namespace testhost {

// The three deliverables as built, in the build's plug-in folder.
std::string PluginPath(const std::string& name);

// One MIDI message of a delivery: status and two data bytes at a frame of the block.
struct TMidiMessage {
  vst::Int32 DeltaFrames;
  std::uint8_t Status, Data1, Data2;
};

// One delivery as a host lays it out: the VstEvents header, whose list of pointers runs on past
// the two it declares, and a VstMidiEvent of its own for each pointer. Built once, it can be
// delivered again and again without allocating.
class TEventBlock {
 public:
  explicit TEventBlock(const std::vector<TMidiMessage>& messages);
  vst::VstEvents* Events() { return reinterpret_cast<vst::VstEvents*>(FSlots.data()); }
  vst::VstEvent** Entries() { return &Events()->events[0]; }
  vst::VstMidiEvent& Event(std::size_t i) { return FEvents[i]; }

 private:
  static constexpr std::size_t kHeaderSlots = sizeof(vst::VstEvents) / sizeof(vst::VstEvent*);
  std::vector<vst::VstMidiEvent> FEvents;
  std::vector<vst::VstEvent*> FSlots;
};

struct THostCall {
  vst::Int32 Opcode;
  vst::Int32 Index;
  vst::IntPtr Value;
  float Opt;
  std::thread::id Thread = std::this_thread::get_id();  // the thread the plug-in called on
};

class TPluginLibrary {
 public:
  explicit TPluginLibrary(const std::string& path);
  ~TPluginLibrary();
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  bool Loaded() const { return FHandle != nullptr; }
  void* Symbol(const char* name) const;
  using EntryProc = vst::AEffect* (*)(vst::HostCallback);
  EntryProc Entry(const char* name = "VSTPluginMain") const;

 private:
  void* FHandle = nullptr;
};

// One plug-in instance with its own recording host callback.
class TPluginInstance {
 public:
  // Creates an instance of the library's VSTPluginMain; the host answers audioMasterVersion
  // with hostVersion.
  explicit TPluginInstance(const TPluginLibrary& library, vst::IntPtr hostVersion = 2400,
                           const char* entry = "VSTPluginMain");
  ~TPluginInstance();
  TPluginInstance(const TPluginInstance&) = delete;
  TPluginInstance& operator=(const TPluginInstance&) = delete;

  vst::AEffect* Effect() const { return FEffect; }
  vst::IntPtr Dispatch(vst::Int32 opcode, vst::Int32 index = 0, vst::IntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
  void SetParameter(vst::Int32 index, float value) { FEffect->setParameter(FEffect, index, value); }
  float GetParameter(vst::Int32 index) { return FEffect->getParameter(FEffect, index); }
  std::string Text(vst::Int32 opcode, vst::Int32 index = 0);  // name, label, display, program name...
  std::string ParameterDisplay(vst::Int32 index) { return Text(vst::effGetParamDisplay, index); }

  // Standard start-up: sample rate, block size, resume.
  void Start(float sampleRate = 44100.0f, vst::Int32 blockSize = 512);
  // processReplacing / process over planar buffers (one vector per pin).
  void ProcessReplacing(std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs,
                        vst::Int32 frames);
  void ProcessAccumulating(std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs,
                           vst::Int32 frames);
  // Sends MIDI messages through effProcessEvents.
  vst::IntPtr SendMidi(const std::vector<TMidiMessage>& messages);

  std::vector<THostCall> Calls;  // every host callback after creation
  // The host's answer to a callback other than the version query (recorded in Calls first);
  // empty: 0.
  std::function<vst::IntPtr(vst::Int32 Opcode, vst::Int32 Index, vst::IntPtr Value)> Answer;
  int CountCalls(vst::Int32 opcode) const;

 private:
  static vst::IntPtr HostCallback(vst::AEffect* effect, vst::Int32 opcode, vst::Int32 index, vst::IntPtr value,
                                  void* ptr, float opt);
  vst::AEffect* FEffect = nullptr;
  vst::IntPtr FHostVersion;
};

}  // namespace testhost
