#include "tools/render/VstHost.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "tools/render/RenderError.h"

namespace zul5::render {

namespace {

// The instance whose entry point is running on this thread: the effect record does not exist yet
// while the plug-in asks the host for the sample rate from inside its constructor.
thread_local const TPluginInstance* gConstructing = nullptr;

#ifndef _WIN32
// True when symbol lies in the library behind handle, not in one of its dependencies: dlsym
// also searches those, and a stray "main" must not be taken for the effect's entry point.
bool SymbolBelongsTo(void* handle, void* symbol) {
  link_map* map = nullptr;
  Dl_info info{};
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return true;
  if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return true;
  return std::strcmp(info.dli_fname, map->l_name) == 0;
}
#endif

}  // namespace

// Windows loads the library with LoadLibrary instead: PluginLibrary_win.cpp.
#ifndef _WIN32

TPluginLibrary::TPluginLibrary(const std::string& path) : FPath(path) {
  FHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FHandle == nullptr) {
    const char* reason = dlerror();
    throw TRenderError("cannot load plug-in " + path + ": " + (reason ? reason : "unknown reason"));
  }
  for (const char* name : {"VSTPluginMain", "main"}) {
    void* symbol = dlsym(FHandle, name);
    if (symbol != nullptr && SymbolBelongsTo(FHandle, symbol)) {
      FEntry = reinterpret_cast<EntryProc>(symbol);
      break;
    }
  }
  if (FEntry == nullptr) {
    dlclose(FHandle);
    FHandle = nullptr;
    throw TRenderError("plug-in " + path + " is not a VST 2.x library: it exports neither VSTPluginMain nor main");
  }
}

TPluginLibrary::~TPluginLibrary() {
  if (FHandle != nullptr) dlclose(FHandle);
}
#endif

TPluginInstance::TPluginInstance(const TPluginLibrary& library, double sampleRate, int blockSize)
    : FSampleRate(sampleRate), FBlockSize(blockSize) {
  gConstructing = this;
  FEffect = library.Entry()(&TPluginInstance::HostCallback);
  gConstructing = nullptr;
  if (FEffect == nullptr) {
    throw TRenderError("plug-in " + library.Path() + " refused to create an instance (its entry point answered null)");
  }
  if (FEffect->magic != vst::kEffectMagic) {
    FEffect = nullptr;  // not a record we may call into
    throw TRenderError("plug-in " + library.Path() + " answered something that is not a VST 2.x effect record");
  }
  FEffect->user = this;
}

TPluginInstance::~TPluginInstance() {
  if (FEffect == nullptr) return;
  if (FRunning) Suspend();
  // effClose also frees the instance; it is due whether or not effOpen came before.
  Dispatch(vst::effClose);
  FEffect = nullptr;
}

vst::IntPtr ZUL5_VSTCALL TPluginInstance::HostCallback(vst::AEffect* effect, vst::Int32 opcode, vst::Int32,
                                                       vst::IntPtr, void*, float) {
  const TPluginInstance* instance = gConstructing;
  if (effect != nullptr && effect->user != nullptr) instance = static_cast<const TPluginInstance*>(effect->user);
  switch (opcode) {
    case vst::audioMasterVersion:
      return vst::kVstVersion;
    case vst::audioMasterGetSampleRate:
      return instance ? static_cast<vst::IntPtr>(std::lround(instance->FSampleRate)) : 44100;
    case vst::audioMasterGetBlockSize:
      return instance ? instance->FBlockSize : 512;
    case vst::audioMasterWantMidi:
    case vst::audioMasterAutomate:
    case vst::audioMasterBeginEdit:
    case vst::audioMasterEndEdit:
    case vst::audioMasterUpdateDisplay:
      return 1;
    default:
      // No transport, no window, no other host services: an offline render has none of them.
      return 0;
  }
}

vst::IntPtr TPluginInstance::Dispatch(vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt) {
  return FEffect->dispatcher(FEffect, opcode, index, value, ptr, opt);
}

std::string TPluginInstance::DispatchText(vst::Int32 opcode, vst::Int32 index) {
  // Far larger than any prescribed length: plug-ins are known to write past the limits.
  std::array<char, 512> text{};
  Dispatch(opcode, index, 0, text.data());
  text.back() = '\0';
  return std::string(text.data());
}

std::string TPluginInstance::EffectName() { return DispatchText(vst::effGetEffectName, 0); }
std::string TPluginInstance::ProductString() { return DispatchText(vst::effGetProductString, 0); }
std::string TPluginInstance::VendorString() { return DispatchText(vst::effGetVendorString, 0); }
std::string TPluginInstance::ParamName(int index) { return DispatchText(vst::effGetParamName, index); }
std::string TPluginInstance::ParamLabel(int index) { return DispatchText(vst::effGetParamLabel, index); }
std::string TPluginInstance::ParamDisplay(int index) { return DispatchText(vst::effGetParamDisplay, index); }

float TPluginInstance::GetParameter(int index) { return FEffect->getParameter(FEffect, index); }
void TPluginInstance::SetParameter(int index, float value) { FEffect->setParameter(FEffect, index, value); }

int TPluginInstance::CurrentProgram() { return static_cast<int>(Dispatch(vst::effGetProgram)); }
void TPluginInstance::SetProgram(int index) { Dispatch(vst::effSetProgram, 0, index); }

std::string TPluginInstance::ProgramName(int index) {
  std::array<char, 512> text{};
  if (Dispatch(vst::effGetProgramNameIndexed, index, 0, text.data()) != 0) {
    text.back() = '\0';
    return std::string(text.data());
  }
  // Older plug-ins only name their current program.
  const int current = CurrentProgram();
  if (index != current) SetProgram(index);
  std::string name = DispatchText(vst::effGetProgramName, 0);
  if (index != current) SetProgram(current);
  return name;
}

void TPluginInstance::Open() {
  Dispatch(vst::effOpen);
  FOpened = true;
  Dispatch(vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(FSampleRate));
  Dispatch(vst::effSetBlockSize, 0, FBlockSize);
}

void TPluginInstance::Resume() {
  Dispatch(vst::effMainsChanged, 0, 1);
  FRunning = true;
}

void TPluginInstance::Suspend() {
  Dispatch(vst::effMainsChanged, 0, 0);
  FRunning = false;
}

vst::IntPtr TPluginInstance::VendorCall(vst::Int32 index, vst::IntPtr value, void* ptr) {
  return Dispatch(vst::effVendorSpecific, index, value, ptr);
}

void TPluginInstance::ProcessEvents(vst::VstEvents* events) { Dispatch(vst::effProcessEvents, 0, 0, events); }

void TPluginInstance::Process(float** inputs, float** outputs, int frames) {
  if ((FEffect->flags & vst::effFlagsCanReplacing) != 0 && FEffect->processReplacing != nullptr) {
    FEffect->processReplacing(FEffect, inputs, outputs, frames);
    return;
  }
  for (int channel = 0; channel < FEffect->numOutputs; ++channel) {
    std::fill_n(outputs[channel], frames, 0.0f);
  }
  FEffect->process(FEffect, inputs, outputs, frames);
}

}  // namespace zul5::render
