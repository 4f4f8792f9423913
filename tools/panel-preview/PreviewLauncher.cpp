// zul5-panel-preview: starts the preview program of the build named by --build (Stereo when
// none is named), which lies beside this one, with the same arguments.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::string build = "Stereo";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--build") == 0) build = argv[i + 1];
  }
  if (build != "Stereo" && build != "Stereo_SC" && build != "Mono_SC") {
    std::fprintf(stderr, "zul5-panel-preview: unknown build %s (Stereo, Stereo_SC or Mono_SC)\n", build.c_str());
    return 2;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path program =
      (error ? std::filesystem::path(argv[0]) : self).parent_path() / ("zul5-panel-preview-" + build);
  std::vector<char*> arguments(argv, argv + argc);
  arguments.push_back(nullptr);
  execv(program.c_str(), arguments.data());
  std::fprintf(stderr, "zul5-panel-preview: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}
