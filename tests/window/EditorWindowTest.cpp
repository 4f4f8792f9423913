// The editor inside a real X server: a test host window, the plug-in's editor opened into it,
// synthetic mouse and key input through XTest, in the three ways a host may drive the editor
// (regular idle calls, events handed to the published event procedure, no calls at all).
#include <X11/keysym.h>
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "midi/CustomMidiHandler.h"
#include "presets/PresetTestSupport.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "window/X11TestHost.h"

namespace {

using namespace std::chrono_literals;
using testsupport::TX11TestHost;

// What hosts were told through audioMasterAutomate; the editor's own thread may report too.
std::mutex gAutomationLock;
std::vector<std::pair<int, float>> gAutomation;
// The thread of every host call but the version query.
std::vector<std::thread::id> gCallerThreads;
// Begin edit, automate and end edit as "B3", "A3", "E3".
std::vector<std::string> gCalls;
// A lock of the host's own (recursive, as its user-interface thread takes it again when the
// editor calls back), taken in its automate handler when set: hosts that guard their automation
// data this way deadlock with a plug-in that calls them under a lock of its own.
std::recursive_mutex* gHostAutomationLock = nullptr;
// The host whose window follows the editor's size requests, when set; the sizes asked for.
testsupport::TX11TestHost* gResizingHost = nullptr;
std::vector<std::pair<int, int>> gSizeRequests;

// The vendor string the host answers (none when empty). Ardour's, "Linux Audio Systems", comes
// with Ardour's weakness: a thread of the host's that has not asked for the time since the host
// last entered the plug-in on it has no tempo map, and a call that records automation there
// would crash the real host. Such calls are counted here instead.
std::string gHostVendor;
constexpr const char* kArdourVendor = "Linux Audio Systems";
thread_local bool tHostTimeAsked = false;
std::atomic<int> gTimeRequests{0};
std::atomic<int> gCallsWithoutTime{0};

bool RecordsAutomation(vst::Int32 Opcode) {
  return Opcode == vst::audioMasterAutomate || Opcode == vst::audioMasterBeginEdit || Opcode == vst::audioMasterEndEdit ||
         Opcode == vst::audioMasterUpdateDisplay || Opcode == vst::audioMasterSizeWindow;
}

// The host enters the plug-in on this thread: whatever it fetched for the thread before is gone.
void HostEntersPlugin() { tHostTimeAsked = false; }

vst::IntPtr RecordingHost(vst::AEffect*, vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr, float opt) {
  if (opcode == vst::audioMasterVersion) return 2400;
  if (opcode == vst::audioMasterGetVendorString) {
    if (gHostVendor.empty() || ptr == nullptr) return 0;
    std::snprintf(static_cast<char*>(ptr), vst::kVstMaxVendorStrLen + 1, "%s", gHostVendor.c_str());
    return 1;
  }
  if (opcode == vst::audioMasterGetTime) {
    tHostTimeAsked = true;
    ++gTimeRequests;
    return 0;
  }
  if (gHostVendor == kArdourVendor && RecordsAutomation(opcode) && !tHostTimeAsked) ++gCallsWithoutTime;
  if (opcode == vst::audioMasterSizeWindow) {
    gSizeRequests.emplace_back(index, static_cast<int>(value));
    if (gResizingHost == nullptr) return 0;
    gResizingHost->Resize(index, static_cast<int>(value));
    return 1;
  }
  std::unique_lock<std::recursive_mutex> hostLock;
  if (opcode == vst::audioMasterAutomate && gHostAutomationLock != nullptr)
    hostLock = std::unique_lock<std::recursive_mutex>(*gHostAutomationLock);
  std::lock_guard lock(gAutomationLock);
  gCallerThreads.push_back(std::this_thread::get_id());
  if (opcode == vst::audioMasterAutomate) gAutomation.emplace_back(index, opt);
  if (opcode == vst::audioMasterAutomate) gCalls.push_back("A" + std::to_string(index));
  if (opcode == vst::audioMasterBeginEdit) gCalls.push_back("B" + std::to_string(index));
  if (opcode == vst::audioMasterEndEdit) gCalls.push_back("E" + std::to_string(index));
  return 0;
}

std::size_t CallCount() {
  std::lock_guard lock(gAutomationLock);
  return gCalls.size();
}

std::vector<std::string> CallsSince(std::size_t First) {
  std::lock_guard lock(gAutomationLock);
  return {gCalls.begin() + static_cast<std::ptrdiff_t>(First), gCalls.end()};
}

std::vector<std::thread::id> CallerThreads() {
  std::lock_guard lock(gAutomationLock);
  return gCallerThreads;
}

std::size_t AutomationCount() {
  std::lock_guard lock(gAutomationLock);
  return gAutomation.size();
}

std::vector<std::pair<int, float>> AutomationSince(std::size_t First) {
  std::lock_guard lock(gAutomationLock);
  return {gAutomation.begin() + static_cast<std::ptrdiff_t>(First), gAutomation.end()};
}

enum class THostMode { Idle, EventProc, OwnThread };

std::string ModeName(const ::testing::TestParamInfo<THostMode>& Info) {
  switch (Info.param) {
    case THostMode::Idle: return "IdleCalls";
    case THostMode::EventProc: return "EventProcedure";
    case THostMode::OwnThread: return "NoHostCalls";
  }
  return "Unknown";
}

// One plug-in instance with its editor, opened into a window of the test host.
class TEditorUnderTest {
 public:
  TEditorUnderTest(TX11TestHost& Host, THostMode Mode) : FHost(Host), FMode(Mode) {
    Plugin = std::make_unique<TCustomVSTMidiPlugin>(&RecordingHost);
  }

