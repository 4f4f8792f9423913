// The library's entry point. Hosts look for "VSTPluginMain" or, traditionally, "main"; both
// are the same function and the only symbols the library exports.
#include "CustomVSTMidiPlugin.h"
#include "platform/entry/EntryGuard.h"
#include "formats/vst2/VstInterface.h"

#if defined(_WIN32)
#define ZUL5_EXPORT extern "C" __declspec(dllexport)
#else
#define ZUL5_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

vst::AEffect* CreateInstance(vst::HostCallback audioMaster) {
  if (audioMaster == nullptr) return nullptr;
  if (audioMaster(nullptr, vst::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  return GuardedEntry([&]() -> vst::AEffect* { return (new TCustomVSTMidiPlugin(audioMaster))->getAeffect(); },
                      static_cast<vst::AEffect*>(nullptr));
}

}  // namespace

ZUL5_EXPORT vst::AEffect* VSTPluginMain(vst::HostCallback audioMaster) { return CreateInstance(audioMaster); }

// "main" cannot be declared as such in C++; on ELF the symbol is given the name directly, on
// Windows the module definition file exports this function as "main".
#if defined(_WIN32)
extern "C" vst::AEffect* VSTMainEntry(vst::HostCallback audioMaster) { return CreateInstance(audioMaster); }
#else
ZUL5_EXPORT vst::AEffect* VSTMainEntry(vst::HostCallback audioMaster) __asm__("main");
vst::AEffect* VSTMainEntry(vst::HostCallback audioMaster) { return CreateInstance(audioMaster); }
#endif
