// The LV2 editor through its entry point under a real X server, in a minimal UI host of our own
// that drives a real instance of the plug-in as hosts do: the host's control values are the
// plug-in's control ports, the UI's writes land there, the meter ports go back to the UI. The
// editor opens in the host's window at the host's scale (unless the user chose a zoom step),
// says its size through ui:resize, and a knob drag reaches the plug-in inside a touch.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "editor/PanelTable.h"
#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "presets/PresetTestSupport.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "support/Lv2TestInstance.h"
#include "window/X11TestHost.h"

namespace {

using namespace std::chrono_literals;
using lv2_layout::TVariant;

struct TCall {
  char Kind;  // 'w' write, 'g' grab, 'r' release
  std::uint32_t Port;
  float Value;
};

// The host: a plug-in instance with every port connected, its window, and the UI's features.
class TLv2UiHost {
 public:
  TLv2UiHost(testsupport::TX11TestHost& HostWindow, const TVariant& Variant)
      : Dsp(Variant, 48000.0), FWindow(HostWindow), FVariant(Variant) {
    const auto& layout = Variant.Layout;
    In.assign(static_cast<std::size_t>(layout.MainInputs + layout.SideInputs), std::vector<float>(kBlock));
    Out.assign(static_cast<std::size_t>(layout.Outputs), std::vector<float>(kBlock));
    Dsp.ConnectAll(In, Out);
    // The ports start at the defaults of the plug-in's description: the first program's values.
    TProgramRecord first{};
    FillFactoryProgram(first, 0);
    for (const int parameter : lv2_layout::kControlParameters)
      Dsp.Control(parameter) = lv2_layout::DisplayOf(parameter, first.Values[parameter]);
    Dsp.Descriptor->activate(Dsp.Handle);
  }
  ~TLv2UiHost() { Close(); }

