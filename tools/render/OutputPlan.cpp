/*
 * Plans one render job per input and refuses the plan before anything is created when a write path
 * is unsafe to use. PlanJobs names each job's output and plot, either the given paths or, for a
 * batch, the input's file name under the output folder and its stem plus .png under the plot
 * folder. CheckCollisions then compares every write with every read and every earlier write by
 * TFileIdentity, which matches by device and inode when both files exist and by resolved path
 * otherwise. Only after the extension and writability checks pass are the batch folders created.
 */
#include "tools/render/OutputPlan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "tools/render/RenderError.h"

namespace zul5::render {

namespace fs = std::filesystem;

namespace {

// A trailing '/' counts even when the folder does not exist yet; a failed lookup goes into the
// error code and counts as not a folder.
bool NamesFolder(const std::string& path) {
  std::error_code error;
  return (!path.empty() && path.back() == '/') || fs::is_directory(path, error);
}

// Lower-cased byte by byte, so "Levels.PNG" gives ".png"; a path with no extension gives an empty
// string.
std::string LowerExtension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// What a path refers to: the file itself (device and inode, through every symbolic link) when
// it exists, and the path with ., .. and the links of its existing part resolved.
struct TFileIdentity {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Resolved;

  // stat follows symbolic links, so two links or two hard links to one file give the same device
  // and inode; when weakly_canonical fails, the lexically normalised absolute path, with links
  // unresolved, is used instead.
  explicit TFileIdentity(const std::string& path) {
#ifndef _WIN32
    // (Windows reports no inode numbers: there the resolved path alone identifies a file.)
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
      Exists = true;
      Device = status.st_dev;
      Inode = status.st_ino;
    }
#endif
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    Resolved = error ? fs::absolute(path).lexically_normal().string() : resolved.string();
  }

  // Inodes decide whenever both files exist, catching hard links that paths cannot; a
  // not-yet-written output falls back to the path, so "out/../in.wav" and "in.wav" match.
  bool SameAs(const TFileIdentity& other) const {
    if (Exists && other.Exists) return Device == other.Device && Inode == other.Inode;
    return Resolved == other.Resolved;
  }
};

struct TNamedPath {
  // Starts each error message about this path.
  std::string Role;  // "input", "--midi file", "plot", ...
  std::string Path;
};

// The files the render reads.
std::vector<TNamedPath> ReadPaths(const TRenderOptions& options) {
  std::vector<TNamedPath> paths;
  // Options left empty are not given and are not listed.
  for (const auto& input : options.Inputs) paths.push_back({"input", input});
  if (!options.SideChainPath.empty()) paths.push_back({"--sidechain file", options.SideChainPath});
  if (!options.MidiPath.empty()) paths.push_back({"--midi file", options.MidiPath});
  if (!options.Preset.empty()) paths.push_back({"--preset file", options.Preset});
  if (!options.PluginPath.empty()) paths.push_back({"--plugin library", options.PluginPath});
  return paths;
}

// Folder "plots/" and input "a/take1.wav" give "plots/take1.png".
std::string PlotName(const std::string& folder, const std::string& input) {
  return (fs::path(folder) / fs::path(input).stem()).string() + ".png";
}

void CheckPlotExtension(const std::string& plot) {
  const std::string extension = LowerExtension(plot);
  if (extension != ".png" && extension != ".svg") {
    throw TRenderError("--plot " + plot + ": give a .png or .svg file name (for example --plot levels.png), or a folder ending in /");
  }
}

// The nearest folder on the way up from path that exists; "." for a relative path without one.
fs::path ExistingAncestor(fs::path folder) {
  std::error_code error;
  // An empty folder is the current one; the climb stops at the root, whose parent is itself, or at
  // a relative path without a parent.
  if (folder.empty()) folder = ".";
  while (!fs::exists(folder, error) && folder.has_parent_path() && folder.parent_path() != folder) folder = folder.parent_path();
  return folder;
}

// The output's folder must exist (or, for a folder the batch creates, its nearest existing
// ancestor) and take new files; an existing output must not be a folder. The system's own
// reason is given when it does not.
void CheckWritable(const TNamedPath& output, bool folderCreatedByUs) {
  std::error_code error;
  // Checked first, so an existing folder at the output path gets its own message.
  if (fs::is_directory(output.Path, error)) throw TRenderError(output.Role + " " + output.Path + " is a folder; give a file name");
  fs::path folder = fs::path(output.Path).parent_path();
  if (folder.empty()) folder = ".";
  // The folder the batch will create is tested through the ancestor that create_directories builds
  // it under.
  if (folderCreatedByUs) folder = ExistingAncestor(folder);
  const auto refuse = [&](int reason) {
    throw TRenderError("cannot write " + output.Role + " " + output.Path + ": folder " + folder.string() + ": " + std::strerror(reason));
  };
#ifdef _WIN32
  // Windows: the folder must be one; whether it takes files shows when the output is written.
  if (!fs::is_directory(folder, error)) refuse(error ? error.value() : ENOTDIR);
#else
  // Opening with O_DIRECTORY separates a missing folder (ENOENT) from a file (ENOTDIR); only the
  // open's success matters, so the descriptor is closed at once.
  const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) refuse(errno);
  close(descriptor);
  // Creating a file needs write and search permission on the folder.
  if (access(folder.c_str(), W_OK | X_OK) != 0) refuse(errno);
#endif
}

