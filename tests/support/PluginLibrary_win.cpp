// The test host's library loading on Windows. The DLLs are looked for in ..\plugins beside the
// test program, as the build lays them out.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "PluginHost.h"

namespace testhost {

std::string PluginPath(const std::string& name) {
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string folder(program);
  folder.erase(folder.find_last_of('\\') + 1);
  return folder + "..\\plugins\\" + name + ".dll";
}

TPluginLibrary::TPluginLibrary(const std::string& path) { FHandle = LoadLibraryA(path.c_str()); }

TPluginLibrary::~TPluginLibrary() {
  if (FHandle != nullptr) FreeLibrary(static_cast<HMODULE>(FHandle));
}

void* TPluginLibrary::Symbol(const char* name) const {
  return FHandle ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(FHandle), name)) : nullptr;
}

}  // namespace testhost