  PanelEditor& Editor() { return *static_cast<PanelEditor*>(Plugin->Editor()); }

  vst::IntPtr Open(void* Parent) {
    Editor().WindowOptions.OwnPump = FMode == THostMode::OwnThread;
    const vst::IntPtr result = Plugin->dispatcher(vst::effEditOpen, 0, 0, Parent, 0.0f);
    Panel = Editor().Panel();
    Child = Editor().Window() != nullptr ? static_cast<Window>(Editor().Window()->NativeHandle()) : 0;
    if (FMode == THostMode::EventProc && Child != 0) {
      Proc = FHost.EventProc(Child);
      // A host that dispatches events to plug-in windows selects them on its own connection.
      FHost.Watch(Child, PointerMotionMask | ButtonReleaseMask | ExposureMask | KeyPressMask);
    }
    return result;
  }
  void Close() {
    HostEntersPlugin();
    Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  }
  // After the editor built its panel and window anew (a new zoom step).
  void Reacquire() {
    Panel = Editor().Panel();
    Child = Editor().Window() != nullptr ? static_cast<Window>(Editor().Window()->NativeHandle()) : 0;
  }

  // What the host does between two looks at the plug-in.
  void Serve() {
    HostEntersPlugin();
    switch (FMode) {
      case THostMode::Idle: Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); break;
      case THostMode::EventProc: FHost.Dispatch(Child, Proc); break;
      case THostMode::OwnThread: break;
    }
    std::this_thread::sleep_for(2ms);
  }
  bool WaitUntil(const std::function<bool()>& Done) {
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < deadline) {
      Serve();
      if (Done()) return true;
    }
    return false;
  }
  void ServeFor(std::chrono::milliseconds Time) {
    const auto end = std::chrono::steady_clock::now() + Time;
    while (std::chrono::steady_clock::now() < end) Serve();
  }

  // (X, Y) of Control in window coordinates.
  std::pair<int, int> At(const TCustomDIBControl& Control, int X, int Y) const {
    const TRect& container = Control.Parent()->BoundsRect();
    return {container.Left + Control.Left() + X, container.Top + Control.Top() + Y};
  }
  void Click(const TCustomDIBControl& Control, int X, int Y, unsigned long Modifier = 0) {
    const auto [x, y] = At(Control, X, Y);
    FHost.MoveTo(Child, x, y);
    if (Modifier != 0) FHost.Key(Modifier, true);
    FHost.Button(true);
    FHost.Button(false);
    if (Modifier != 0) FHost.Key(Modifier, false);
    NudgeAfterRelease(x, y);
  }
  // While a button is held, X sends the pointer's events to our connection alone (the grab of
  // the press), so a host that dispatches events hears of the gesture only with the next move.
  void NudgeAfterRelease(int X, int Y) { FHost.MoveTo(Child, X + 1, Y); }
  // A vertical drag from the middle of Control, Pixels upwards, in steps as a hand makes them;
  // the last steps lie outside the window when the travel is long.
  void Drag(const TCustomDIBControl& Control, int Pixels, unsigned long Modifier = 0) {
    const auto [x, y] = At(Control, Control.Width() / 2, Control.Height() / 2);
    FHost.MoveTo(Child, x, y);
    if (Modifier != 0) FHost.Key(Modifier, true);
    FHost.Button(true);
    for (int travelled = 4; travelled <= Pixels; travelled += 4) {
      FHost.MoveTo(Child, x, y - travelled);
      Serve();
    }
    FHost.Button(false);
    if (Modifier != 0) FHost.Key(Modifier, false);
    NudgeAfterRelease(x, y - Pixels);
  }

  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  TPluginGUI* Panel = nullptr;
  Window Child = 0;
  void (*Proc)(XEvent*) = nullptr;

 private:
  TX11TestHost& FHost;
  THostMode FMode;
};

class EditorWindowTest : public ::testing::TestWithParam<THostMode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Host.Ready()) << "needs an X server with XTest (run through scripts/with-xvfb.sh)";
    {
      std::lock_guard lock(gAutomationLock);
      gAutomation.clear();
      gCallerThreads.clear();
      gCalls.clear();
    }
    Instance = std::make_unique<TEditorUnderTest>(Host, GetParam());
  }
  void TearDown() override { Instance.reset(); }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings{Folder.Path()};
  testsupport::TScriptedDialogs Dialogs;
  TX11TestHost Host;
  std::unique_ptr<TEditorUnderTest> Instance;
};