// Read identities are taken once; write identities are appended as the loop goes, so every earlier
// write's identity is there for the inner comparison, and the first match throws.
void CheckCollisions(const std::vector<TNamedPath>& reads, const std::vector<TNamedPath>& writes) {
  std::vector<TFileIdentity> readIds, writeIds;
  for (const auto& read : reads) readIds.emplace_back(read.Path);
  for (std::size_t w = 0; w < writes.size(); ++w) {
    writeIds.emplace_back(writes[w].Path);
    for (std::size_t r = 0; r < reads.size(); ++r) {
      if (!writeIds[w].SameAs(readIds[r])) continue;
      // The same spelling of input and output gets the short message; a match through links, ".."
      // or other roles names both files.
      if (reads[r].Role == "input" && writes[w].Role == "output" && reads[r].Path == writes[w].Path) {
        throw TRenderError("output " + writes[w].Path + " is the input file itself; choose another name");
      }
      throw TRenderError(writes[w].Role + " " + writes[w].Path + " is the " + reads[r].Role + " " + reads[r].Path +
                         " (the same file); it would be destroyed, choose another name");
    }
    // Only earlier writes, so each pair is compared once.
    for (std::size_t v = 0; v < w; ++v) {
      if (writeIds[w].SameAs(writeIds[v])) {
        throw TRenderError(writes[w].Role + " " + writes[w].Path + " and " + writes[v].Role + " " + writes[v].Path +
                           " are the same file; choose two names");
      }
    }
  }
}

void CreateFolder(const std::string& folder, const std::string& role) {
  std::error_code error;
  fs::create_directories(folder, error);
  // Success is judged by the folder existing afterwards, so a folder that already existed passes.
  if (!fs::is_directory(folder)) throw TRenderError("cannot create " + role + " folder " + folder + ": " + error.message());
}

}  // namespace

std::vector<TRenderJob> PlanJobs(const TRenderOptions& options) {
  std::vector<TRenderJob> jobs;
  // A bench run gets jobs with empty output and plot paths and skips every check.
  if (options.Bench) {
    for (const auto& input : options.Inputs) jobs.push_back({input, "", "", &options});
    return jobs;
  }
  const bool plotFolder = !options.PlotPath.empty() && NamesFolder(options.PlotPath);
  if (!options.PlotPath.empty() && !plotFolder && options.OutputIsFolder) {
    throw TRenderError("with an output folder, --plot names a folder too (for example --plot plots/)");
  }
  std::set<std::string> names;
  for (const auto& input : options.Inputs) {
    std::string output = options.Output;
    if (options.OutputIsFolder) {
      const std::string name = fs::path(input).filename().string();
      // Inputs "a/x.wav" and "b/x.wav" would both write "out/x.wav".
      if (!names.insert(name).second) throw TRenderError("two inputs are named " + name + "; their outputs would collide");
      output = (fs::path(options.Output) / name).string();
    }
    const std::string plot = plotFolder ? PlotName(options.PlotPath, input) : options.PlotPath;
    jobs.push_back({input, output, plot, &options});
  }
  std::vector<TNamedPath> writes;
  for (const auto& job : jobs) {
    writes.push_back({"output", job.Output});
    if (!job.PlotPath.empty()) writes.push_back({"plot", job.PlotPath});
  }
  CheckCollisions(ReadPaths(options), writes);
  if (!options.PlotPath.empty() && !plotFolder) CheckPlotExtension(options.PlotPath);
  // Outputs use the output folder's flag, plots the plot folder's, to know whether the folder may
  // be missing yet.
  for (const auto& write : writes) CheckWritable(write, write.Role == "output" ? options.OutputIsFolder : plotFolder);
  // Created only now, so a failed check above leaves nothing behind.
  if (options.OutputIsFolder) CreateFolder(options.Output, "output");
  if (plotFolder) CreateFolder(options.PlotPath, "plot");
  return jobs;
}

}  // namespace zul5::render
