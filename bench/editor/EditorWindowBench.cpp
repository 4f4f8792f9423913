// The editor in a host window under a real X server (run it through scripts/with-xvfb.sh): the
// cost of an idle call with nothing to refresh, and of one knob-drag step from the synthetic
// pointer move to the new picture on screen.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
// Last: Xlib's macros (None, Bool, ...) would clash with names of the headers above.
#include "window/X11TestHost.h"

namespace {

vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

struct TOpenEditor {
  testsupport::TX11TestHost Host;
  std::unique_ptr<TCustomVSTMidiPlugin> Plugin = std::make_unique<TCustomVSTMidiPlugin>(&QuietHost);
  PanelEditor* Editor = nullptr;
  Window Child = 0;

  bool Open() {
    if (!Host.Ready()) return false;
    Editor = static_cast<PanelEditor*>(Plugin->Editor());
    Editor->WindowOptions.OwnPump = false;  // every step runs on the benchmark's thread
    Plugin->dispatcher(vst::effEditOpen, 0, 0, Host.ParentHandle(), 0.0f);
    if (Editor->Window() == nullptr) return false;
    Child = static_cast<Window>(Editor->Window()->NativeHandle());
    for (int i = 0; i < 10; ++i) Idle();
    return true;
  }
  void Idle() { Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); }
};

void BM_IdleWithNothingToRefresh(benchmark::State& State) {
  TOpenEditor editor;
  if (!editor.Open()) {
    State.SkipWithError("no X server with XTest");
    return;
  }
  for (auto _ : State) editor.Idle();
}
BENCHMARK(BM_IdleWithNothingToRefresh)->Unit(benchmark::kMicrosecond);

// One iteration: the pointer moves three pixels during a threshold-knob drag, and idle calls run
// until the knob has taken the new position (event handled, knob repainted, pixels uploaded).
void BM_KnobDragStep(benchmark::State& State) {
  TOpenEditor editor;
  if (!editor.Open()) {
    State.SkipWithError("no X server with XTest");
    return;
  }
  TPluginGUI& panel = *editor.Editor->Panel();
  TQVDIBKnob& knob = *panel.ThresholdKnob;
  const int x = knob.Left() + knob.Width() / 2;
  const int y = knob.Top() + knob.Height() / 2;
  editor.Host.MoveTo(editor.Child, x, y);
  editor.Host.Key(0xFFE1 /* Shift_L: fine, one position per step */, true);
  editor.Host.Button(true);
  // The first move with Shift held switches the knob to fine mode where the pointer is.
  editor.Host.MoveTo(editor.Child, x, y + 1);
  for (int i = 0; i < 20; ++i) editor.Idle();
  // Fine mode moves 0.4 positions per pixel: steps of 3 pixels always change the position.
  constexpr int kStep = 3;
  int offset = 0;
  int direction = -1;
  for (auto _ : State) {
    if (offset <= -60 || offset >= 60) direction = -direction;
    offset += direction * kStep;
    const int before = knob.Position();
    editor.Host.MoveTo(editor.Child, x, y + offset);
    for (int spins = 0; knob.Position() == before && spins < 100000; ++spins) editor.Idle();
    if (knob.Position() == before) {
      State.SkipWithError("the knob did not follow the pointer");
      break;
    }
  }
  editor.Host.Button(false);
  editor.Host.Key(0xFFE1, false);
  State.counters["events_per_second"] = benchmark::Counter(static_cast<double>(State.iterations()),
                                                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KnobDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