TEST_P(EditorWindowTest, KnobDragsFineDragsAndCtrlClickReachTheParameterAndTheHost) {
  TEditorUnderTest& editor = *Instance;
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  ASSERT_NE(editor.Child, 0u);
  if (GetParam() == THostMode::EventProc) {
    ASSERT_NE(editor.Proc, nullptr);
  }
  TCustomVSTMidiPlugin& plugin = *editor.Plugin;
  const TQVDIBKnob& knob = *editor.Panel->ThresholdKnob;
  ASSERT_TRUE(editor.WaitUntil([&] { return editor.Panel->FHostValues[1] == plugin.getParameter(1); }));

  // Each drag ends with the host told the value the parameter now has.
  auto dragged = [&](unsigned long modifier) {
    const float before = plugin.getParameter(1);
    const std::size_t first = AutomationCount();
    editor.Drag(knob, 40, modifier);
    EXPECT_TRUE(editor.WaitUntil([&] {
      const auto sent = AutomationSince(first);
      return !sent.empty() && sent.back() == std::make_pair(1, plugin.getParameter(1)) &&
             editor.Panel->Form().CaptureControl() == nullptr;
    }));
    editor.ServeFor(80ms);  // whatever input is still on its way
    return plugin.getParameter(1) - before;
  };
  const float coarse = dragged(0);
  const float fine = dragged(XK_Shift_L);
  EXPECT_GT(coarse, 0.0f);
  EXPECT_GT(fine, 0.0f);
  EXPECT_LT(fine, coarse / 4);

  const std::size_t first = AutomationCount();
  editor.Click(knob, knob.Width() / 2, knob.Height() / 2, XK_Control_L);
  EXPECT_TRUE(editor.WaitUntil([&] { return plugin.getParameter(1) == StartingValue(1); }));
  // The host hears of it on its next call (or, from a host that never calls, from our thread).
  EXPECT_TRUE(editor.WaitUntil([&] { return !AutomationSince(first).empty(); }));
  const auto sent = AutomationSince(first);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), std::make_pair(1, StartingValue(1)));
}

TEST_P(EditorWindowTest, SwitchSpinABAndTheMidiStripWorkAndSurviveACloseAndReopen) {
  TEditorUnderTest& editor = *Instance;
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  TCustomVSTMidiPlugin& plugin = *editor.Plugin;
  TPluginGUI* panel = editor.Panel;
  ASSERT_TRUE(editor.WaitUntil([&] { return panel->FHostValues[0] == plugin.getParameter(0); }));

  const float effect = plugin.getParameter(0);
  editor.Click(*panel->MainOnButton, 30, 20);
  EXPECT_TRUE(editor.WaitUntil([&] { return plugin.getParameter(0) == 1.0f - effect; }));

  const float key = plugin.getParameter(15);
  const TQVDIBSpinNote& spin = *panel->KeyLeftSelector;
  editor.Click(spin, spin.Width() - spin.ArrowWidth() / 2 - 1, 3);
  EXPECT_TRUE(editor.WaitUntil([&] { return plugin.getParameter(15) > key; }));

  const std::size_t first = AutomationCount();
  const float threshold = plugin.getParameter(1);
  editor.Click(*panel->ABButton, 26, 9);
  EXPECT_TRUE(editor.WaitUntil([&] { return AutomationSince(first).size() >= kNumParams; }));
  EXPECT_EQ(panel->ABIndex(), 1);
  EXPECT_EQ(plugin.getParameter(1), threshold);  // slot B starts as the program shown at open

  editor.Click(*panel->MidiSetupButton, 9, 9);
  EXPECT_TRUE(editor.WaitUntil([&] { return panel->Form().InFront(*panel->MidiSetupContainer); }));
  editor.Click(*panel->MidiLearnButton, 26, 9);
  EXPECT_TRUE(editor.WaitUntil([&] { return plugin.Core().MidiHandler()->LearnState() == TMidiHandler::LearnOn; }));

  editor.Close();
  EXPECT_TRUE(Host.Children(Host.HostWindow()).empty());
  EXPECT_EQ(plugin.Core().MidiHandler()->LearnState(), TMidiHandler::LearnOff);
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  EXPECT_EQ(Host.Children(Host.HostWindow()).size(), 1u);
  EXPECT_EQ(editor.Panel->ABIndex(), 0);
  const float reopened = plugin.getParameter(0);
  editor.Click(*editor.Panel->MainOnButton, 30, 20);
  EXPECT_TRUE(editor.WaitUntil([&] { return plugin.getParameter(0) == 1.0f - reopened; }));
}

// Hosts expect every call from the editor on the thread that calls idle or hands in events; the
// editor's own thread speaks only for a host that makes no call at all.
TEST_P(EditorWindowTest, EveryHostCallComesOnTheHostsThread) {
  TEditorUnderTest& editor = *Instance;
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  TCustomVSTMidiPlugin& plugin = *editor.Plugin;
  TPluginGUI* panel = editor.Panel;
  ASSERT_TRUE(editor.WaitUntil([&] { return panel->FHostValues[1] == plugin.getParameter(1); }));
  editor.Drag(*panel->ThresholdKnob, 24);
  editor.Click(*panel->ListenButton, 15, 15);
  editor.Click(*panel->ABButton, 26, 9);  // all 19 parameters
  EXPECT_TRUE(editor.WaitUntil([&] { return AutomationCount() >= kNumParams + 2; }));
  editor.Click(*panel->ResetButton, 26, 9);  // update display
  editor.ServeFor(100ms);
  const std::vector<std::thread::id> threads = CallerThreads();
  ASSERT_FALSE(threads.empty());
  if (GetParam() == THostMode::OwnThread) return;  // no host thread to speak of
  for (const std::thread::id& thread : threads) EXPECT_EQ(thread, std::this_thread::get_id());
}

