// Windows settings: string values of HKEY_LOCAL_MACHINE "Software\Quelvorn Audio\ZUL-5",
// opened for reading only.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "platform/settings/Settings.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Quelvorn Audio\\ZUL-5";

// Closes the key on every path out of ReadSetting.
class TRegistryKey {
 public:
  TRegistryKey() = default;
  TRegistryKey(const TRegistryKey&) = delete;
  TRegistryKey& operator=(const TRegistryKey&) = delete;
  ~TRegistryKey() {
    if (FKey != nullptr) RegCloseKey(FKey);
  }
  bool OpenForReading(HKEY Root, const char* Path) {
    return RegOpenKeyExA(Root, Path, 0, KEY_READ, &FKey) == ERROR_SUCCESS;
  }
  HKEY Handle() const { return FKey; }

 private:
  HKEY FKey = nullptr;
};

// Reads a REG_SZ or REG_EXPAND_SZ value; anything else, or a missing value, gives "".
std::string QueryString(HKEY Key, const std::string& Name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(Key, Name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) return {};
  // The stored string need not be terminated: leave room for a terminator of our own.
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '\0');
  if (RegQueryValueExA(Key, Name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                       &size) != ERROR_SUCCESS)
    return {};
  buffer[size < buffer.size() ? size : buffer.size() - 1] = '\0';
  return std::string(buffer.data());
}

}  // namespace

bool ReadSetting(const std::string& Name, std::string& Value) {
  Value.clear();
  try {
    TRegistryKey key;
    if (!key.OpenForReading(HKEY_LOCAL_MACHINE, kSettingsKey)) return false;
    Value = QueryString(key.Handle(), Name);
    return true;
  } catch (...) {
    Value.clear();
    return false;
  }
}

bool ReadUserSetting(const std::string& Name, std::string& Value) {
  Value.clear();
  try {
    TRegistryKey key;
    if (!key.OpenForReading(HKEY_CURRENT_USER, kSettingsKey)) return false;
    Value = QueryString(key.Handle(), Name);
    return !Value.empty();
  } catch (...) {
    Value.clear();
    return false;
  }
}

bool WriteUserSetting(const std::string& Name, const std::string& Value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const LONG result = RegSetValueExA(key, Name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(Value.c_str()),
                                     static_cast<DWORD>(Value.size() + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}
