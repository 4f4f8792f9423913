/*
 * Finds an effect library on disk when none is named. DefaultPluginName picks a build by channel
 * count and by whether there is a side-chain file. PluginSearchFolders lists candidate folders
 * taken from the running executable's location plus one compile-time folder. LocatePlugin returns
 * the first of those folders that holds the name with the platform's library extension.
 */
#include "tools/render/PluginLocator.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include <filesystem>
#include <system_error>

#include "tools/render/RenderError.h"

#ifndef ZUL5_BUILD_PLUGIN_DIR
// Empty unless the build defines it; an empty value adds no folder in PluginSearchFolders.
#define ZUL5_BUILD_PLUGIN_DIR ""
#endif

namespace zul5::render {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr const char* kLibraryExtension = ".dll";

fs::path ExecutablePath(std::error_code& error) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A return equal to MAX_PATH means the path was cut short, so it counts as an error and the
  // folders derived from the executable are skipped.
  if (length == 0 || length == MAX_PATH) error = std::make_error_code(std::errc::filename_too_long);
  return fs::path(path);
}
#else
constexpr const char* kLibraryExtension = ".so";

fs::path ExecutablePath(std::error_code& error) { return fs::read_symlink("/proc/self/exe", error); }
#endif

}  // namespace

std::string DefaultPluginName(int channels, bool withSideChain) {
  if (channels == 1) return "ZUL5_Mono_SC";
  if (channels == 2) return withSideChain ? "ZUL5_Stereo_SC" : "ZUL5_Stereo";
  throw TRenderError("the input has " + std::to_string(channels) +
                     " channels; the ZUL-5 plug-ins take mono or stereo files (--plugin loads another effect)");
}

std::vector<std::string> PluginSearchFolders() {
  std::vector<std::string> folders;
  std::error_code error;
  const fs::path executable = ExecutablePath(error);
  // When the executable path is unknown, only the build folder, if one was defined, is searched.
  if (!error) {
    folders.push_back(executable.parent_path().string());
    // For an executable at /opt/x/bin/render this adds /opt/x/bin and then /opt/x/plugins.
    folders.push_back((executable.parent_path().parent_path() / "plugins").string());
  }
  if (std::string(ZUL5_BUILD_PLUGIN_DIR).size() > 0) folders.push_back(ZUL5_BUILD_PLUGIN_DIR);
  return folders;
}

std::string LocatePlugin(const std::string& name) {
  std::string searched;
  for (const auto& folder : PluginSearchFolders()) {
    const fs::path candidate = fs::path(folder) / (name + kLibraryExtension);
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return candidate.string();
    // Collected only for the error text, which lists every folder tried, in search order.
    searched += (searched.empty() ? "" : ", ") + folder;
  }
  throw TRenderError("cannot find " + name + kLibraryExtension + " (looked in " + searched + "); build it or give --plugin PATH");
}

}  // namespace zul5::render