// In Ardour, every batch of calls from the editor (gestures, a reset's update display, the size
// of a new zoom step) comes after a request for the time on the same thread; another host is
// never asked for the time.
TEST_P(EditorWindowTest, ArdourIsAskedForTheTimeBeforeEachBatchOfCalls) {
  testsupport::TScopedEnvironment user("ZUL5_USER_SETTINGS_FILE", (Folder.Path() / "user.conf").string());
  for (const char* vendor : {kArdourVendor, "Another Host Maker"}) {
    SCOPED_TRACE(vendor);
    const bool ardour = std::string(vendor) == kArdourVendor;
    gHostVendor = vendor;
    gTimeRequests = 0;
    gCallsWithoutTime = 0;
    TEditorUnderTest editor(Host, GetParam());
    editor.Editor().SetZoom(100);
    ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
    TCustomVSTMidiPlugin& plugin = *editor.Plugin;
    TPluginGUI* panel = editor.Panel;
    ASSERT_TRUE(editor.WaitUntil([&] { return panel->FHostValues[1] == plugin.getParameter(1); }));
    const std::size_t first = CallCount();
    editor.Drag(*panel->ThresholdKnob, 24);
    EXPECT_TRUE(editor.WaitUntil([&] { return !CallsSince(first).empty() && CallsSince(first).back() == "E1"; }));
    const auto [x, y] = editor.At(*panel->HoldKnob, panel->HoldKnob->Width() / 2, panel->HoldKnob->Height() / 2);
    Host.MoveTo(editor.Child, x, y);
    Host.Wheel(3);
    editor.Click(*panel->ListenButton, 15, 15);
    editor.Click(*panel->ResetButton, 26, 9);  // update display
    EXPECT_TRUE(editor.WaitUntil([&] {
      const auto calls = CallsSince(first);
      return std::find(calls.begin(), calls.end(), "E11") != calls.end();
    }));
    editor.ServeFor(100ms);
    // A new zoom step asks the host for a new size from its idle call.
    editor.Click(panel->RowControl(panel::TRow::ZoomButton), 20, 10);
    TZoomMenu& menu = *panel->ZoomMenu();
    ASSERT_TRUE(editor.WaitUntil([&] { return menu.Visible(); }));
    const TRect item = menu.ItemRect(panel::ZoomStepIndex(150));
    editor.Click(menu, (item.Left + item.Right) / 2 - menu.Left(), (item.Top + item.Bottom) / 2 - menu.Top());
    editor.ServeFor(50ms);
    HostEntersPlugin();
    plugin.dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(gSizeRequests.empty());
    editor.ServeFor(50ms);
    editor.Close();
    EXPECT_EQ(gCallsWithoutTime.load(), 0) << "calls that would have crashed Ardour";
    if (ardour)
      EXPECT_GT(gTimeRequests.load(), 0);
    else
      EXPECT_EQ(gTimeRequests.load(), 0) << "only Ardour is asked for the time";
    gSizeRequests.clear();
  }
  gHostVendor.clear();
}

// Closing in the middle of a drag: nothing waits, nothing the host was owed is lost, and the
// release that follows reaches nobody.
TEST_P(EditorWindowTest, ClosingInTheMiddleOfADragLosesNothing) {
  TEditorUnderTest& editor = *Instance;
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  TCustomVSTMidiPlugin& plugin = *editor.Plugin;
  const TQVDIBKnob& knob = *editor.Panel->AttackKnob;
  ASSERT_TRUE(editor.WaitUntil([&] { return editor.Panel->FHostValues[2] == plugin.getParameter(2); }));
  const float before = plugin.getParameter(2);
  const auto [x, y] = editor.At(knob, knob.Width() / 2, knob.Height() / 2);
  Host.MoveTo(editor.Child, x, y);
  Host.Button(true);
  for (int travelled = 4; travelled <= 40; travelled += 4) {
    Host.MoveTo(editor.Child, x, y - travelled);
    editor.Serve();
  }
  ASSERT_TRUE(editor.WaitUntil([&] { return plugin.getParameter(2) > before; }));
  editor.Close();
  const float closed = plugin.getParameter(2);
  const auto sent = AutomationSince(0);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), std::make_pair(2, closed)) << "told before the close returned";
  Host.MoveTo(Host.HostWindow(), x, y - 80);
  Host.Button(false);
  Host.Flush();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(plugin.getParameter(2), closed);
  EXPECT_TRUE(Host.Children(Host.HostWindow()).empty());
}

// Through the X server: what the host hears of a drag, in order and framed; the wheel (its
// horizontal turns ignored) and a double-click that resets.
TEST_P(EditorWindowTest, GesturesTheWheelAndDoubleClicksReachTheHostFramed) {
  TEditorUnderTest& editor = *Instance;
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  TCustomVSTMidiPlugin& plugin = *editor.Plugin;
  const TQVDIBKnob& knob = *editor.Panel->HoldKnob;
  ASSERT_TRUE(editor.WaitUntil([&] { return editor.Panel->FHostValues[3] == plugin.getParameter(3); }));
  const std::size_t first = CallCount();
  editor.Drag(knob, 24);
  EXPECT_TRUE(editor.WaitUntil([&] { return !CallsSince(first).empty() && CallsSince(first).back() == "E3"; }));
  const auto drag = CallsSince(first);
  ASSERT_GE(drag.size(), 3u);
  EXPECT_EQ(drag.front(), "B3");
  for (std::size_t i = 1; i + 1 < drag.size(); ++i) EXPECT_EQ(drag[i], "A3");

  const auto [x, y] = editor.At(knob, knob.Width() / 2, knob.Height() / 2);
  Host.MoveTo(editor.Child, x, y);
  const int before = knob.Position();
  Host.Wheel(2);
  EXPECT_TRUE(editor.WaitUntil([&] { return knob.Position() == before + 2 * 1000 / 200; }));
  Host.Wheel(1, true);
  Host.Wheel(-1, true);
  editor.ServeFor(50ms);
  EXPECT_EQ(knob.Position(), before + 2 * 1000 / 200) << "sideways turns move nothing";

  editor.Click(knob, knob.Width() / 2, knob.Height() / 2);
  editor.Click(knob, knob.Width() / 2, knob.Height() / 2);
  EXPECT_TRUE(editor.WaitUntil([&] { return plugin.getParameter(3) == StartingValue(3); }));
  EXPECT_TRUE(editor.WaitUntil([&] { return CallsSince(first).back() == "E3"; }));
}

