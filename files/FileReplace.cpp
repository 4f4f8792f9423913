/*
 * Writes the bytes into a freshly created hidden file in the target's directory, then renames it
 * over the target. A symbolic link is resolved first and the old permissions are copied to the new
 * file. The temporary file is removed on any failure.
 */
#include "files/FileReplace.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct TFileCloser {
  void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFilePointer = std::unique_ptr<std::FILE, TFileCloser>;

// Creates a new file beside Target, named after it, that nobody else uses.
TFilePointer CreateTemporaryBeside(const fs::path& Target, fs::path& TemporaryPath) {
  // Seeded once per thread; the exclusive open catches any name collision the suffix does not
  // avoid.
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    std::string name(1, '.');
    name.append(Target.filename().string()).append(suffix);
    TemporaryPath = Target;
    TemporaryPath.replace_filename(name);
    // "x": fail instead of opening a file that already exists.
    TFilePointer file(std::fopen(TemporaryPath.string().c_str(), "wbx"));
    if (file) return file;
    std::error_code error;
    // If the open failed and no file has that name, the cause is not a collision, so further names
    // would fail too.
    if (!fs::exists(TemporaryPath, error)) break;
  }
  return nullptr;
}

}  // namespace

bool ReplaceFileContents(const std::string& FileName, const std::uint8_t* Data, std::size_t Size) {
  try {
    fs::path target(FileName);
    std::error_code error;
    if (fs::is_symlink(target, error)) {
      const fs::path resolved = fs::canonical(target, error);
      // If the link cannot be resolved, the link's own path is kept.
      if (!error) target = resolved;
    }
    const fs::file_status previous = fs::status(target, error);

    fs::path temporaryPath;
    TFilePointer file = CreateTemporaryBeside(target, temporaryPath);
    if (!file) return false;
    const bool written = std::fwrite(Data, 1, Size, file.get()) == Size;
    // release() comes first so the closer does not close the file a second time and the close
    // result can be checked.
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed) {
      if (fs::is_regular_file(previous))
        fs::permissions(temporaryPath, previous.permissions(), error);
      fs::rename(temporaryPath, target, error);
      if (!error) return true;
    }
    fs::remove(temporaryPath, error);
    return false;
  } catch (...) {
    // Out of memory, or a name the platform cannot represent.
    return false;
  }
}