  // Opens the UI in the host's window; Scale 0 passes no scale factor.
  bool Open(float Scale) {
    const auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(Dsp.Symbol("lv2ui_descriptor"));
    if (entry == nullptr || (FUi = entry(0)) == nullptr) return false;
    FScale = Scale;
    const LV2_URID floatType = Dsp.Map(LV2_ATOM__Float);
    FOptions = {{LV2_OPTIONS_INSTANCE, 0, Dsp.Map(LV2_UI__scaleFactor), sizeof(float), floatType, &FScale},
                {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    FFeatureList = {{LV2_UI__parent, FWindow.ParentHandle()},
                    {LV2_UI__resize, &FResize},
                    {LV2_UI__touch, &FTouch},
                    {LV2_URID__map, Dsp.UridMap()},
                    {LV2_INSTANCE_ACCESS_URI, Dsp.Handle}};
    if (Scale > 0.0f) FFeatureList.push_back({LV2_OPTIONS__options, FOptions.data()});
    std::vector<const LV2_Feature*> features;
    for (const LV2_Feature& feature : FFeatureList) features.push_back(&feature);
    features.push_back(nullptr);
    FHandle = FUi->instantiate(FUi, FVariant.Uri, ZUL5_LV2_BUNDLE "/", &TLv2UiHost::Write, this, &Widget, features.data());
    if (FHandle == nullptr) return false;
    FIdle = static_cast<const LV2UI_Idle_Interface*>(FUi->extension_data(LV2_UI__idleInterface));
    // As hosts do: the UI hears every control's value first.
    for (int c = FVariant.Layout.FirstControl(); c < FVariant.Layout.FirstMeter(); ++c)
      FUi->port_event(FHandle, static_cast<uint32_t>(c), sizeof(float), 0, &Dsp.Controls[static_cast<std::size_t>(c)]);
    return FIdle != nullptr;
  }
  void Close() {
    if (FHandle != nullptr) FUi->cleanup(FHandle);
    FHandle = nullptr;
  }
  // The host's idle calls for a while.
  void IdleFor(std::chrono::milliseconds Time) {
    const auto end = std::chrono::steady_clock::now() + Time;
    do {
      EXPECT_EQ(FIdle->idle(FHandle), 0);
      std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < end);
  }
  // Runs the plug-in on a steady tone of Level for Seconds, with a controller move at the start
  // when Controller is set, and hands the meters to the UI.
  void RunTone(float Level, double Seconds, int Controller = -1, int Value = 0) {
    for (int block = 0; block < static_cast<int>(Seconds * 48000.0) / kBlock; ++block) {
      Dsp.ClearMidi();
      if (block == 0 && Controller >= 0)
        Dsp.AddMidi(0, 0xB0, static_cast<std::uint8_t>(Controller), static_cast<std::uint8_t>(Value));
      for (auto& plane : In)
        for (int i = 0; i < kBlock; ++i)
          plane[static_cast<std::size_t>(i)] = Level * static_cast<float>(std::sin(0.0654 * (block * kBlock + i)));
      Dsp.Run(kBlock);
    }
    TellMeters();
  }
  // Hands the meter ports' values to the UI.
  void TellMeters() {
    for (int m = 0; m < FVariant.Layout.Meters; ++m) {
      const auto port = static_cast<uint32_t>(FVariant.Layout.FirstMeter() + m);
      FUi->port_event(FHandle, port, sizeof(float), 0, &Dsp.Controls[port]);
    }
  }
  // A click in the middle of a control of the panel's window.
  void Click(Window Panel, const panel::TBox& Box) {
    FWindow.MoveTo(Panel, Box.Left + Box.Width / 2, Box.Top + Box.Height / 2);
    FWindow.Button(true);
    IdleFor(30ms);
    FWindow.Button(false);
    IdleFor(60ms);
  }
  // A vertical drag from the middle of a control, Pixels upwards in steps of 5.
  void Drag(Window Panel, const panel::TBox& Box, int Pixels) {
    const int x = Box.Left + Box.Width / 2, y = Box.Top + Box.Height / 2;
    FWindow.MoveTo(Panel, x, y);
    FWindow.Button(true);
    IdleFor(20ms);
    for (int moved = 5; moved <= Pixels; moved += 5) {
      FWindow.MoveTo(Panel, x, y - moved);
      IdleFor(10ms);
    }
    FWindow.Button(false);
    IdleFor(50ms);
  }
  // The host moves a control (its own slider, a preset, automation) and tells the UI.
  void HostSets(int Parameter, float Value) {
    Dsp.Control(Parameter) = Value;
    const auto port = static_cast<uint32_t>(FVariant.Layout.FirstControl() + lv2_layout::ControlOf(Parameter));
    FUi->port_event(FHandle, port, sizeof(float), 0, &Value);
  }
  float Meter() { return Dsp.Controls[static_cast<std::size_t>(FVariant.Layout.FirstMeter())]; }
  Window UiWindow() const { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(Widget)); }

  testsupport::TLv2Instance Dsp;
  std::vector<TCall> Calls;
  std::vector<std::pair<int, int>> Sizes;
  LV2UI_Widget Widget = nullptr;
  // Whether the host's window takes the sizes the UI asks for after the first (some hosts agree
  // and stay as they are).
  bool FollowsResize = true;

 private:
  static constexpr int kBlock = 512;

  static void Write(LV2UI_Controller Controller, uint32_t Port, uint32_t Size, uint32_t Protocol, const void* Buffer) {
    auto& host = *static_cast<TLv2UiHost*>(Controller);
    ASSERT_EQ(Size, sizeof(float));
    ASSERT_EQ(Protocol, 0u);
    const float value = *static_cast<const float*>(Buffer);
    host.Calls.push_back({'w', Port, value});
    host.Dsp.Controls.at(Port) = value;
  }
  static void Touch(LV2UI_Feature_Handle Handle, uint32_t Port, bool Grabbed) {
    static_cast<TLv2UiHost*>(Handle)->Calls.push_back({Grabbed ? 'g' : 'r', Port, 0.0f});
  }
  static int Resize(LV2UI_Feature_Handle Handle, int Width, int Height) {
    auto& host = *static_cast<TLv2UiHost*>(Handle);
    host.Sizes.emplace_back(Width, Height);
    if (host.Sizes.size() == 1 || host.FollowsResize) host.FWindow.Resize(Width, Height);
    return 0;
  }

  testsupport::TX11TestHost& FWindow;
  TVariant FVariant;
  std::vector<std::vector<float>> In, Out;
  const LV2UI_Descriptor* FUi = nullptr;
  LV2UI_Handle FHandle = nullptr;
  const LV2UI_Idle_Interface* FIdle = nullptr;
  float FScale = 0.0f;
  std::vector<LV2_Options_Option> FOptions;
  std::vector<LV2_Feature> FFeatureList;
  LV2UI_Resize FResize{this, &TLv2UiHost::Resize};
  LV2UI_Touch FTouch{this, &TLv2UiHost::Touch};
};

class Lv2UiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(XHost.Ready()) << "needs an X server with XTest (run through scripts/with-xvfb.sh)"; }

