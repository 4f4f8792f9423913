// Platform-independent parts of the settings layer: path joining and the settings-file syntax.
#include "platform/settings/Settings.h"

namespace {

// Carriage return counts as a blank, so a file with CRLF endings parses as with LF: " a = b\r"
// gives "a = b", and a line of blanks only gives an empty view.
std::string_view TrimBlanks(std::string_view Text) {
  constexpr std::string_view kBlanks = " \t\r";
  const auto first = Text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = Text.find_last_not_of(kBlanks);
  return Text.substr(first, last - first + 1);
}

}  // namespace

std::string JoinPath(const std::string& Folder, std::initializer_list<std::string_view> Parts) {
  std::string path = Folder;
  for (std::string_view part : Parts) {
    path += kPathSeparator;
    path += part;
  }
  return path;
}

namespace settings {

bool FindSettingInText(std::string_view Text, std::string_view Name, std::string& Value) {
  while (!Text.empty()) {
    const auto end = Text.find('\n');
    const std::string_view line = Text.substr(0, end);
    // With no '\n' left, the rest is the last line and Text becomes empty, so a final newline
    // yields no extra empty line.
    Text = end == std::string_view::npos ? std::string_view{} : Text.substr(end + 1);

    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.front() == '#') continue;
    const auto equals = content.find('=');
    if (equals == std::string_view::npos) continue;
    if (TrimBlanks(content.substr(0, equals)) != Name) continue;
    // The value is split at the first '=', so "A=b=c" gives "b=c", and "A=" is found with an empty
    // value.
    Value = std::string(TrimBlanks(content.substr(equals + 1)));
    return true;
  }
  return false;
}

std::string ReplaceSettingInText(std::string_view Text, std::string_view Name, std::string_view Value) {
  std::string result;
  bool replaced = false;
  while (!Text.empty()) {
    const auto end = Text.find('\n');
    const std::string_view line = Text.substr(0, end);
    Text = end == std::string_view::npos ? std::string_view{} : Text.substr(end + 1);
    const std::string_view content = TrimBlanks(line);
    const auto equals = content.find('=');
    const bool isName = !content.empty() && content.front() != '#' && equals != std::string_view::npos &&
                        TrimBlanks(content.substr(0, equals)) == Name;
    if (isName && replaced) continue;  // a later duplicate would never be read: drop it
    if (isName) {
      // The matched line is rewritten in plain "Name=Value" form, losing its blanks; other lines
      // are kept as they were, and every output line ends in '\n' even when the input's last did
      // not.
      result.append(Name).append("=").append(Value);
      replaced = true;
    } else {
      result.append(line);
    }
    result.push_back('\n');
  }
  // Empty text thus becomes the single line "Name=Value\n".
  if (!replaced) result.append(Name).append("=").append(Value).push_back('\n');
  return result;
}

std::vector<std::string> InstalledTreeSettingsFiles(std::string_view LibraryPath) {
  if (LibraryPath.empty() || LibraryPath.front() != '/') return {};
  // No folder names are checked: "/usr/lib/vst/z.so" goes up two levels as "/usr/lib/vst/../..",
  // "/usr/lib/lv2/Z.lv2/z.so" up three; the ".." parts stay in the returned paths.
  std::string_view folder = LibraryPath.substr(0, LibraryPath.rfind('/'));
  // An LV2 bundle is a folder of its own inside P/lib/lv2.
  constexpr std::string_view kBundleEnd = ".lv2";
  const bool inBundle = folder.size() > kBundleEnd.size() && folder.substr(folder.size() - kBundleEnd.size()) == kBundleEnd;
  const std::string prefix = std::string(folder) + (inBundle ? "/../../.." : "/../..");
  return {prefix + "/etc/xdg" + std::string(kSettingsSubPath), prefix + "/share/ZUL-5/ZUL-5.conf"};
}

}  // namespace settings
