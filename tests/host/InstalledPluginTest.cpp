// The installed tree: a plug-in loaded from P/lib/vst finds its settings file in P/etc/xdg,
// through it the factory MIDI bindings, the factory presets and the manual. The test fixture
// installs the build into a temporary prefix first; no configuration folder of the machine is
// consulted (XDG folders point at an empty place).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

namespace fs = std::filesystem;

fs::path Prefix() {
  const char* prefix = std::getenv("ZUL5_TEST_INSTALL_PREFIX");
  return prefix != nullptr ? fs::path(prefix) : fs::path();
}

TEST(InstalledTree, HoldsPluginsSettingsFactoryDataAndManual) {
  const fs::path prefix = Prefix();
  ASSERT_FALSE(prefix.empty());
  for (const char* plugin : {"ZUL5_Mono_SC.so", "ZUL5_Stereo_SC.so", "ZUL5_Stereo.so"})
    EXPECT_TRUE(fs::exists(prefix / "lib/vst" / plugin)) << plugin;
  EXPECT_TRUE(fs::exists(prefix / "share/ZUL-5/Data/factory.qvm"));
  EXPECT_TRUE(fs::exists(prefix / "share/doc/ZUL-5/manual.html"));
  int programs = 0, banks = 0;
  for (const auto& entry : fs::directory_iterator(prefix / "share/ZUL-5/Presets")) {
    programs += entry.path().extension() == ".qvp" ? 1 : 0;
    banks += entry.path().extension() == ".qvb" ? 1 : 0;
  }
  EXPECT_EQ(programs, 16);
  EXPECT_EQ(banks, 1);
  std::ifstream conf(prefix / "etc/xdg/Quelvorn Audio/ZUL-5.conf");
  std::string text((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("InstallFolder=" + (prefix / "share/ZUL-5").string()), std::string::npos) << text;
}

TEST(InstalledTree, PluginFindsItsFactoryMidiBindingsAndPresets) {
  const fs::path prefix = Prefix();
  ASSERT_FALSE(prefix.empty());
  testhost::TPluginLibrary library((prefix / "lib/vst/ZUL5_Stereo.so").string());
  ASSERT_TRUE(library.Loaded());
  testhost::TPluginInstance plugin(library);
  plugin.Start();
  // Controller 16 is bound to "Thrshold" by the factory assignment file.
  plugin.SendMidi({{0, 0xB0, 16, 64}});
  std::vector<std::vector<float>> in(2, std::vector<float>(64)), out(2, std::vector<float>(64));
  plugin.ProcessReplacing(in, out, 64);
  EXPECT_EQ(plugin.GetParameter(kParamThreshold), 0.5f);

  std::string preset = (prefix / "share/ZUL-5/Presets/06 MIDI Gate I.qvp").string();
  EXPECT_EQ(plugin.Dispatch(vst::effVendorSpecific, vst::FourCC('Q', 'v', 'L', 'd'), 0, preset.data()), 1);
  EXPECT_EQ(plugin.Text(vst::effGetProgramName), "MIDI Gate I");
}

}  // namespace
