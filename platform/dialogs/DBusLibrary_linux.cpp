/*
 * Loads libdbus at run time and finds the session bus address. LoadLibrary opens the library and
 * fills one static table by expanding the header's function list, and Load keeps its answer for
 * the rest of the process. SessionBusAddress takes the environment variable first, else builds a
 * unix:path address for the runtime-directory socket.
 */
#include "platform/dialogs/DBusLibrary_linux.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace {

TDBusLibrary* LoadLibrary() {
  void* handle = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static TDBusLibrary library;
  // A single unresolved symbol makes the whole table unusable: Load then answers null even though
  // other entries were filled.
  bool complete = true;
#define ZUL5_DBUS_RESOLVE(Name)                                                  \
  library.Name = reinterpret_cast<decltype(library.Name)>(dlsym(handle, #Name)); \
  complete = complete && library.Name != nullptr;
  ZUL5_DBUS_FUNCTIONS(ZUL5_DBUS_RESOLVE)
#undef ZUL5_DBUS_RESOLVE
  // The library stays loaded: it keeps process-wide state once used.
  return complete ? &library : nullptr;
}

// A value in a D-Bus address: bytes outside the plain set are written as %XX.
std::string EscapedAddressValue(const std::string& Value) {
  // Lower-case hex digits; the high nibble is written first, so a space becomes "%20" and
  // "/run/user/1000/bus" passes unchanged.
  static const char* const kHex = "0123456789abcdef";
  std::string escaped;
  for (const char c : Value) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       c == '-' || c == '_' || c == '/' || c == '.' || c == '\\' || c == '*';
    if (plain) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

}  // namespace

const TDBusLibrary* TDBusLibrary::Load() {
  // A function-local static is initialised once, so a failed load is not retried later in the
  // process.
  static const TDBusLibrary* library = LoadLibrary();
  return library;
}

std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
    return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  // The socket must exist and be a socket; otherwise no address is offered.
  if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return {};
  return "unix:path=" + EscapedAddressValue(socket);
}
