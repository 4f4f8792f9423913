// Windows settings through the registry: the check creates the plug-in's key under
// HKEY_LOCAL_MACHINE in the private Wine prefix, reads it with the project's ReadSetting,
// writes a custom MIDI assignment file into the InstallFolder it names, and confirms that a
// plug-in instance created through the entry point follows that assignment. The key is
// removed again at the end.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "midi/MidiLearnFileManager.h"
#include "platform/settings/Settings.h"
#include "model/ParameterTable.h"
#include "support/PluginHost.h"
#include "windows/CheckSupport.h"
#include "windows/DialogCheck.h"

namespace {

constexpr const char* kVendorKey = "Software\\Quelvorn Audio";
constexpr const char* kPluginKey = "Software\\Quelvorn Audio\\ZUL-5";
constexpr std::uint8_t kLearntController = 20;

bool WriteSettingsKey(const std::string& installFolder, const std::string& presetDir, const std::string& manual) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPluginKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool written = true;
  for (const auto& [name, value] : {std::pair{"InstallFolder", installFolder}, {"PresetDir", presetDir}, {"Manual", manual}}) {
    written &= RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return written;
}

void RemoveSettingsKey() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kVendorKey); }

void CheckReadSetting(const std::string& installFolder) {
  std::string value = "stale";
  CHECK(ReadSetting("InstallFolder", value) && value == installFolder, "InstallFolder read back as '" + value + "'");
  CHECK(ReadSetting("Manual", value) && value == "C:\\ZUL-5\\Manual.pdf", "Manual read back as '" + value + "'");
  CHECK(ReadSetting("NotThere", value) && value.empty(), "a missing value must read as empty with the key present");
}

// The learnt controller, written with the project's own assignment writer, reaches a plug-in
// instance: its MIDI handler read InstallFolder from the registry when it was created.
void CheckAssignmentsThroughRegistry(const std::filesystem::path& installFolder) {
  std::filesystem::create_directories(installFolder / "Data");
  {
    TMidiLearnFileManager writer;
    CHECK(writer.InstallFolder() == installFolder.string(), "the assignment writer did not see InstallFolder");
    std::int32_t table[TMidiLearnFileManager::kControllerCount];
    std::fill(std::begin(table), std::end(table), -1);
    table[kLearntController] = kParamRange;
    writer.WriteAssignments(table);
    CHECK(writer.FlushPendingWrites(), "custom assignment file not written");
  }
  CHECK(std::filesystem::exists(installFolder / "Data" / "custom.qvm"), "custom.qvm missing under InstallFolder\\Data");

  testhost::TPluginLibrary library(testhost::PluginPath("ZUL5_Stereo"));
  testhost::TPluginInstance plugin(library);
  plugin.Start();
  const float before = plugin.GetParameter(kParamRange);
  plugin.SendMidi({{0, 0xB0, kLearntController, 32}});
  std::vector<std::vector<float>> in(2, std::vector<float>(64)), out(2, std::vector<float>(64));
  plugin.ProcessReplacing(in, out, 64);
  const float after = plugin.GetParameter(kParamRange);
  CHECK(before != 0.25f && after == 0.25f,
        "controller 20 did not move Range (" + std::to_string(before) + " -> " + std::to_string(after) +
            "): the registry's InstallFolder was not used");
}

}  // namespace

void RunPlatformChecks(const std::filesystem::path& scratch, bool withDialogs) {
  RemoveSettingsKey();
  std::string value = "stale";
  CHECK(!ReadSetting("InstallFolder", value) && value.empty(), "settings key present before the check created it");

  const std::filesystem::path installFolder = std::filesystem::absolute(scratch / "install");
  CHECK(WriteSettingsKey(installFolder.string(), std::filesystem::absolute(scratch / "presets").string(),
                         "C:\\ZUL-5\\Manual.pdf"),
        "cannot create the settings key");
  CheckReadSetting(installFolder.string());
  CheckAssignmentsThroughRegistry(installFolder);
  if (withDialogs) {
    // The preset dialogs open in the PresetDir of the key.
    std::filesystem::create_directories(scratch / "presets");
    RunDialogChecks(std::filesystem::absolute(scratch / "presets"));
  }
  RemoveSettingsKey();
  CHECK(!ReadSetting("InstallFolder", value), "settings key still readable after removal");
}
