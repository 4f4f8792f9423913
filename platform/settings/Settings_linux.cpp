// Linux settings: a read-only "Name=Value" file in the XDG configuration folders, or the file
// that ZUL5_SETTINGS_FILE names.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"

namespace {

using settings::kSettingsSubPath;
// A settings file holds three short lines; anything this large is not one.
constexpr std::streamsize kMaxSettingsFileSize = 64 * 1024;

std::string Environment(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? std::string(value) : std::string();
}

bool IsAbsolute(const std::string& Path) { return !Path.empty() && Path.front() == '/'; }

std::string ConfigHome() {
  std::string configHome = Environment("XDG_CONFIG_HOME");
  if (IsAbsolute(configHome)) return configHome;
  const std::string home = Environment("HOME");
  return IsAbsolute(home) ? home + "/.config" : std::string();
}

std::string UserSettingsFile() {
  const std::string overrideFile = Environment("ZUL5_USER_SETTINGS_FILE");
  if (!overrideFile.empty()) return overrideFile;
  const std::string configHome = ConfigHome();
  return configHome.empty() ? std::string() : configHome + "/Quelvorn Audio/ZUL-5 user.conf";
}

bool ReadBounded(const std::string& File, std::string& Text) {
  std::ifstream stream(File, std::ios::binary);
  if (!stream.is_open()) return false;
  Text.assign(kMaxSettingsFileSize, '\0');
  stream.read(Text.data(), kMaxSettingsFileSize);
  Text.resize(static_cast<std::size_t>(stream.gcount()));
  return true;
}

// The settings files of the installation this library belongs to (see
// InstalledTreeSettingsFiles), for any install prefix without the user having to extend
// XDG_CONFIG_DIRS.
std::vector<std::string> InstalledTreeFiles() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&InstalledTreeFiles), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  return settings::InstalledTreeSettingsFiles(info.dli_fname);
}

// The files to try, in order of precedence.
std::vector<std::string> CandidateFiles() {
  const std::string overrideFile = Environment("ZUL5_SETTINGS_FILE");
  if (!overrideFile.empty()) return {overrideFile};

  std::vector<std::string> files;
  const std::string configHome = ConfigHome();
  if (!configHome.empty()) files.push_back(configHome + std::string(kSettingsSubPath));

  std::string configDirs = Environment("XDG_CONFIG_DIRS");
  if (configDirs.empty()) configDirs = "/etc/xdg";
  std::string::size_type start = 0;
  while (start <= configDirs.size()) {
    auto end = configDirs.find(':', start);
    if (end == std::string::npos) end = configDirs.size();
    const std::string dir = configDirs.substr(start, end - start);
    if (IsAbsolute(dir)) files.push_back(dir + std::string(kSettingsSubPath));
    start = end + 1;
  }
  for (const std::string& installed : InstalledTreeFiles()) files.push_back(installed);
  return files;
}

// Reads the first candidate file that opens. Answers whether one did.
bool ReadSettingsText(std::string& Text) {
  for (const std::string& file : CandidateFiles()) {
    if (ReadBounded(file, Text)) return true;
  }
  return false;
}

}  // namespace

bool ReadSetting(const std::string& Name, std::string& Value) {
  Value.clear();
  try {
    std::string text;
    if (!ReadSettingsText(text)) return false;
    if (!settings::FindSettingInText(text, Name, Value)) Value.clear();
    return true;
  } catch (...) {
    // Out of memory while reading: behave as if there were no settings.
    Value.clear();
    return false;
  }
}

bool ReadUserSetting(const std::string& Name, std::string& Value) {
  Value.clear();
  try {
    std::string text;
    const std::string file = UserSettingsFile();
    if (file.empty() || !ReadBounded(file, text)) return false;
    if (settings::FindSettingInText(text, Name, Value)) return true;
  } catch (...) {
  }
  Value.clear();
  return false;
}

// Written to a file beside it and renamed over it, so that a crash never leaves half a file.
bool WriteUserSetting(const std::string& Name, const std::string& Value) {
  if (Value.find_first_of("\r\n") != std::string::npos) return false;
  try {
    const std::string file = UserSettingsFile();
    if (file.empty()) return false;
    std::string text;
    ReadBounded(file, text);
    text = settings::ReplaceSettingInText(text, Name, Value);
    std::error_code error;
    const std::filesystem::path path(file);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    const std::string temporary = file + ".new";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      if (!out) return false;
      out << text;
      out.flush();
      if (!out) return false;
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
      std::remove(temporary.c_str());
      return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}
