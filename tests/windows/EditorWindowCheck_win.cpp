// zul5-editor-check: a small Windows host for the editor window, run under Wine.
//
//   zul5-editor-check STATE SCREENSHOT.png
//
// It makes a top-level window of its own, loads the 64-bit ZUL5_Stereo.dll through its entry
// point, opens the editor into the window and drives the panel with mouse messages as Windows
// delivers them: knob drags (also beyond the window's edge, and one that loses the mouse to
// another window), fine drags with Shift, a Ctrl-click, the A/B button, a hover for the tool
// tip, the zoom menu. The real pointer is placed where the messages say it is. It checks the
// parameters and the automation the host hears of, the window's shape, capture and clean-up.
// At the end it writes what the panel shows to STATE and the panel's pixels as they are on
// screen to SCREENSHOT.png, for the Linux side to compose the same state and compare.
//
// Where to aim comes from a panel of the same build made in this process without a window.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "model/FactoryPrograms.h"
#include "tools/panel-preview/PanelPoints.h"
#include "tools/panel-preview/PngWriter.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "support/PluginHost.h"
#include "windows/CheckSupport.h"
#include "windows/PanelState.h"

namespace {

using namespace std::chrono_literals;
using testhost::TPluginInstance;
using testhost::TPluginLibrary;

constexpr int kHostWidth = 600;
constexpr int kHostHeight = 480;
constexpr int kThreshold = 1, kAttack = 2, kHold = 3, kRange = 6, kRatio = 8;
constexpr wchar_t kHostClass[] = L"ZUL5CheckHost";

// ---------------------------------------------------------------------------------------------
// The host's side: windows, the message loop, the plug-in's idle

class THostWindow {
 public:
  // A popup shown without activation: Wine then leaves it to no window manager, so destroying
  // it does not wait for one (the test's X server has none).
  THostWindow() {
    FWindow = CreateWindowExW(0, kHostClass, L"ZUL-5 editor check", WS_POPUP, 20, 20, kHostWidth, kHostHeight,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowPos(FWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  ~THostWindow() {
    if (IsWindow(FWindow)) DestroyWindow(FWindow);
  }
  THostWindow(const THostWindow&) = delete;
  THostWindow& operator=(const THostWindow&) = delete;
  HWND Handle() const { return FWindow; }
  HWND Child() const { return GetWindow(FWindow, GW_CHILD); }

  static bool RegisterClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = kHostClass;
    return RegisterClassExW(&windowClass) != 0;
  }

 private:
  HWND FWindow = nullptr;
};

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

enum class TIdle { Call, Skip };

// What a host does for Time: its message loop, and (unless skipped) the editor's idle call.
void Serve(TPluginInstance& Plugin, std::chrono::milliseconds Time, TIdle Idle = TIdle::Call) {
  const auto end = std::chrono::steady_clock::now() + Time;
  do {
    PumpMessages();
    if (Idle == TIdle::Call) Plugin.Dispatch(vst::effEditIdle);
    Sleep(5);
  } while (std::chrono::steady_clock::now() < end);
}

bool WaitUntil(TPluginInstance& Plugin, const std::function<bool()>& Done) {
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (std::chrono::steady_clock::now() < deadline) {
    Serve(Plugin, 0ms);
    if (Done()) return true;
  }
  return false;
}

// A mouse message as Windows posts it: client coordinates as two signed 16-bit halves.
void PostMouse(HWND Window, UINT Message, WPARAM Keys, int X, int Y) {
  PostMessageW(Window, Message, Keys, MAKELPARAM(static_cast<WORD>(X), static_cast<WORD>(Y)));
}

std::vector<testhost::THostCall> AutomationSince(const TPluginInstance& Plugin, std::size_t First) {
  std::vector<testhost::THostCall> sent;
  for (std::size_t i = First; i < Plugin.Calls.size(); ++i)
    if (Plugin.Calls[i].Opcode == vst::audioMasterAutomate) sent.push_back(Plugin.Calls[i]);
  return sent;
}

// One host call of a gesture as "B2" (begin edit of parameter 2), "A2" (automate) or "E2".
std::string GestureCall(char Kind, int Index) {
  std::string call(1, Kind);
  call += std::to_string(Index);
  return call;
}

// Begin edit, automate and end edit since First, as "B2", "A2", "E2".
std::vector<std::string> GestureCallsSince(const TPluginInstance& Plugin, std::size_t First) {
  std::vector<std::string> calls;
  for (std::size_t i = First; i < Plugin.Calls.size(); ++i) {
    const testhost::THostCall& call = Plugin.Calls[i];
    if (call.Opcode == vst::audioMasterBeginEdit) calls.push_back(GestureCall('B', call.Index));
    if (call.Opcode == vst::audioMasterAutomate) calls.push_back(GestureCall('A', call.Index));
    if (call.Opcode == vst::audioMasterEndEdit) calls.push_back(GestureCall('E', call.Index));
  }
  return calls;
}

// The last value the host was told for Index since First; false when it was told nothing.
bool LastAutomated(const TPluginInstance& Plugin, std::size_t First, int Index, float& Value) {
  bool found = false;
  for (const testhost::THostCall& call : AutomationSince(Plugin, First)) {
    if (call.Index != Index) continue;
    Value = call.Opt;
    found = true;
  }
  return found;
}

// The real pointer in the host's window but off the panel, so that what the system reports of
// it does not mix with the messages of the session.
void ParkPointer(HWND Host) {
  POINT screen{kHostWidth - 20, kHostHeight - 20};
  ClientToScreen(Host, &screen);
  SetCursorPos(screen.x, screen.y);
}

// ---------------------------------------------------------------------------------------------
// Where to aim

vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

struct TTargets {
  TPanelPoint Threshold, Attack, AB, MidiSetup, RangeField;
  std::string MidiSetupHint;
  TPanelPoint Logo, Zoom150;  // the logo that opens the zoom menu, and its 150 % item
};

TTargets FindTargets() {
  TCustomVSTMidiPlugin plugin(&QuietHost);
  plugin.dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
  TPluginGUI& panel = *static_cast<PanelEditor*>(plugin.Editor())->Panel();
  TTargets targets{PressPoint(*panel.ThresholdKnob), PressPoint(*panel.AttackKnob), PressPoint(*panel.ABButton),
                   PressPoint(*panel.MidiSetupButton), PressPoint(*panel.RangeLabel), panel.MidiSetupButton->Hint,
                   PressPoint(panel.RowControl(panel::TRow::ZoomButton)), {}};
  panel.OpenZoomMenu();
  const TRect item = panel.ZoomMenu()->ItemRect(panel::ZoomStepIndex(150));
  targets.Zoom150 = {(item.Left + item.Right) / 2, (item.Top + item.Bottom) / 2};
  plugin.dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f);
  return targets;
}

// The zoom step the user's preferences hold: none before the check and none after it.
void ForgetZoom() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Quelvorn Audio\\ZUL-5", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueA(key, PanelEditor::kZoomSetting);
  RegCloseKey(key);
}

std::string StoredZoom() {
  char value[16] = {};
  DWORD size = sizeof value;
  if (RegGetValueA(HKEY_CURRENT_USER, "Software\\Quelvorn Audio\\ZUL-5", PanelEditor::kZoomSetting, RRF_RT_REG_SZ,
                   nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  return value;
}

// ---------------------------------------------------------------------------------------------
// The session

std::vector<std::uint32_t> CapturePanel(HWND Panel);

class TSession {
 public:
  TSession(TPluginInstance& Plugin, HWND Panel, const TTargets& Targets)
      : FPlugin(Plugin), FPanel(Panel), FTargets(Targets) {
    for (int i = 0; i < kNumParams; ++i) FAtOpen[i] = FPlugin.GetParameter(i);
  }

  void CheckCoarseAndFineDrags();
  void CheckKnobDragBeyondTheEdge();
  void CheckCtrlClickResets();
  void CheckLostCaptureEndsTheDrag();
  void CheckABButton();
  void CheckGesturesAreFramed();
  void CheckWheel();
  void CheckDoubleClickResets();
  void CheckTypedValue();
  void CheckDragInSlotB();
  void CheckToolTip();
  void CheckIdleAndTimerServe();

 private:
  // A vertical drag from the middle of the knob at Target, upwards, in steps of a hand.
  void PressAndMove(TPanelPoint Target, int Pixels, WPARAM Keys = 0) {
    PostMouse(FPanel, WM_LBUTTONDOWN, Keys | MK_LBUTTON, Target.X, Target.Y);
    for (int travelled = 4; travelled <= Pixels; travelled += 4) {
      PostMouse(FPanel, WM_MOUSEMOVE, Keys | MK_LBUTTON, Target.X, Target.Y - travelled);
      Serve(FPlugin, 2ms);
    }
    Serve(FPlugin, 20ms);
  }
  // The whole drag, released where it ended; answers how far the parameter Index moved.
  float Drag(TPanelPoint Target, int Pixels, int Index, WPARAM Keys = 0) {
    const float before = FPlugin.GetParameter(Index);
    PressAndMove(Target, Pixels, Keys);
    PostMouse(FPanel, WM_LBUTTONUP, Keys, Target.X, Target.Y - Pixels);
    Serve(FPlugin, 20ms);
    return FPlugin.GetParameter(Index) - before;
  }
  void PointerTo(TPanelPoint Target) {
    POINT screen{Target.X, Target.Y};
    ClientToScreen(FPanel, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMouse(FPanel, WM_MOUSEMOVE, 0, Target.X, Target.Y);
  }
  void Click(TPanelPoint Target, WPARAM Keys = 0) {
    PostMouse(FPanel, WM_LBUTTONDOWN, Keys | MK_LBUTTON, Target.X, Target.Y);
    PostMouse(FPanel, WM_LBUTTONUP, Keys, Target.X, Target.Y);
    Serve(FPlugin, 20ms);
  }
  // A turn of the wheel over Target by Delta (WHEEL_DELTA is one notch), as Windows sends it:
  // to our window, with the position on the screen.
  void PostWheel(TPanelPoint Target, int Delta) {
    POINT screen{Target.X, Target.Y};
    ClientToScreen(FPanel, &screen);
    PostMessageW(FPanel, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(Delta))),
                 MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
  }

  TPluginInstance& FPlugin;
  HWND FPanel;
  float FAtOpen[kNumParams]{};  // the program the editor opened on
  TTargets FTargets;
};

void TSession::CheckCoarseAndFineDrags() {
  FPlugin.SetParameter(kThreshold, 0.0f);  // room upwards for both drags
  Serve(FPlugin, 50ms);
  const float coarse = Drag(FTargets.Threshold, 40, kThreshold);
  const float fine = Drag(FTargets.Threshold, 40, kThreshold, MK_SHIFT);
  CHECK(coarse > 0.0f, "dragging a knob upwards raises its parameter");
  CHECK(fine > 0.0f && fine < coarse / 4, "with Shift held the same drag moves the knob far less");
}

void TSession::CheckKnobDragBeyondTheEdge() {
  const TPanelPoint knob = FTargets.Threshold;
  FPlugin.SetParameter(kThreshold, 0.0f);
  Serve(FPlugin, 50ms);
  const float before = FPlugin.GetParameter(kThreshold);
  const std::size_t first = FPlugin.Calls.size();
  PressAndMove(knob, 40);
  CHECK(GetCapture() == FPanel, "a press on the panel takes the mouse");
  const float inside = FPlugin.GetParameter(kThreshold);
  CHECK(inside > before, "dragging a knob upwards raises its parameter");
  // On past the window's top edge: the coordinates turn negative and the knob goes on rising.
  PostMouse(FPanel, WM_MOUSEMOVE, MK_LBUTTON, knob.X, -20);
  Serve(FPlugin, 20ms);
  const float outside = FPlugin.GetParameter(kThreshold);
  CHECK(outside >= inside && outside > before, "a drag above the window goes on upwards, not to the bottom");
  PostMouse(FPanel, WM_LBUTTONUP, 0, knob.X, -20);
  Serve(FPlugin, 20ms);
  CHECK(GetCapture() != FPanel, "the release gives the mouse back");
  float told = -1.0f;
  CHECK(LastAutomated(FPlugin, first, kThreshold, told) && told == FPlugin.GetParameter(kThreshold),
        "the host is told the dragged value");
}

void TSession::CheckCtrlClickResets() {
  const std::size_t first = FPlugin.Calls.size();
  Click(FTargets.Threshold, MK_CONTROL);
  const float standard = StartingValue(kThreshold);
  CHECK(WaitUntil(FPlugin, [&] { return FPlugin.GetParameter(kThreshold) == standard; }),
        "a Ctrl-click puts the knob back to its default");
  float told = -1.0f;
  CHECK(LastAutomated(FPlugin, first, kThreshold, told) && told == standard, "the host is told the default");
}

void TSession::CheckLostCaptureEndsTheDrag() {
  const TPanelPoint knob = FTargets.Attack;
  const float before = FPlugin.GetParameter(kAttack);
  PressAndMove(knob, 20);
  const float dragged = FPlugin.GetParameter(kAttack);
  CHECK(dragged > before, "the attack knob follows the drag");
  // Another window takes the mouse in the middle of the drag; later moves with the button
  // still held must not move the knob any more.
  SetCapture(GetParent(FPanel));
  Serve(FPlugin, 20ms);
  PostMouse(FPanel, WM_MOUSEMOVE, MK_LBUTTON, knob.X, knob.Y - 60);
  Serve(FPlugin, 20ms);
  ReleaseCapture();
  PostMouse(FPanel, WM_LBUTTONUP, 0, knob.X, knob.Y - 60);
  Serve(FPlugin, 20ms);
  CHECK(FPlugin.GetParameter(kAttack) == dragged, "a drag that lost the mouse ends where it was");
}

void TSession::CheckABButton() {
  const std::size_t first = FPlugin.Calls.size();
  Click(FTargets.AB);
  CHECK(WaitUntil(FPlugin, [&] { return AutomationSince(FPlugin, first).size() >= kNumParams; }),
        "switching to B tells the host every parameter");
  for (int i = 0; i < kNumParams; ++i)
    CHECK(FPlugin.GetParameter(i) == FAtOpen[i],
          "slot B starts as the program shown at open: parameter " + std::to_string(i));
  std::vector<std::string> expected, heard;
  for (int i = 0; i < kNumParams; ++i)
    expected.insert(expected.end(), {GestureCall('B', i), GestureCall('A', i), GestureCall('E', i)});
  for (const std::string& call : GestureCallsSince(FPlugin, first)) heard.push_back(call);
  CHECK(heard == expected, "each parameter of the A/B switch is framed by begin and end edit");
}

void TSession::CheckGesturesAreFramed() {
  std::size_t first = FPlugin.Calls.size();
  Drag(FTargets.Attack, 16, kAttack);
  std::vector<std::string> heard = GestureCallsSince(FPlugin, first);
  bool framed = heard.size() >= 3 && heard.front() == GestureCall('B', kAttack) &&
                heard.back() == GestureCall('E', kAttack);
  for (std::size_t i = 1; framed && i + 1 < heard.size(); ++i) framed = heard[i] == GestureCall('A', kAttack);
  CHECK(framed, "a drag is begin edit, automation, end edit");

  first = FPlugin.Calls.size();
  Click(FTargets.Threshold, MK_CONTROL);
  CHECK(GestureCallsSince(FPlugin, first) ==
            (std::vector<std::string>{GestureCall('B', kThreshold), GestureCall('A', kThreshold),
                                      GestureCall('E', kThreshold)}),
        "a Ctrl-click reset is one framed change");
}

void TSession::CheckWheel() {
  FPlugin.SetParameter(kAttack, 0.5f);
  Serve(FPlugin, 50ms);
  const float before = FPlugin.GetParameter(kAttack);
  const std::size_t first = FPlugin.Calls.size();
  // One notch in two halves, as fine-grained wheels send it, then a whole notch.
  PostWheel(FTargets.Attack, WHEEL_DELTA / 2);
  Serve(FPlugin, 20ms);
  CHECK(FPlugin.GetParameter(kAttack) == before, "half a notch moves nothing yet");
  PostWheel(FTargets.Attack, WHEEL_DELTA / 2);
  PostWheel(FTargets.Attack, WHEEL_DELTA);
  CHECK(WaitUntil(FPlugin, [&] { return FPlugin.GetParameter(kAttack) == static_cast<float>(510.0 / 1000.0); }),
        "two notches move the attack knob two coarse steps");
  PostMessageW(FPanel, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  Serve(FPlugin, 400ms);
  CHECK(GestureCallsSince(FPlugin, first) ==
            (std::vector<std::string>{GestureCall('B', kAttack), GestureCall('A', kAttack), GestureCall('A', kAttack),
                                      GestureCall('E', kAttack)}),
        "a wheel burst is one gesture that ends a while after its last notch");
}

void TSession::CheckTypedValue() {
  const TPanelPoint field = FTargets.RangeField;
  const HWND before = GetFocus();
  PostMouse(FPanel, WM_LBUTTONDOWN, MK_LBUTTON, field.X, field.Y);
  PostMouse(FPanel, WM_LBUTTONUP, 0, field.X, field.Y);
  PostMouse(FPanel, WM_LBUTTONDBLCLK, MK_LBUTTON, field.X, field.Y);
  PostMouse(FPanel, WM_LBUTTONUP, 0, field.X, field.Y);
  CHECK(WaitUntil(FPlugin, [&] { return GetFocus() == FPanel; }), "a double-click on a value field takes the keyboard");
  const std::size_t first = FPlugin.Calls.size();
  for (const char c : std::string("-24 dB")) PostMessageW(FPanel, WM_CHAR, static_cast<WPARAM>(c), 0);
  PostMessageW(FPanel, WM_KEYDOWN, VK_RETURN, 0);
  CHECK(WaitUntil(FPlugin, [&] { return FPlugin.GetParameter(kRange) == 56.0f / 80.0f; }),
        "Enter applies the typed value");
  // The gesture stays open a moment, as a wheel burst's, so that touch automation records it.
  Serve(FPlugin, 400ms);
  CHECK(GestureCallsSince(FPlugin, first) ==
            (std::vector<std::string>{GestureCall('B', kRange), GestureCall('A', kRange), GestureCall('E', kRange)}),
        "the typed value is one framed change");
  // Back to the window that had it; when none had it, to the host's window that holds the panel.
  const HWND expected = before != nullptr ? before : GetParent(FPanel);
  CHECK(GetFocus() != FPanel, "the panel holds no keyboard once the entry closes");
  CHECK(GetFocus() == expected, "the keyboard goes back to where it was");
}

void TSession::CheckDoubleClickResets() {
  FPlugin.SetParameter(kAttack, 0.9f);
  Serve(FPlugin, 50ms);
  PostMouse(FPanel, WM_LBUTTONDOWN, MK_LBUTTON, FTargets.Attack.X, FTargets.Attack.Y);
  PostMouse(FPanel, WM_LBUTTONUP, 0, FTargets.Attack.X, FTargets.Attack.Y);
  PostMouse(FPanel, WM_LBUTTONDBLCLK, MK_LBUTTON, FTargets.Attack.X, FTargets.Attack.Y);
  PostMouse(FPanel, WM_LBUTTONUP, 0, FTargets.Attack.X, FTargets.Attack.Y);
  CHECK(WaitUntil(FPlugin, [&] { return FPlugin.GetParameter(kAttack) == StartingValue(kAttack); }),
        "a double-click resets the knob to its default");
}

void TSession::CheckDragInSlotB() {
  const std::size_t first = FPlugin.Calls.size();
  CHECK(Drag(FTargets.Attack, 32, kAttack) > 0.0f, "a drag in slot B raises the attack");
  float told = -1.0f;
  CHECK(LastAutomated(FPlugin, first, kAttack, told) && told == FPlugin.GetParameter(kAttack),
        "the host is told the attack of slot B");
}

// The tool tip is drawn by the panel into its own pixels, below the button and inside the panel,
// with no window of its own.
void TSession::CheckToolTip() {
  ParkPointer(GetParent(FPanel));
  Serve(FPlugin, 100ms);
  const std::vector<std::uint32_t> quiet = CapturePanel(FPanel);
  PointerTo(FTargets.MidiSetup);
  Serve(FPlugin, 100ms);
  CHECK(CapturePanel(FPanel) == quiet, "no tool tip before the pointer has rested");
  CHECK(WaitUntil(FPlugin, [&] { return CapturePanel(FPanel) != quiet; }),
        "the MIDI setup button shows its tool tip after a short rest");
  CHECK(GetWindow(FPanel, GW_CHILD) == nullptr, "the tool tip is no window of its own");
  const std::vector<std::uint32_t> shown = CapturePanel(FPanel);
  int top = PanelEditor::kHeight, left = PanelEditor::kWidth;
  for (int y = 0; y < PanelEditor::kHeight; ++y)
    for (int x = 0; x < PanelEditor::kWidth; ++x)
      if (shown[static_cast<std::size_t>(y) * PanelEditor::kWidth + x] != quiet[static_cast<std::size_t>(y) * PanelEditor::kWidth + x]) {
        top = std::min(top, y);
        left = std::min(left, x);
      }
  CHECK(top > FTargets.MidiSetup.Y && left < FTargets.MidiSetup.X, "the tip lies below the button, pulled inside the panel");
  ParkPointer(GetParent(FPanel));
  CHECK(WaitUntil(FPlugin, [&] { return CapturePanel(FPanel) == quiet; }), "leaving the panel hides the tip");
  PointerTo(FTargets.MidiSetup);
  CHECK(WaitUntil(FPlugin, [&] { return CapturePanel(FPanel) != quiet; }), "the tip comes back with the next rest");
  PointerTo(FTargets.Threshold);
  CHECK(WaitUntil(FPlugin, [&] { return CapturePanel(FPanel) == quiet; }), "moving to another control hides the tip");
  ParkPointer(GetParent(FPanel));
  Serve(FPlugin, 50ms);
}

// The zoom menu under the logo: 150 % asks the host for 771 x 621, the host resizes its window,
// and the editor's window comes back at that size; the step is kept in the user's registry.
void CheckZoom(TPluginInstance& Plugin, THostWindow& Host, const TTargets& Targets) {
  Plugin.Answer = [&](vst::Int32 Opcode, vst::Int32 Index, vst::IntPtr Value) -> vst::IntPtr {
    if (Opcode != vst::audioMasterSizeWindow) return 0;
    SetWindowPos(Host.Handle(), nullptr, 0, 0, Index, static_cast<int>(Value), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
  };
  const HWND before = Host.Child();
  for (const TPanelPoint point : {Targets.Logo, Targets.Zoom150}) {
    PostMouse(before, WM_LBUTTONDOWN, MK_LBUTTON, point.X, point.Y);
    PostMouse(before, WM_LBUTTONUP, 0, point.X, point.Y);
    Serve(Plugin, 50ms);
  }
  CHECK(WaitUntil(Plugin, [&] { return Host.Child() != nullptr && Host.Child() != before; }),
        "choosing 150 % builds the editor's window anew");
  bool asked = false;
  for (const testhost::THostCall& call : Plugin.Calls)
    asked = asked || (call.Opcode == vst::audioMasterSizeWindow && call.Index == 771 && call.Value == 621);
  CHECK(asked, "the host is asked for 771 x 621");
  RECT client{};
  GetClientRect(Host.Child(), &client);
  CHECK(client.right == 771 && client.bottom == 621, "the editor's window is 771 x 621");
  vst::ERect* rect = nullptr;
  Plugin.Dispatch(vst::effEditGetRect, 0, 0, &rect);
  CHECK(rect != nullptr && rect->right - rect->left == 771 && rect->bottom - rect->top == 621, "getRect reports 771 x 621");
  CHECK(StoredZoom() == "150", "the user's registry keeps the step");
  Plugin.Answer = nullptr;
}

// Parameters the host sets: one while it calls idle (which serves the panel), one while it only
// runs its message loop (the window's timer serves). Each must change what is on screen; that
// the pictures are right, the screenshot comparison checks.
void TSession::CheckIdleAndTimerServe() {
  const std::vector<std::uint32_t> before = CapturePanel(FPanel);
  FPlugin.SetParameter(kRatio, 0.3f);
  Serve(FPlugin, 100ms, TIdle::Call);
  const std::vector<std::uint32_t> afterIdle = CapturePanel(FPanel);
  CHECK(afterIdle != before, "the host's idle calls bring its change onto the screen");
  FPlugin.SetParameter(kHold, 0.8f);
  Serve(FPlugin, 400ms, TIdle::Skip);
  CHECK(CapturePanel(FPanel) != afterIdle, "without idle calls the window's timer brings the change");
}

// ---------------------------------------------------------------------------------------------
// The panel's pixels as they are on screen

std::vector<std::uint32_t> CapturePanel(HWND Panel) {
  UpdateWindow(Panel);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = PanelEditor::kWidth;
  info.bmiHeader.biHeight = -PanelEditor::kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(nullptr);
  HDC screen = GetDC(Panel);
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  std::vector<std::uint32_t> pixels;
  if (BitBlt(memory, 0, 0, PanelEditor::kWidth, PanelEditor::kHeight, screen, 0, 0, SRCCOPY)) {
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    pixels.assign(first, first + static_cast<std::size_t>(PanelEditor::kWidth) * PanelEditor::kHeight);
  }
  SelectObject(memory, previous);
  ReleaseDC(Panel, screen);
  DeleteDC(memory);
  DeleteObject(bitmap);
  return pixels;
}

bool SaveScreenshot(HWND Panel, const std::string& Path) {
  const std::vector<std::uint32_t> pixels = CapturePanel(Panel);
  if (pixels.empty()) return false;
  TDIBSurface picture(PanelEditor::kWidth, PanelEditor::kHeight);
  for (int y = 0; y < PanelEditor::kHeight; ++y)
    for (int x = 0; x < PanelEditor::kWidth; ++x)
      picture.Row(y)[x] = OpaquePixel(pixels[static_cast<std::size_t>(y) * PanelEditor::kWidth + x]);
  return WritePng(Path, picture);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

bool ClassRegistered(HMODULE Module, const std::wstring& Name) {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return GetClassInfoExW(Module, Name.c_str(), &info) != FALSE;
}

HMODULE ModuleOf(const TPluginLibrary& Library) {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCWSTR>(Library.Symbol("VSTPluginMain")), &module);
  return module;
}

std::wstring ClassOf(HWND Window) {
  wchar_t name[256] = {};
  GetClassNameW(Window, name, 256);
  return name;
}

void CheckChildShape(HWND Host, HWND Panel) {
  const LONG_PTR style = GetWindowLongPtrW(Panel, GWL_STYLE);
  CHECK((style & WS_CHILD) != 0 && (style & WS_VISIBLE) != 0, "the panel is a visible child window");
  CHECK((style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) == 0, "the panel has no border");
  RECT client{};
  GetClientRect(Panel, &client);
  CHECK(client.right == PanelEditor::kWidth && client.bottom == PanelEditor::kHeight, "the panel is 514 x 414");
  POINT origin{0, 0};
  MapWindowPoints(Panel, Host, &origin, 1);
  CHECK(origin.x == 0 && origin.y == 0, "the panel sits at (0, 0) of the host's window");
}

// The host destroys its own window first and closes the editor afterwards.
void CheckHostWindowDestroyedFirst(TPluginInstance& Plugin, HMODULE Module, const std::wstring& PanelClass) {
  auto host = std::make_unique<THostWindow>();
  CHECK(Plugin.Dispatch(vst::effEditOpen, 0, 0, host->Handle()) == 1, "a second open after the close");
  const HWND panel = host->Child();
  CHECK(panel != nullptr, "the editor makes its window again");
  Serve(Plugin, 50ms);
  host.reset();
  CHECK(!IsWindow(panel), "the panel goes with the host's window");
  Serve(Plugin, 50ms);
  Plugin.Dispatch(vst::effEditClose);
  CHECK(!ClassRegistered(Module, PanelClass), "no window class is left registered after the close");
}

// The whole session with ZUL5_Stereo.dll, which is unloaded again at the end.
void RunSession(const TTargets& Targets, const char* StatePath, const char* ScreenshotPath) {
  TPluginLibrary library(testhost::PluginPath("ZUL5_Stereo"));
  CHECK(library.Loaded(), "ZUL5_Stereo.dll loads");
  if (!library.Loaded()) return;
  const HMODULE module = ModuleOf(library);
  TPluginInstance plugin(library);
  auto host = std::make_unique<THostWindow>();
  vst::ERect* rect = nullptr;
  plugin.Dispatch(vst::effEditGetRect, 0, 0, &rect);
  CHECK(rect != nullptr && rect->right - rect->left == PanelEditor::kWidth &&
            rect->bottom - rect->top == PanelEditor::kHeight,
        "getRect reports 514 x 414");
  CHECK(plugin.Dispatch(vst::effEditOpen, 0, 0, host->Handle()) == 1, "the editor opens");
  const HWND panel = host->Child();
  CHECK(panel != nullptr && GetWindow(panel, GW_HWNDNEXT) == nullptr, "the editor puts one window into the host's");
  if (panel == nullptr) return;
  CheckChildShape(host->Handle(), panel);
  ParkPointer(host->Handle());
  const std::wstring panelClass = ClassOf(panel);
  CHECK(ClassRegistered(module, panelClass), "the panel's window class belongs to the plug-in's DLL");
  Serve(plugin, 100ms);

  TSession session(plugin, panel, Targets);
  session.CheckCoarseAndFineDrags();
  session.CheckKnobDragBeyondTheEdge();
  session.CheckCtrlClickResets();
  session.CheckLostCaptureEndsTheDrag();
  session.CheckGesturesAreFramed();
  session.CheckWheel();
  session.CheckDoubleClickResets();
  session.CheckTypedValue();
  session.CheckABButton();
  session.CheckDragInSlotB();
  session.CheckToolTip();
  session.CheckIdleAndTimerServe();
  bool hostThreadOnly = !plugin.Calls.empty();
  for (const testhost::THostCall& call : plugin.Calls) hostThreadOnly = hostThreadOnly && call.Thread == std::this_thread::get_id();
  CHECK(hostThreadOnly, "every call into the host comes on the host's own thread");

  TPanelState state;
  state.Program = static_cast<int>(plugin.Dispatch(vst::effGetProgram));
  state.ABClicks = 1;
  for (int i = 0; i < kNumParams; ++i) state.Values[i] = plugin.GetParameter(i);
  CHECK(WritePanelState(StatePath, state), std::string("writes ") + StatePath);
  CHECK(SaveScreenshot(panel, ScreenshotPath), std::string("writes ") + ScreenshotPath);
  CheckZoom(plugin, *host, Targets);
  ForgetZoom();

  plugin.Dispatch(vst::effEditClose);
  CHECK(host->Child() == nullptr, "the close destroys the panel's window");
  CHECK(!ClassRegistered(module, panelClass), "the last window's class goes with it");
  CheckHostWindowDestroyedFirst(plugin, module, panelClass);
}

// Two plug-in DLLs with editors open at once, one of them closed and unloaded: each DLL's
// windows run its own code, so the other editor goes on working.
void CheckTwoLibraries(const TTargets& Targets) {
  TPluginLibrary mono(testhost::PluginPath("ZUL5_Mono_SC"));
  CHECK(mono.Loaded(), "ZUL5_Mono_SC.dll loads");
  if (!mono.Loaded()) return;
  TPluginInstance monoPlugin(mono);
  THostWindow monoHost;
  CHECK(monoPlugin.Dispatch(vst::effEditOpen, 0, 0, monoHost.Handle()) == 1, "the Mono_SC editor opens");
  {
    TPluginLibrary stereo(testhost::PluginPath("ZUL5_Stereo"));
    TPluginInstance stereoPlugin(stereo);
    THostWindow stereoHost;
    CHECK(stereoPlugin.Dispatch(vst::effEditOpen, 0, 0, stereoHost.Handle()) == 1, "the Stereo editor opens");
    CHECK(stereoHost.Child() != nullptr && monoHost.Child() != nullptr, "both editors have their window");
    Serve(stereoPlugin, 50ms);
    stereoPlugin.Dispatch(vst::effEditClose);
  }
  const HWND panel = monoHost.Child();
  CHECK(panel != nullptr, "the Mono_SC editor's window is still there");
  if (panel == nullptr) return;
  monoPlugin.SetParameter(kThreshold, 0.0f);
  Serve(monoPlugin, 50ms);
  TSession session(monoPlugin, panel, Targets);
  session.CheckCoarseAndFineDrags();
  monoPlugin.Dispatch(vst::effEditClose);
  CHECK(!IsWindow(panel), "the Mono_SC editor's window goes with its close");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: zul5-editor-check STATE SCREENSHOT.png\n", stderr);
    return 2;
  }
  CHECK(THostWindow::RegisterClass(), "the host's window class");
  ForgetZoom();  // the editor opens at 100 %, as the Linux side composes it
  const TTargets targets = FindTargets();
  RunSession(targets, argv[1], argv[2]);
  CheckTwoLibraries(targets);
  return ReportChecks("zul5-editor-check");
}