// A typed value through the X server: a double-click on the field, keys while the window holds
// the focus, Enter; the host hears it framed, and the focus goes back at once.
TEST_P(EditorWindowTest, ATypedValueReachesTheHostAndTheFocusGoesBack) {
  TEditorUnderTest& editor = *Instance;
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  TCustomVSTMidiPlugin& plugin = *editor.Plugin;
  const TLabel& field = *editor.Panel->RangeLabel;
  ASSERT_TRUE(editor.WaitUntil([&] { return editor.Panel->FHostValues[6] == plugin.getParameter(6); }));
  auto focus = [&] {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(Host.Connection(), &focused, &revert);
    return focused;
  };
  const Window before = focus();
  editor.Click(field, 10, 6);
  editor.Click(field, 10, 6);
  ASSERT_TRUE(editor.WaitUntil([&] { return focus() == editor.Child; })) << "the entry takes the keyboard";
  const std::size_t first = CallCount();
  for (const KeySym key : {XK_minus, XK_2, XK_4, XK_space, XK_d, XK_B, XK_Return}) {
    const bool shifted = key == XK_B;
    if (shifted) Host.Key(XK_Shift_L, true);
    Host.Key(key, true);
    Host.Key(key, false);
    if (shifted) Host.Key(XK_Shift_L, false);
  }
  EXPECT_TRUE(editor.WaitUntil([&] { return editor.Panel->RangeLabel->Caption() == "-24.0 dB"; }));
  // The gesture ends a moment later (a host that only hands in events hears it with the next).
  EXPECT_TRUE(editor.WaitUntil([&] {
    Host.MoveTo(editor.Child, 2, 2);
    return CallsSince(first) == std::vector<std::string>{"B6", "A6", "E6"};
  }));
  EXPECT_EQ(plugin.getParameter(6), 56.0f / 80.0f);
  EXPECT_TRUE(editor.WaitUntil([&] { return focus() != editor.Child; })) << "the keyboard is never held after the entry closes";
  EXPECT_EQ(focus(), before);
}

// Outside a text entry every key is the host's: the panel's window does not even select keys, so
// with a focus that follows the pointer a key over the panel reaches the host's window.
TEST_P(EditorWindowTest, KeysOverThePanelReachTheHostOutsideAnEntry) {
  TEditorUnderTest& editor = *Instance;
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  Display* display = Host.Connection();
  XSelectInput(display, Host.HostWindow(), KeyPressMask | ExposureMask | SubstructureNotifyMask);
  XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
  const auto [x, y] = editor.At(*editor.Panel->AttackKnob, 40, 40);
  Host.MoveTo(editor.Child, x, y);
  editor.ServeFor(30ms);
  Host.Key(XK_space, true);
  Host.Key(XK_space, false);
  std::this_thread::sleep_for(30ms);  // not served: the event-procedure host would take the key itself
  XSync(display, False);
  XEvent event;
  // On the host's own window, or on ours where the host watches it (the event-procedure host).
  EXPECT_TRUE(XCheckTypedEvent(display, KeyPress, &event)) << "the space bar reaches the host";
  EXPECT_FALSE(editor.Panel->WantsKeyboard());
}

INSTANTIATE_TEST_SUITE_P(HostModes, EditorWindowTest,
                         ::testing::Values(THostMode::Idle, THostMode::EventProc, THostMode::OwnThread), ModeName);

// A host that holds a lock of its own while its user-interface thread calls into the editor, and
// takes the same lock in its automate handler. The user-interface thread sometimes works long
// enough under its lock for the editor's own thread to take over serving; a drag goes on
// meanwhile. No thread may end up waiting for the other.
TEST(EditorHostLockTest, AHostLockedWhileCallingTheEditorNeverDeadlocks) {
  TX11TestHost host;
  ASSERT_TRUE(host.Ready()) << "needs an X server with XTest";
  testsupport::TTempFolder folder;
  testsupport::TIsolatedSettings settings{folder.Path()};
  testsupport::TScriptedDialogs dialogs;
  std::recursive_mutex hostLock;
  {
    std::lock_guard lock(gAutomationLock);
    gAutomation.clear();
    gCallerThreads.clear();
  }
  gHostAutomationLock = &hostLock;
  std::atomic<bool> finished{false};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!finished && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    if (!finished) {
      std::fprintf(stderr, "deadlock: the host's thread and the editor wait for each other\n");
      std::_Exit(1);
    }
  });
  {
    TEditorUnderTest editor(host, THostMode::EventProc);
    editor.Editor().WindowOptions.OwnPump = true;  // a host that dispatches events, with our thread as well
    ASSERT_EQ(editor.Plugin->dispatcher(vst::effEditOpen, 0, 0, host.ParentHandle(), 0.0f), 1);
    const auto child = static_cast<Window>(editor.Editor().Window()->NativeHandle());
    auto* proc = host.EventProc(child);
    ASSERT_NE(proc, nullptr);
    host.Watch(child, PointerMotionMask | ButtonReleaseMask | ExposureMask);
    const TQVDIBKnob& knob = *editor.Editor().Panel()->ThresholdKnob;
    const TRect& container = knob.Parent()->BoundsRect();
    const int x = container.Left + knob.Left() + knob.Width() / 2;
    const int y = container.Top + knob.Top() + knob.Height() / 2;
    host.MoveTo(child, x, y);
    host.Button(true);
    for (int step = 1; step <= 12; ++step) {
      host.MoveTo(child, x, y - 3 * step);
      std::lock_guard lock(hostLock);  // the host's thread, inside its own lock
      if (step % 3 == 0) std::this_thread::sleep_for(80ms);  // long enough for our thread to serve
      host.Dispatch(child, proc);
      editor.Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    }
    host.Button(false);
    host.MoveTo(child, x + 1, y);
    {
      std::lock_guard lock(hostLock);
      host.Dispatch(child, proc);
      editor.Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f);
    }
    EXPECT_GT(AutomationCount(), 0u);
    editor.Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  }
  finished = true;
  watchdog.join();
  gHostAutomationLock = nullptr;
  for (const std::thread::id& thread : CallerThreads()) EXPECT_EQ(thread, std::this_thread::get_id());
}