  testsupport::TTempFolder Folder;
  testsupport::TScopedEnvironment UserSettings{"ZUL5_USER_SETTINGS_FILE", Folder.File("user.conf")};
  testsupport::TX11TestHost XHost;
};

TEST_F(Lv2UiTest, OpensInTheHostsWindowAtTheHostsScaleUnlessTheUserChoseAStep) {
  struct TCase {
    float Scale;
    const char* Preference;  // the user's zoom setting, null for none
    std::pair<int, int> Size;
  };
  const TCase cases[] = {{0.0f, nullptr, {514, 414}},
                         {1.5f, nullptr, {771, 621}},
                         {2.0f, nullptr, {1028, 828}},
                         {1.3f, nullptr, {643, 518}},
                         {2.0f, "Zoom=125\n", {643, 518}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.Scale << (c.Preference != nullptr ? ", user's step 125" : ""));
    std::filesystem::remove(Folder.File("user.conf"));
    if (c.Preference != nullptr) std::ofstream(Folder.File("user.conf")) << c.Preference;
    TLv2UiHost host(XHost, lv2_layout::kStereo);
    ASSERT_TRUE(host.Open(c.Scale));
    host.IdleFor(50ms);
    EXPECT_EQ(host.Sizes, (std::vector<std::pair<int, int>>{c.Size})) << "told through ui:resize";
    EXPECT_EQ(XHost.SizeOf(host.UiWindow()), c.Size);
    EXPECT_EQ(XHost.Children(XHost.HostWindow()), std::vector<Window>{host.UiWindow()});
    ASSERT_EQ(XHost.Children(host.UiWindow()).size(), 1u) << "the panel's window";
    EXPECT_EQ(XHost.SizeOf(XHost.Children(host.UiWindow())[0]), c.Size);
    host.Close();
    EXPECT_TRUE(XHost.Children(XHost.HostWindow()).empty()) << "cleanup leaves nothing behind";
  }
}

