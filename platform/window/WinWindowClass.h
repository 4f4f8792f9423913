// Window classes of the module this code is linked into (the plug-in's DLL): each is registered
// when its first window is about to be made and unregistered when the last user lets go, so an
// unloaded DLL leaves no class behind that points into it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The module (DLL or program) that contains this code.
HINSTANCE ModuleInstance();

class TWinClassUse {
 public:
  TWinClassUse() = default;
  ~TWinClassUse() { Release(); }
  TWinClassUse(const TWinClassUse&) = delete;
  TWinClassUse& operator=(const TWinClassUse&) = delete;

  // Registers the class Name with Procedure unless it is registered already; false if that fails.
  // A second call on the same object does nothing.
  bool Acquire(const wchar_t* Name, WNDPROC Procedure);
  // Unregisters the class when this was its last user. Its windows must be gone by then.
  void Release();

 private:
  const wchar_t* FName = nullptr;
};