// A host that never calls the editor hears from the editor's own thread; when that thread is
// held inside the host's automate handler, closing the editor must not wait for it.
std::atomic<bool> gHoldAutomation{false};
std::atomic<bool> gAutomationHeld{false};

vst::IntPtr HoldingHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  if (opcode == vst::audioMasterVersion) return 2400;
  if (opcode == vst::audioMasterAutomate) {
    gAutomationHeld = true;
    while (gHoldAutomation) std::this_thread::sleep_for(1ms);
  }
  return 0;
}

TEST(EditorCloseTest, ClosingNeverWaitsForTheEditorsThreadInsideAHostCall) {
  TX11TestHost host;
  ASSERT_TRUE(host.Ready()) << "needs an X server with XTest";
  testsupport::TTempFolder folder;
  testsupport::TIsolatedSettings settings{folder.Path()};
  testsupport::TScriptedDialogs dialogs;
  auto plugin = std::make_unique<TCustomVSTMidiPlugin>(&HoldingHost);
  auto& editor = *static_cast<PanelEditor*>(plugin->Editor());
  editor.WindowOptions.OwnPump = true;
  editor.WindowOptions.PumpDeliversAfterMilliseconds = 20;
  gHoldAutomation = true;
  gAutomationHeld = false;
  ASSERT_EQ(plugin->dispatcher(vst::effEditOpen, 0, 0, host.ParentHandle(), 0.0f), 1);
  const auto child = static_cast<Window>(editor.Window()->NativeHandle());
  const TQVDIBKnob& knob = *editor.Panel()->AttackKnob;
  const TRect& container = knob.Parent()->BoundsRect();
  const int x = container.Left + knob.Left() + knob.Width() / 2;
  const int y = container.Top + knob.Top() + knob.Height() / 2;
  host.MoveTo(child, x, y);
  host.Button(true);
  host.MoveTo(child, x, y - 20);
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!gAutomationHeld && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(gAutomationHeld) << "our thread is inside the host's automate handler";
  // Should the close wait after all, the host lets go after a while, so the test fails instead
  // of hanging.
  std::atomic<bool> closed{false};
  std::thread release([&closed] {
    const auto giveUp = std::chrono::steady_clock::now() + 3s;
    while (!closed && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(5ms);
    gHoldAutomation = false;
  });
  const auto before = std::chrono::steady_clock::now();
  plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  closed = true;
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s) << "the close did not wait for the host call";
  EXPECT_EQ(editor.Window(), nullptr);
  host.Button(false);
  gHoldAutomation = false;  // the host returns; the thread ends on its own
  release.join();
  std::this_thread::sleep_for(50ms);
  plugin.reset();
}

// ---------------------------------------------------------------------------------------------
// Pixels on screen, the tool tip, and what an editor leaves behind

class EditorScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Host.Ready()) << "needs an X server with XTest"; }

  static std::vector<std::uint32_t> CanvasRgb(TPluginGUI& Panel) {
    const TDIBSurface& canvas = Panel.Form().Canvas();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < canvas.Height(); ++y)
      for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(canvas.Pixel(x, y) & 0xFFFFFFu);
    return pixels;
  }

  testsupport::TTempFolder Folder;
  testsupport::TIsolatedSettings Settings{Folder.Path()};
  testsupport::TScriptedDialogs Dialogs;
  TX11TestHost Host;
};

TEST_F(EditorScreenTest, TheWindowShowsThePanelThroughSharedMemoryAndPlainUpload) {
  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared memory" : "put image");
    TEditorUnderTest editor(Host, THostMode::Idle);
    editor.Editor().WindowOptions.UseSharedMemory = shared;
    ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
    ASSERT_NE(editor.Child, 0u);
    EXPECT_STREQ(editor.Editor().Window()->UploadMethod(), shared ? "shared memory" : "put image");
    editor.Plugin->setParameter(1, 0.9f);  // a change after the first picture: only its rectangles go up
    editor.ServeFor(100ms);
    EXPECT_EQ(Host.Capture(editor.Child, PanelEditor::kWidth, PanelEditor::kHeight), CanvasRgb(*editor.Panel));
    if (!shared) continue;
    const char* folder = std::getenv("ZUL5_SCREENSHOT_DIR");
    const std::string path = std::string(folder != nullptr ? folder : ".") + "/editor-in-host.png";
    EXPECT_TRUE(TX11TestHost::SavePng(path, Host.Capture(Host.HostWindow(), 600, 480), 600, 480)) << path;
  }
}

