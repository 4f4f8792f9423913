// Linux settings: a read-only "Name=Value" file in the XDG configuration folders, or the file
// that ZUL5_SETTINGS_FILE names.
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"

namespace {

constexpr const char* kSettingsSubPath = "/Quelvorn Audio/ZUL-5.conf";
// A settings file holds three short lines; anything this large is not one.
constexpr std::streamsize kMaxSettingsFileSize = 64 * 1024;

std::string Environment(const char* Name) {
  const char* value = std::getenv(Name);
  return value != nullptr ? std::string(value) : std::string();
}

bool IsAbsolute(const std::string& Path) { return !Path.empty() && Path.front() == '/'; }

// The settings file of the installation this library belongs to: installed as
// P/lib/vst/<plug-in>, its settings are P/etc/xdg/Quelvorn Audio/ZUL-5.conf. This finds them
// for any install prefix without the user having to extend XDG_CONFIG_DIRS.
std::string InstalledTreeFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&InstalledTreeFile), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  const std::string library(info.dli_fname);
  if (!IsAbsolute(library)) return {};
  const std::string folder = library.substr(0, library.rfind('/'));
  return folder + "/../../etc/xdg" + kSettingsSubPath;
}

// The files to try, in order of precedence.
std::vector<std::string> CandidateFiles() {
  const std::string overrideFile = Environment("ZUL5_SETTINGS_FILE");
  if (!overrideFile.empty()) return {overrideFile};

  std::vector<std::string> files;
  std::string configHome = Environment("XDG_CONFIG_HOME");
  if (!IsAbsolute(configHome)) {
    const std::string home = Environment("HOME");
    configHome = IsAbsolute(home) ? home + "/.config" : std::string();
  }
  if (!configHome.empty()) files.push_back(configHome + kSettingsSubPath);

  std::string configDirs = Environment("XDG_CONFIG_DIRS");
  if (configDirs.empty()) configDirs = "/etc/xdg";
  std::string::size_type start = 0;
  while (start <= configDirs.size()) {
    auto end = configDirs.find(':', start);
    if (end == std::string::npos) end = configDirs.size();
    const std::string dir = configDirs.substr(start, end - start);
    if (IsAbsolute(dir)) files.push_back(dir + kSettingsSubPath);
    start = end + 1;
  }
  const std::string installed = InstalledTreeFile();
  if (!installed.empty()) files.push_back(installed);
  return files;
}

// Reads the first candidate file that opens. Answers whether one did.
bool ReadSettingsText(std::string& Text) {
  for (const std::string& file : CandidateFiles()) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream.is_open()) continue;
    Text.assign(kMaxSettingsFileSize, '\0');
    stream.read(Text.data(), kMaxSettingsFileSize);
    Text.resize(static_cast<std::size_t>(stream.gcount()));
    return true;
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
