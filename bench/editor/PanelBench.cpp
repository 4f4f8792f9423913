// The panel with its real artwork on a real stereo plug-in object: composing the whole panel
// after a program change (the refresh of every control and the recomposition of what changed),
// and one knob's repaint during a drag (the move, the change handler and the recomposition).
// Counter "picture_bytes": memory of the inflated pictures a panel holds.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/PluginGUI.h"
#include "editor/VSTEditor.h"
#include "editor/artwork/ArtworkInflater.h"
#include "shell/CustomVSTMidiPlugin.h"

namespace {

vst::IntPtr Host(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

struct TOpenPanel {
  TOpenPanel() : Plugin(std::make_unique<TCustomVSTMidiPlugin>(&Host)) {
    Plugin->dispatcher(vst::effEditOpen, 0, 0, nullptr, 0.0f);
    Idle();
    Panel().Form().Repaint();
  }
  ~TOpenPanel() { Plugin->dispatcher(vst::effEditClose, 0, 0, nullptr, 0.0f); }
  void Idle() { Plugin->dispatcher(vst::effEditIdle, 0, 0, nullptr, 0.0f); }
  // One short audio block: a pending program change takes effect and asks for a refresh.
  void RunBlock() {
    float* inputs[] = {Silence, Silence};
    float* outputs[] = {Out, Out + kFrames};
    Plugin->processReplacing(inputs, outputs, kFrames);
  }
  TPluginGUI& Panel() { return *static_cast<TVSTEditor*>(Plugin->getEditor())->Panel(); }

  static constexpr int kFrames = 32;
  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  float Silence[kFrames] = {};
  float Out[2 * kFrames] = {};
};

void BM_ComposeAfterProgramChange(benchmark::State& state) {
  TOpenPanel open;
  int program = 0;
  std::size_t areas = 0;
  for (auto _ : state) {
    program = (program + 1) % 11;  // the factory programs differ from each other
    state.PauseTiming();
    open.Plugin->dispatcher(vst::effSetProgram, 0, program, nullptr, 0.0f);
    open.RunBlock();
    state.ResumeTiming();
    open.Idle();
    areas += open.Panel().Form().Repaint().size();
  }
  state.counters["areas"] = benchmark::Counter(static_cast<double>(areas), benchmark::Counter::kAvgIterations);
  state.counters["picture_bytes"] = static_cast<double>(PanelPicturesByteSize(*AcquirePanelPictures()));
}
BENCHMARK(BM_ComposeAfterProgramChange)->Unit(benchmark::kMicrosecond);

void BM_ComposeWholePanel(benchmark::State& state) {
  TOpenPanel open;
  for (auto _ : state) {
    open.Panel().FormPaint();
    benchmark::DoNotOptimize(open.Panel().Form().Repaint().data());
  }
}
BENCHMARK(BM_ComposeWholePanel)->Unit(benchmark::kMicrosecond);

void BM_KnobDragRepaint(benchmark::State& state) {
  TOpenPanel open;
  TPluginGUI& panel = open.Panel();
  const TQVDIBKnob& knob = *panel.ThresholdKnob;
  const int x = knob.Left() + 42;
  const int y = knob.Top() + 42;
  panel.Form().MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
  int step = 0;
  for (auto _ : state) {
    // Up and down by 8 pixels: every move shows another frame.
    step = (step + 1) % 40;
    const int travel = step < 20 ? step : 40 - step;
    panel.Form().MouseMove(ssLeft, x, y - 8 * travel);
    benchmark::DoNotOptimize(panel.Form().Repaint().data());
  }
  panel.Form().MouseUp(TMouseButton::mbLeft, 0, x, y);
}
BENCHMARK(BM_KnobDragRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