// The tool tip is the panel's own, drawn into the panel's pixels and wholly inside them; no
// window of its own appears.
TEST_F(EditorScreenTest, TheMidiSetupButtonShowsItsToolTipAfterAShortHover) {
  TEditorUnderTest editor(Host, THostMode::Idle);
  ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
  const TPanelToolTip& tip = *editor.Panel->ToolTip();
  const auto before = Host.Capture(editor.Child, PanelEditor::kWidth, PanelEditor::kHeight);
  const auto [x, y] = editor.At(*editor.Panel->MidiSetupButton, 9, 9);
  Host.MoveTo(editor.Child, x, y);
  editor.ServeFor(100ms);
  EXPECT_FALSE(tip.Visible());  // not yet
  EXPECT_TRUE(editor.WaitUntil([&] { return tip.Visible(); }));
  EXPECT_EQ(tip.Text(), "MIDI Setup: the MIDI channel and MIDI learn");
  const TRect& box = tip.BoundsRect();
  EXPECT_TRUE(box.Left >= 0 && box.Top >= 0 && box.Right <= PanelEditor::kWidth && box.Bottom <= PanelEditor::kHeight);
  EXPECT_TRUE(Host.Children(editor.Child).empty());
  editor.ServeFor(50ms);
  const auto shown = Host.Capture(editor.Child, PanelEditor::kWidth, PanelEditor::kHeight);
  EXPECT_EQ(shown, CanvasRgb(*editor.Panel));
  EXPECT_NE(shown, before);
  const auto [knobX, knobY] = editor.At(*editor.Panel->ThresholdKnob, 40, 40);
  Host.MoveTo(editor.Child, knobX, knobY);
  EXPECT_TRUE(editor.WaitUntil([&] { return !tip.Visible(); }));
}

// Every control has a tool tip with its name and what it does, and each fits inside the panel
// wherever the pointer rests on its control, at the smallest and the largest step.
TEST_F(EditorScreenTest, EveryControlHasAToolTipThatFitsInsideThePanel) {
  for (const int step : {100, 200}) {
    SCOPED_TRACE(step);
    TEditorUnderTest editor(Host, THostMode::Idle);
    editor.Editor().SetZoom(step);
    ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
    TPluginGUI& panel = *editor.Panel;
    for (const panel::TControlRow& row : panel::kRows) {
      SCOPED_TRACE(row.Name);
      const TCustomDIBControl& control = panel.RowControl(row.Row);
      EXPECT_TRUE(control.ShowHint);
      const std::string name = *row.Caption != '\0' ? row.Caption : control.Hint.substr(0, control.Hint.find(':'));
      EXPECT_EQ(control.Hint.rfind(name, 0), 0u) << control.Hint;
      for (const auto& [fx, fy] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{1, 0}, std::pair{0, 1}}) {
        const TRect& box = control.Parent()->BoundsRect();
        const int x = box.Left + control.Left() + fx * (control.Width() - 1);
        const int y = box.Top + control.Top() + fy * (control.Height() - 1);
        panel.ShowHint(x, y, control.Hint);
        const TRect& tip = panel.ToolTip()->BoundsRect();
        EXPECT_TRUE(tip.Left >= 0 && tip.Top >= 0 && tip.Right <= panel.Width() && tip.Bottom <= panel.Height())
            << "at " << x << "," << y;
      }
    }
    editor.Close();
  }
}

