// The effect library on Windows: LoadLibrary and GetProcAddress, which only looks in the
// library itself, so a "main" of another module is never taken for the entry point.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "tools/render/RenderError.h"
#include "tools/render/VstHost.h"

namespace zul5::render {

namespace {

std::string LastErrorText() {
  char* text = nullptr;
  const DWORD code = GetLastError();
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = text != nullptr ? text : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

}  // namespace

TPluginLibrary::TPluginLibrary(const std::string& path) : FPath(path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) throw TRenderError("cannot load plug-in " + path + ": " + LastErrorText());
  FHandle = module;
  for (const char* name : {"VSTPluginMain", "main"}) {
    if (FARPROC symbol = GetProcAddress(module, name)) {
      FEntry = reinterpret_cast<EntryProc>(reinterpret_cast<void*>(symbol));
      break;
    }
  }
  if (FEntry == nullptr) {
    FreeLibrary(module);
    FHandle = nullptr;
    throw TRenderError("plug-in " + path + " is not a VST 2.x library: it exports neither VSTPluginMain nor main");
  }
}

TPluginLibrary::~TPluginLibrary() {
  if (FHandle != nullptr) FreeLibrary(static_cast<HMODULE>(FHandle));
}

}  // namespace zul5::render
