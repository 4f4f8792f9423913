// Read-only access to the three installation values of the plug-in: InstallFolder, PresetDir
// and Manual.
//
// Windows keeps them as string values of HKEY_LOCAL_MACHINE "Software\Quelvorn Audio\ZUL-5".
// Linux keeps them in a small settings file of "Name=Value" lines ('#' starts a comment line),
// looked for in this order:
//   1. the file named by the environment variable ZUL5_SETTINGS_FILE (when it is set and not
//      empty, no other file is consulted);
//   2. $XDG_CONFIG_HOME/Quelvorn Audio/ZUL-5.conf ($XDG_CONFIG_HOME defaults to ~/.config);
//   3. <dir>/Quelvorn Audio/ZUL-5.conf for each dir of $XDG_CONFIG_DIRS (default /etc/xdg);
//   4. the files of the installed tree the plug-in library lies in (InstalledTreeSettingsFiles).
// The first file that can be opened is the only one read. Nothing here ever writes them.
//
// Apart from these, each user has preferences of the editor (its zoom), which are read and
// written: on Windows string values of HKEY_CURRENT_USER "Software\Quelvorn Audio\ZUL-5"; on
// Linux "Name=Value" lines of $XDG_CONFIG_HOME/Quelvorn Audio/ZUL-5 user.conf (~/.config when
// XDG_CONFIG_HOME is unset), or of the file ZUL5_USER_SETTINGS_FILE names. A file of its own,
// so that writing a preference never hides the installation's settings file.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Reads the string value Name into Value. A missing value (or missing key/file) gives the empty
// string. Answers whether the settings could be opened (the registry key, or a settings file),
// which says nothing about the value itself.
bool ReadSetting(const std::string& Name, std::string& Value);

// Folder + separator + Part1 + separator + Part2 ...: the folder is used exactly as given, so an
// empty folder gives a path from the root and a folder ending in a separator gives a doubled one.
std::string JoinPath(const std::string& Folder, std::initializer_list<std::string_view> Parts);

// Reads the user's preference Name into Value ("" when it is not set). Answers whether it is set.
bool ReadUserSetting(const std::string& Name, std::string& Value);
// Sets the user's preference Name to Value (no line breaks); the other preferences are kept.
// Answers whether it was stored.
bool WriteUserSetting(const std::string& Name, const std::string& Value);

namespace settings {

// The settings file's path below a configuration folder (Linux).
inline constexpr std::string_view kSettingsSubPath = "/Quelvorn Audio/ZUL-5.conf";

// Parses the text of a settings file and looks up Name. Lines are "Name=Value"; blanks around
// the name and the value are ignored, as is a carriage return at the end of a line. Lines whose
// first non-blank character is '#', and lines without '=', are skipped. The first line with a
// matching name (case-sensitive) wins. Answers whether the name was found.
bool FindSettingInText(std::string_view Text, std::string_view Name, std::string& Value);
// Text with the line of Name replaced by "Name=Value", or that line appended.
std::string ReplaceSettingInText(std::string_view Text, std::string_view Name, std::string_view Value);
// The settings files of the installed tree a plug-in library at LibraryPath (absolute, '/'
// separated) belongs to, in order: P/etc/xdg/Quelvorn Audio/ZUL-5.conf, and P/share/ZUL-5/ZUL-5.conf
// (where the Debian package keeps it: dpkg takes no file in /etc with a space in its path as
// a configuration file), for a library in P/lib/vst and for one in an LV2 bundle folder
// ("….lv2") in P/lib/lv2. None for a relative path.
std::vector<std::string> InstalledTreeSettingsFiles(std::string_view LibraryPath);

}  // namespace settings