// A zoom step chosen in the panel: the host hears the new size, the window it was handed keeps
// its handle and takes the size, and the panel inside it is drawn anew at the step. A host that
// agrees and keeps its window as it was gets the message that the editor must be reopened.
TEST_F(Lv2UiTest, AZoomStepChosenInThePanelResizesTheWindowTheHostHolds) {
  for (const bool follows : {true, false}) {
    SCOPED_TRACE(follows ? "the host's window grows" : "the host's window stays");
    std::filesystem::remove(Folder.File("user.conf"));
    TLv2UiHost host(XHost, lv2_layout::kStereo);
    host.FollowsResize = follows;
    XHost.Resize(514, 414);
    ASSERT_TRUE(host.Open(0.0f));
    host.IdleFor(50ms);
    const Window holder = host.UiWindow();
    host.Click(XHost.Children(holder).at(0), panel::PanelBounds(panel::Row(panel::TRow::ZoomButton)));
    // The menu's third item, 150 %, at 100 %: items of 74 x 18 below a padding of 4.
    host.Click(XHost.Children(holder).at(0), {panel::kZoomMenuLeft + 4, panel::kZoomMenuTop + 4 + 2 * 18, 74, 18});
    XHost.MoveTo(XHost.HostWindow(), 5000, 5000);  // no tool tip
    host.IdleFor(100ms);
    EXPECT_EQ(host.Sizes, (std::vector<std::pair<int, int>>{{514, 414}, {771, 621}}));
    EXPECT_EQ(host.UiWindow(), holder);
    EXPECT_EQ(XHost.SizeOf(holder), (std::pair{771, 621}));
    const auto panels = XHost.Children(holder);
    ASSERT_EQ(panels.size(), 1u) << "the old panel window is gone";
    EXPECT_EQ(XHost.SizeOf(panels[0]), (std::pair{771, 621}));
    std::ifstream settings(Folder.File("user.conf"));
    const std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Zoom=150"), std::string::npos) << "remembered as the user's step";

    const auto shown = XHost.Capture(panels[0], 771, 621);
    host.IdleFor(1700ms);
    if (follows) {
      const auto later = XHost.Capture(panels[0], 771, 621);
      EXPECT_TRUE(later == shown) << "no message";
      continue;
    }
    // The host kept its window: the panel is drawn whole at the step the window has, never
    // cropped, with the message over it; the chosen step stays remembered for the next open.
    EXPECT_EQ(XHost.SizeOf(holder), (std::pair{514, 414}));
    const auto kept = XHost.Children(holder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(XHost.SizeOf(kept[0]), (std::pair{514, 414}));
    const auto message = XHost.Capture(kept[0], 514, 414);
    const std::uint32_t background = message[static_cast<std::size_t>(2 * 514 + 2)];
    EXPECT_NE(background, 0u) << "drawn, not black";
    std::ifstream again(Folder.File("user.conf"));
    const std::string stored((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("Zoom=150"), std::string::npos);
  }
}

// A smaller step in a host that keeps its larger window: the panel goes back to the step the
// window has, whole, with the message, never drawn small in a corner of an undrawn window.
TEST_F(Lv2UiTest, ASmallerStepInAHostThatKeepsItsWindowLeavesNoUndrawnArea) {
  std::ofstream(Folder.File("user.conf")) << "Zoom=150\n";
  TLv2UiHost host(XHost, lv2_layout::kStereo);
  host.FollowsResize = false;  // only the size at the open
  ASSERT_TRUE(host.Open(0.0f));
  host.IdleFor(50ms);
  const Window holder = host.UiWindow();
  ASSERT_EQ(XHost.SizeOf(holder), (std::pair{771, 621}));
  const auto scaled = [](const panel::TBox& Box) {
    return panel::TBox{panel::Scaled(Box.Left, 150), panel::Scaled(Box.Top, 150), panel::Scaled(Box.Width, 150),
                       panel::Scaled(Box.Height, 150)};
  };
  host.Click(XHost.Children(holder).at(0), scaled(panel::PanelBounds(panel::Row(panel::TRow::ZoomButton))));
  host.Click(XHost.Children(holder).at(0), scaled({panel::kZoomMenuLeft + 4, panel::kZoomMenuTop + 4, 74, 18}));
  XHost.MoveTo(XHost.HostWindow(), 5000, 5000);
  host.IdleFor(100ms);
  EXPECT_EQ(host.Sizes.back(), (std::pair{514, 414})) << "the smaller size is asked for";
  host.IdleFor(1700ms);
  EXPECT_EQ(XHost.SizeOf(holder), (std::pair{771, 621}));
  const auto panels = XHost.Children(holder);
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_EQ(XHost.SizeOf(panels[0]), (std::pair{771, 621})) << "the whole window is drawn";
  std::ifstream settings(Folder.File("user.conf"));
  const std::string text((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Zoom=100"), std::string::npos) << "the next open is at the chosen step";
}

// A host's window larger than the panel (Ardour keeps a window's size when the editor reopens at
// a smaller step) shows the panel's frame colour around the panel, never an undrawn margin; when
// the window fits again, so does the holder.
TEST_F(Lv2UiTest, AHostWindowLargerThanThePanelIsFilled) {
  TLv2UiHost host(XHost, lv2_layout::kStereo);
  ASSERT_TRUE(host.Open(0.0f));
  host.IdleFor(50ms);
  const Window holder = host.UiWindow();
  XHost.Resize(800, 700);
  host.IdleFor(700ms);
  EXPECT_EQ(XHost.SizeOf(holder), (std::pair{800, 700}));
  EXPECT_EQ(XHost.SizeOf(XHost.Children(holder).at(0)), (std::pair{514, 414})) << "the panel keeps its step";
  const auto pixels = XHost.Capture(holder, 800, 700);
  EXPECT_EQ(pixels[static_cast<std::size_t>(650 * 800 + 750)], 0x232528u) << "the frame's colour";
  XHost.Resize(514, 414);
  host.IdleFor(700ms);
  EXPECT_EQ(XHost.SizeOf(holder), (std::pair{514, 414}));
}

// A drag on the Threshold knob: the host hears grab, the new values and release, the plug-in's
// port takes them, and the gate closes on a tone it let through before; the meter port that says
// so reaches the panel's meters.
TEST_F(Lv2UiTest, AKnobDragReachesThePluginAndTheMetersComeBack) {
  for (const TVariant& variant : lv2_layout::kVariants) {
    SCOPED_TRACE(variant.Name);
    std::filesystem::remove(Folder.File("user.conf"));
    TLv2UiHost host(XHost, variant);
    ASSERT_TRUE(host.Open(0.0f));
    host.IdleFor(50ms);
    host.RunTone(0.1f, 0.25);
    EXPECT_GT(host.Meter(), 0.9f) << "a tone at -20 dB passes the first program's threshold";
    host.IdleFor(50ms);
    const Window panel = XHost.Children(host.UiWindow()).at(0);
    const panel::TBox meter = panel::PanelBounds(panel::Row(panel::TRow::GainMeterLeft));
    const auto open = XHost.Capture(panel, 514, 414);

    host.Drag(panel, panel::PanelBounds(panel::Row(panel::TRow::ThresholdKnob)), 100);

    const auto port = static_cast<std::uint32_t>(variant.Layout.FirstControl() + lv2_layout::ControlOf(kParamThreshold));
    ASSERT_GE(host.Calls.size(), 4u);
    EXPECT_EQ(host.Calls.front().Kind, 'g');
    EXPECT_EQ(host.Calls.back().Kind, 'r');
    float last = -1000.0f;
    for (std::size_t i = 0; i < host.Calls.size(); ++i) {
      EXPECT_EQ(host.Calls[i].Port, port);
      if (i == 0 || i + 1 == host.Calls.size()) continue;
      EXPECT_EQ(host.Calls[i].Kind, 'w');
      EXPECT_GT(host.Calls[i].Value, last) << "upwards, in dB";
      last = host.Calls[i].Value;
    }
    EXPECT_GT(last, -15.0f);
    EXPECT_EQ(host.Dsp.Controls[port], last);

    host.RunTone(0.1f, 2.0);
    EXPECT_LT(host.Meter(), 0.2f) << "the gate closed on the tone (threshold " << last << " dB)";
    host.IdleFor(100ms);
    const auto shut = XHost.Capture(panel, 514, 414);
    int changed = 0;
    for (int row = meter.Top; row < meter.Top + meter.Height; ++row)
      for (int column = meter.Left; column < meter.Left + meter.Width; ++column)
        changed += open[static_cast<std::size_t>(row * 514 + column)] != shut[static_cast<std::size_t>(row * 514 + column)];
    EXPECT_GT(changed, meter.Width * 4) << "the meter fell";
  }
}

// Whatever changes what the plug-in plays reaches the panel within a few idle calls, whichever
// side made the change: a program loaded through the panel's Load button (its file chosen in a
// zenity stand-in), a preset the host applies port by port, one control the host moves. The
// panel then shows exactly what a panel opened afresh on the same ports shows.
TEST_F(Lv2UiTest, ThePanelShowsWhatThePluginPlaysWhicheverSideChangedIt) {
  const std::filesystem::path programs = Folder.Path() / "bin";
  std::filesystem::create_directories(programs);
  const std::string answer = Folder.File("answer.txt");
  std::ofstream(programs / "zenity") << "#!/bin/sh\n/bin/cat '" << answer << "'\n";
  std::filesystem::permissions(programs / "zenity", std::filesystem::perms::owner_all);
  testsupport::TScopedEnvironment path("PATH", programs.string());
  testsupport::TScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  testsupport::TScopedEnvironment runtime("XDG_RUNTIME_DIR", std::nullopt);
  // "Tight Drum Gate" as a program file.
  const std::string drums = Folder.File("drums.qvp");
  {
    TCustomVSTMidiPlugin writer([](vst::AEffect*, vst::Int32, vst::Int32, vst::IntPtr, void*, float) -> vst::IntPtr { return 0; });
    writer.setProgram(8);
    ASSERT_TRUE(writer.Core().SaveProgramFile(drums));
  }
  TProgramRecord drumProgram{}, voiceProgram{};
  FillFactoryProgram(drumProgram, 8);
  FillFactoryProgram(voiceProgram, 3);

  TLv2UiHost host(XHost, lv2_layout::kStereo);
  ASSERT_TRUE(host.Open(0.0f));
  host.TellMeters();
  host.IdleFor(80ms);
  const auto shown = [&] { return XHost.Capture(XHost.Children(host.UiWindow()).at(0), 514, 414); };
  const auto reopened = [&] {
    host.Close();
    EXPECT_TRUE(host.Open(0.0f));
    host.TellMeters();
    host.IdleFor(100ms);
    return shown();
  };
  const auto first = shown();

  std::ofstream(answer) << drums << "\n";
  host.Click(XHost.Children(host.UiWindow()).at(0), panel::PanelBounds(panel::Row(panel::TRow::LoadButton)));
  const float drumThreshold = lv2_layout::DisplayOf(kParamThreshold, drumProgram.Values[kParamThreshold]);
  for (int i = 0; i < 100 && host.Dsp.Control(kParamThreshold) != drumThreshold; ++i) host.IdleFor(20ms);
  ASSERT_EQ(host.Dsp.Control(kParamThreshold), drumThreshold) << "the loaded program reached the host's ports";
  host.IdleFor(100ms);
  const auto loaded = shown();
  EXPECT_TRUE(loaded != first);
  EXPECT_TRUE(loaded == reopened()) << "a loaded program";

  for (const int parameter : lv2_layout::kControlParameters)
    host.HostSets(parameter, lv2_layout::DisplayOf(parameter, voiceProgram.Values[parameter]));
  host.IdleFor(100ms);
  const auto preset = shown();
  EXPECT_TRUE(preset != loaded);
  EXPECT_TRUE(preset == reopened()) << "a host preset";

  host.HostSets(kParamThreshold, -5.0f);
  host.IdleFor(100ms);
  const auto control = shown();
  EXPECT_TRUE(control != preset);
  EXPECT_TRUE(control == reopened()) << "a host control";

  // A host that sets the ports and tells the UI nothing (Qtractor applies its LV2 presets so):
  // the panel follows what the instance takes once it runs.
  for (const int parameter : lv2_layout::kControlParameters)
    host.Dsp.Control(parameter) = lv2_layout::DisplayOf(parameter, drumProgram.Values[parameter]);
  host.IdleFor(50ms);
  EXPECT_TRUE(shown() == control) << "nothing changes before the instance runs";
  for (int look = 0; look < 3; ++look) {  // the host keeps running the plug-in
    host.RunTone(0.0f, 0.02);
    host.IdleFor(30ms);
  }
  const auto untold = shown();
  EXPECT_TRUE(untold != control);
  EXPECT_TRUE(untold == reopened()) << "a preset the UI was not told of";
}

// With access to the instance, the panel's MIDI learn arms the instance's own handler: a
// controller the instance receives is learnt for the clicked knob, drives it from then on, and
// the assignment file the VST build uses is written from the host's idle call.
TEST_F(Lv2UiTest, MidiLearnThroughThePanelUsesTheInstancesAssignments) {
  std::filesystem::create_directories(Folder.Path() / "Data");
  std::ofstream(Folder.File("ZUL-5.conf")) << "InstallFolder=" << Folder.Path().string() << "\n";
  testsupport::TScopedEnvironment settings("ZUL5_SETTINGS_FILE", Folder.File("ZUL-5.conf"));
  TLv2UiHost host(XHost, lv2_layout::kStereo);
  ASSERT_TRUE(host.Open(0.0f));
  host.IdleFor(50ms);
  const Window panel = XHost.Children(host.UiWindow()).at(0);
  host.Click(panel, panel::PanelBounds(panel::Row(panel::TRow::MidiSetupButton)));
  host.Click(panel, panel::PanelBounds(panel::Row(panel::TRow::MidiLearnButton)));
  host.Drag(panel, panel::PanelBounds(panel::Row(panel::TRow::ThresholdKnob)), 5);  // a touch picks the target
  host.RunTone(0.1f, 0.25);
  EXPECT_GT(host.Meter(), 0.9f);
  host.RunTone(0.1f, 2.0, 21, 127);  // learnt, and Threshold to the top
  EXPECT_LT(host.Meter(), 0.2f) << "the controller drives Threshold";
  host.IdleFor(100ms);
  const auto file = testsupport::ReadBytes(Folder.File("Data/custom.qvm"));
  ASSERT_EQ(file.size(), 543u) << "the assignment file is written";
  const std::size_t entry = 31 + 4 * 21;
  EXPECT_EQ(file[entry], kParamThreshold);
  EXPECT_EQ(file[entry + 1] | file[entry + 2] | file[entry + 3], 0);
}

TEST_F(Lv2UiTest, RefusesHostsItCannotWorkWith) {
  TLv2UiHost host(XHost, lv2_layout::kStereo);
  const auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(host.Dsp.Symbol("lv2ui_descriptor"));
  ASSERT_NE(entry, nullptr);
  const LV2UI_Descriptor* ui = entry(0);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(entry(1), nullptr);
  EXPECT_STREQ(ui->URI, lv2_layout::kStereo.UiUri);
  auto write = [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
  LV2UI_Widget widget = nullptr;
  const LV2_Feature parent{LV2_UI__parent, XHost.ParentHandle()};
  const LV2_Feature gone{LV2_UI__parent,
                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(XHost.DestroyedWindow()))};
  const LV2_Feature* withParent[] = {&parent, nullptr};
  const LV2_Feature* withGoneParent[] = {&gone, nullptr};
  const LV2_Feature* none[] = {nullptr};
  EXPECT_EQ(ui->instantiate(ui, lv2_layout::kStereo.Uri, ZUL5_LV2_BUNDLE "/", write, nullptr, &widget, none), nullptr)
      << "no parent window";
  EXPECT_EQ(ui->instantiate(ui, lv2_layout::kMonoSC.Uri, ZUL5_LV2_BUNDLE "/", write, nullptr, &widget, withParent),
            nullptr)
      << "another plug-in's URI";
  EXPECT_EQ(ui->instantiate(ui, lv2_layout::kStereo.Uri, ZUL5_LV2_BUNDLE "/", write, nullptr, &widget, withGoneParent),
            nullptr)
      << "a parent that is gone";
  EXPECT_EQ(ui->extension_data("http://example.org/none"), nullptr);
  // Port events the UI cannot use are ignored.
  LV2UI_Handle handle = ui->instantiate(ui, lv2_layout::kStereo.Uri, ZUL5_LV2_BUNDLE "/", write, nullptr, &widget,
                                        withParent);
  ASSERT_NE(handle, nullptr);
  const float value = 0.5f;
  const double wide = 0.5;
  ui->port_event(handle, 9999, sizeof value, 0, &value);
  ui->port_event(handle, 5, sizeof wide, 0, &wide);
  ui->port_event(handle, 5, sizeof value, 7, &value);
  ui->port_event(handle, 5, sizeof value, 0, nullptr);
  ui->cleanup(handle);
}

}  // namespace