// A zoom step chosen in the panel on a real X server: the host is asked for the new size (and
// resizes its window, as Ardour does), and the editor's window comes back at that size showing
// the panel drawn at the step. A host that refuses keeps the window as it was.
TEST_F(EditorScreenTest, AChosenZoomStepResizesTheWindowThroughTheHost) {
  testsupport::TScopedEnvironment user("ZUL5_USER_SETTINGS_FILE", (Folder.Path() / "user.conf").string());
  for (const bool accepts : {false, true}) {
    SCOPED_TRACE(accepts ? "the host resizes" : "the host refuses");
    gSizeRequests.clear();
    gResizingHost = accepts ? &Host : nullptr;
    TEditorUnderTest editor(Host, THostMode::Idle);
    editor.Editor().SetZoom(100);
    ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
    const Window first = editor.Child;
    editor.ServeFor(50ms);
    editor.Click(editor.Panel->RowControl(panel::TRow::ZoomButton), 20, 10);
    TZoomMenu& menu = *editor.Panel->ZoomMenu();
    ASSERT_TRUE(editor.WaitUntil([&] { return menu.Visible(); }));
    const TRect item = menu.ItemRect(panel::ZoomStepIndex(150));
    editor.Click(menu, (item.Left + item.Right) / 2 - menu.Left(), (item.Top + item.Bottom) / 2 - menu.Top());
    ASSERT_TRUE(editor.WaitUntil([&] { return !gSizeRequests.empty(); }));
    EXPECT_EQ(gSizeRequests, (std::vector<std::pair<int, int>>{{771, 621}}));
    editor.Reacquire();
    if (!accepts) {
      EXPECT_EQ(editor.Child, first);
      EXPECT_EQ(editor.Panel->Step(), 100);
      EXPECT_EQ(Host.SizeOf(editor.Child), (std::pair{514, 414}));
      EXPECT_EQ(editor.Editor().Zoom(), 150) << "the next editor opens at the chosen step";
      EXPECT_TRUE(editor.WaitUntil([&] { return !Dialogs.Messages.empty(); }));
      EXPECT_EQ(Dialogs.Messages, std::vector<std::string>{PanelEditor::kReopenText});
      // 100 % chosen again where the panel already shows it: the choice is taken back, without
      // a new size request.
      editor.Click(editor.Panel->RowControl(panel::TRow::ZoomButton), 20, 10);
      ASSERT_TRUE(editor.WaitUntil([&] { return menu.Visible(); }));
      const TRect hundred = menu.ItemRect(panel::ZoomStepIndex(100));
      editor.Click(menu, (hundred.Left + hundred.Right) / 2 - menu.Left(), (hundred.Top + hundred.Bottom) / 2 - menu.Top());
      EXPECT_TRUE(editor.WaitUntil([&] { return editor.Editor().Zoom() == 100; }));
      EXPECT_EQ(gSizeRequests.size(), 1u);
    } else {
      ASSERT_NE(editor.Child, 0u);
      EXPECT_EQ(editor.Panel->Step(), 150);
      EXPECT_EQ(Host.SizeOf(editor.Child), (std::pair{771, 621}));
      EXPECT_EQ(Host.SizeOf(Host.HostWindow()), (std::pair{771, 621}));
      EXPECT_EQ(Host.Children(Host.HostWindow()), std::vector<Window>{editor.Child}) << "the old window is gone";
      editor.ServeFor(100ms);
      EXPECT_EQ(Host.Capture(editor.Child, 771, 621), CanvasRgb(*editor.Panel));
      const char* folder = std::getenv("ZUL5_SCREENSHOT_DIR");
      const std::string path = std::string(folder != nullptr ? folder : ".") + "/editor-in-host-150.png";
      EXPECT_TRUE(TX11TestHost::SavePng(path, Host.Capture(editor.Child, 771, 621), 771, 621)) << path;
    }
    editor.Close();
    Host.Resize(600, 480);
  }
  gResizingHost = nullptr;
}

// Counts of what an editor could leave behind in this process.
struct TProcessResources {
  std::size_t Descriptors = 0;  // connections among them
  std::size_t Threads = 0;
  std::size_t SharedSegments = 0;

  static std::size_t Entries(const char* Folder) {
    std::size_t count = 0;
    if (DIR* dir = opendir(Folder)) {
      while (readdir(dir) != nullptr) ++count;
      closedir(dir);
    }
    return count;
  }
  static TProcessResources Now() {
    TProcessResources now;
    now.Descriptors = Entries("/proc/self/fd");
    now.Threads = Entries("/proc/self/task");
    std::ifstream segments("/proc/sysvipc/shm");
    std::string line;
    const std::string pid = std::to_string(getpid());
    while (std::getline(segments, line))
      if (line.find(" " + pid + " ") != std::string::npos) ++now.SharedSegments;
    return now;
  }
  bool operator==(const TProcessResources&) const = default;
};

void PrintTo(const TProcessResources& Resources, std::ostream* Out) {
  *Out << Resources.Descriptors << " descriptors, " << Resources.Threads << " threads, " << Resources.SharedSegments
       << " shared segments";
}

int CountHostErrors(Display*, XErrorEvent*) { return 0; }

TEST_F(EditorScreenTest, NothingIsLeftBehindAndTheHostsErrorHandlerStays) {
  XSetErrorHandler(&CountHostErrors);
  const TProcessResources before = TProcessResources::Now();
  {
    // Closed, reopened, and destroyed while open; with its own thread running.
    TEditorUnderTest editor(Host, THostMode::OwnThread);
    ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
    editor.ServeFor(80ms);
    editor.Close();
    ASSERT_EQ(editor.Open(Host.ParentHandle()), 1);
    editor.ServeFor(80ms);
    EXPECT_NE(TProcessResources::Now(), before);
  }
  EXPECT_TRUE(Host.Children(Host.HostWindow()).empty());
  {
    // Two instances with editors open at once, each in a host window of its own.
    TX11TestHost secondHost;
    TEditorUnderTest first(Host, THostMode::Idle), second(secondHost, THostMode::Idle);
    ASSERT_EQ(first.Open(Host.ParentHandle()), 1);
    ASSERT_EQ(second.Open(secondHost.ParentHandle()), 1);
    first.ServeFor(20ms);
    second.ServeFor(20ms);
    const float effect = second.Plugin->getParameter(0);
    second.Click(*second.Panel->MainOnButton, 30, 20);
    EXPECT_TRUE(second.WaitUntil([&] { return second.Plugin->getParameter(0) == 1.0f - effect; }));
    first.ServeFor(20ms);
    EXPECT_EQ(first.Plugin->getParameter(0), effect);
    first.Close();
  }
  {
    // A parent window that is gone: the editor opens without a window, and the host lives on.
    TEditorUnderTest editor(Host, THostMode::Idle);
    const Window gone = Host.DestroyedWindow();
    EXPECT_EQ(editor.Open(reinterpret_cast<void*>(static_cast<std::uintptr_t>(gone))), 1);
    EXPECT_EQ(editor.Editor().Window(), nullptr);
    ASSERT_NE(editor.Panel, nullptr);
    editor.ServeFor(20ms);
    editor.Close();
  }
  EXPECT_EQ(TProcessResources::Now(), before);
  EXPECT_EQ(XSetErrorHandler(nullptr), &CountHostErrors);
}

}  // namespace
