// Where the ZUL-5 libraries are found when no --plugin is given.
#pragma once

#include <string>
#include <vector>

namespace zul5::render {

// The ZUL-5 build that fits a file: ZUL5_Mono_SC for mono, ZUL5_Stereo for stereo, and
// ZUL5_Stereo_SC for stereo with a side-chain file. Throws TRenderError for other channel counts.
std::string DefaultPluginName(int channels, bool withSideChain);

// Folders searched, in order: the executable's own folder, ../plugins beside it, and the plug-in
// folder of the build tree the executable was built in.
std::vector<std::string> PluginSearchFolders();

// The first NAME.so in those folders; throws TRenderError naming the folders when none exists.
std::string LocatePlugin(const std::string& name);

}  // namespace zul5::render
