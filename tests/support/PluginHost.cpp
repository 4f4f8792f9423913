/*
 * Loads a plug-in library, creates an instance through its entry point and drives it through the
 * dispatcher and the AEffect process entries, recording each host callback that can be matched to
 * an instance, except the version query. One static callback serves all instances. While the entry
 * point runs, a thread-local points at the instance being built. Afterwards a mutex-guarded map
 * from AEffect to instance routes each call. An instance registers only after its entry point
 * returns a non-null effect, and unregisters in its destructor after effClose, so callbacks made
 * during creation and during closing both reach it.
 */
#include "PluginHost.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace testhost {

namespace {

// The callback receives the AEffect (null while the entry point runs); this map finds the
// instance that owns it. Instances under construction are found through a thread-local.
thread_local TPluginInstance* gConstructing = nullptr;
// Guards the registry, which instances on any thread share; gConstructing needs no lock because
// each thread has its own copy.
std::mutex gRegistryMutex;
// A function-local static is built on its first call, so the map exists whenever an instance is
// first created.
std::unordered_map<vst::AEffect*, TPluginInstance*>& Registry() {
  static std::unordered_map<vst::AEffect*, TPluginInstance*> registry;
  return registry;
}

}  // namespace

// Windows loads the DLLs with LoadLibrary instead: PluginLibrary_win.cpp.
#ifndef _WIN32
std::string PluginPath(const std::string& name) { return std::string(ZUL5_PLUGIN_DIR) + "/" + name + ".so"; }

// RTLD_NOW resolves every symbol at load time, so an unresolved one fails here; a failed load
// leaves FHandle null, which Loaded() reports, and nothing is thrown.
TPluginLibrary::TPluginLibrary(const std::string& path) { FHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

TPluginLibrary::~TPluginLibrary() {
  if (FHandle != nullptr) dlclose(FHandle);
}

void* TPluginLibrary::Symbol(const char* name) const { return FHandle ? dlsym(FHandle, name) : nullptr; }
#endif

// Null when the library did not load or does not export the name.
TPluginLibrary::EntryProc TPluginLibrary::Entry(const char* name) const {
  return reinterpret_cast<EntryProc>(Symbol(name));
}

TPluginInstance::TPluginInstance(const TPluginLibrary& library, vst::IntPtr hostVersion, const char* entry)
    : FHostVersion(hostVersion) {
  const auto main = library.Entry(entry);
  if (main == nullptr) throw std::runtime_error("no entry point");
  // Set only for the duration of the entry call, because the plug-in may call back with a null
  // effect, or before FEffect is known and registered.
  gConstructing = this;
  FEffect = main(&TPluginInstance::HostCallback);
  gConstructing = nullptr;
  // A null effect leaves the instance unregistered, and its destructor then returns at once.
  if (FEffect != nullptr) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    Registry()[FEffect] = this;
  }
}

TPluginInstance::~TPluginInstance() {
  if (FEffect == nullptr) return;
  // Closed while still registered, so callbacks the plug-in makes during effClose are still routed
  // and recorded.
  Dispatch(vst::effClose);
  std::lock_guard<std::mutex> lock(gRegistryMutex);
  Registry().erase(FEffect);
}

vst::IntPtr TPluginInstance::HostCallback(vst::AEffect* effect, vst::Int32 opcode, vst::Int32 index,
                                          vst::IntPtr value, void*, float opt) {
  TPluginInstance* self = gConstructing;
  if (self == nullptr && effect != nullptr) {
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    const auto found = Registry().find(effect);
    if (found != Registry().end()) self = found->second;
  }
  // Version queries are answered before recording, so they never appear in Calls; with no matching
  // instance the answer is 2400.
  if (opcode == vst::audioMasterVersion) return self != nullptr ? self->FHostVersion : 2400;
  // Callbacks from an effect that no instance owns get 0 and are not recorded.
  if (self == nullptr) return 0;
  self->Calls.push_back({opcode, index, value, opt});
  return self->Answer ? self->Answer(opcode, index, value) : 0;
}

vst::IntPtr TPluginInstance::Dispatch(vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt) {
  return FEffect->dispatcher(FEffect, opcode, index, value, ptr, opt);
}

std::string TPluginInstance::Text(vst::Int32 opcode, vst::Int32 index) {
  // Zero-filled, so a plug-in that writes nothing yields an empty string; the result ends at the
  // first zero byte.
  char buffer[256] = {0};
  Dispatch(opcode, index, 0, buffer);
  return buffer;
}

// Open, sample rate, block size, then resume (mains on with value 1), in that order.
void TPluginInstance::Start(float sampleRate, vst::Int32 blockSize) {
  Dispatch(vst::effOpen);
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, sampleRate);
  Dispatch(vst::effSetBlockSize, 0, blockSize);
  Dispatch(vst::effMainsChanged, 0, 1);
}

namespace {

// Grows any channel shorter than frames but never shrinks one; the pointers stay valid until a
// channel is resized again.
std::vector<float*> Pointers(std::vector<std::vector<float>>& channels, vst::Int32 frames) {
  std::vector<float*> pointers;
  for (auto& channel : channels) {
    if (static_cast<vst::Int32>(channel.size()) < frames) channel.resize(static_cast<std::size_t>(frames));
    pointers.push_back(channel.data());
  }
  return pointers;
}

}  // namespace

void TPluginInstance::ProcessReplacing(std::vector<std::vector<float>>& inputs,
                                       std::vector<std::vector<float>>& outputs, vst::Int32 frames) {
  auto in = Pointers(inputs, frames);
  auto out = Pointers(outputs, frames);
  FEffect->processReplacing(FEffect, in.data(), out.data(), frames);
}

void TPluginInstance::ProcessAccumulating(std::vector<std::vector<float>>& inputs,
                                          std::vector<std::vector<float>>& outputs, vst::Int32 frames) {
  auto in = Pointers(inputs, frames);
  auto out = Pointers(outputs, frames);
  FEffect->process(FEffect, in.data(), out.data(), frames);
}

// FSlots holds the header's own slots plus one per message, so the pointer list runs on past the
// header. With three messages, Entries()[0..2] are written and numEvents is 3.
TEventBlock::TEventBlock(const std::vector<TMidiMessage>& messages)
    : FEvents(messages.size()), FSlots(kHeaderSlots + messages.size()) {
  vst::VstEvents* header = Events();
  if (header == nullptr) return;
  header->numEvents = static_cast<vst::Int32>(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    vst::VstMidiEvent& event = FEvents[i];
    event = {};
    event.type = vst::kVstMidiType;
    event.byteSize = sizeof(vst::VstMidiEvent);
    event.deltaFrames = messages[i].DeltaFrames;
    event.midiData[0] = static_cast<char>(messages[i].Status);
    event.midiData[1] = static_cast<char>(messages[i].Data1);
    event.midiData[2] = static_cast<char>(messages[i].Data2);
    Entries()[i] = reinterpret_cast<vst::VstEvent*>(&event);
  }
}

vst::IntPtr TPluginInstance::SendMidi(const std::vector<TMidiMessage>& messages) {
  // The block, its events and pointers are freed when SendMidi returns.
  TEventBlock block(messages);
  return Dispatch(vst::effProcessEvents, 0, 0, block.Events());
}

int TPluginInstance::CountCalls(vst::Int32 opcode) const {
  int count = 0;
  for (const auto& call : Calls) count += call.Opcode == opcode ? 1 : 0;
  return count;
}

}  // namespace testhost
