// The panel with its real artwork on a real stereo plug-in object, at each zoom step (the
// argument, in percent): composing the whole panel after a program change (the refresh of every
// control and the recomposition of what changed), composing all of it, one knob's repaint during
// a drag (the move, the change handler and the recomposition), and an idle call with nothing to
// refresh; and an idle call with the activity view open after a 23 ms audio block (the view
// takes the block's entries, draws the curve, the history and the numbers, and the form
// recomposes it). Counter "picture_bytes": memory of the inflated pictures a panel holds; the inflate
// row times the first acquisition of a step's pictures and fonts.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/PluginGUI.h"
#include "editor/PanelEditor.h"
#include "editor/artwork/ArtworkInflater.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"

namespace {

vst::IntPtr Host(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

struct TOpenPanel {
  explicit TOpenPanel(int Step) : Plugin(std::make_unique<TCustomVSTMidiPlugin>(&Host)) {
    static_cast<PanelEditor*>(Plugin->Editor())->SetZoom(Step);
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
  TPluginGUI& Panel() { return *static_cast<PanelEditor*>(Plugin->Editor())->Panel(); }

  static constexpr int kFrames = 32;
  std::unique_ptr<TCustomVSTMidiPlugin> Plugin;
  float Silence[kFrames] = {};
  float Out[2 * kFrames] = {};
};

void ZoomSteps(benchmark::internal::Benchmark* Bench) {
  for (const int step : panel::kZoomSteps) Bench->Arg(step);
}

void BM_ComposeAfterProgramChange(benchmark::State& state) {
  TOpenPanel open(static_cast<int>(state.range(0)));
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
  state.counters["picture_bytes"] =
      static_cast<double>(PanelPicturesByteSize(*AcquirePanelPictures(static_cast<int>(state.range(0)))));
}
BENCHMARK(BM_ComposeAfterProgramChange)->Apply(ZoomSteps)->Unit(benchmark::kMicrosecond);

void BM_ComposeWholePanel(benchmark::State& state) {
  TOpenPanel open(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    open.Panel().FormPaint();
    benchmark::DoNotOptimize(open.Panel().Form().Repaint().data());
  }
}
BENCHMARK(BM_ComposeWholePanel)->Apply(ZoomSteps)->Unit(benchmark::kMicrosecond);

void BM_KnobDragRepaint(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  TOpenPanel open(zoom);
  TPluginGUI& panel = open.Panel();
  const TQVDIBKnob& knob = *panel.ThresholdKnob;
  const int x = knob.Left() + panel::Scaled(42, zoom);
  const int y = knob.Top() + panel::Scaled(42, zoom);
  panel.Form().MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
  int step = 0;
  for (auto _ : state) {
    // Up and down by 8 logical pixels: every move shows another frame.
    step = (step + 1) % 40;
    const int travel = step < 20 ? step : 40 - step;
    panel.Form().MouseMove(ssLeft, x, y - panel::Scaled(8 * travel, zoom));
    benchmark::DoNotOptimize(panel.Form().Repaint().data());
  }
  panel.Form().MouseUp(TMouseButton::mbLeft, 0, x, y);
}
BENCHMARK(BM_KnobDragRepaint)->Apply(ZoomSteps)->Unit(benchmark::kMicrosecond);

// The host's idle call when nothing changed: meters at rest, no refresh pending.
void BM_IdleWithNothingToRefresh(benchmark::State& state) {
  TOpenPanel open(static_cast<int>(state.range(0)));
  for (int i = 0; i < 3; ++i) open.Idle();
  for (auto _ : state) open.Idle();
}
BENCHMARK(BM_IdleWithNothingToRefresh)->Apply(ZoomSteps)->Unit(benchmark::kMicrosecond);

// The first acquisition of a step's pictures and fonts: what opening the first editor at that
// step costs (every holder is let go at the end of each round).
void BM_InflateStep(benchmark::State& state) {
  const int step = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const TPanelArt art = AcquirePanelArt(step);
    bytes = PanelPicturesByteSize(*AcquirePanelPictures(step));
    benchmark::DoNotOptimize(art.Images.Count());
  }
  state.counters["picture_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_InflateStep)->Apply(ZoomSteps)->Unit(benchmark::kMillisecond);

}  // namespace

void BM_ActivityViewIdle(benchmark::State& state) {
  TOpenPanel open(static_cast<int>(state.range(0)));
  TPluginGUI& panel = open.Panel();
  panel.OpenActivityView();
  std::vector<float> noise(1024), out(2048);
  std::uint32_t seed = 1;
  for (float& v : noise) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  }
  float* inputs[] = {noise.data(), noise.data()};
  float* outputs[] = {out.data(), out.data() + 1024};
  for (auto _ : state) {
    state.PauseTiming();
    open.Plugin->processReplacing(inputs, outputs, 1024);
    state.ResumeTiming();
    open.Idle();
    benchmark::DoNotOptimize(panel.Form().Repaint().data());
  }
}
BENCHMARK(BM_ActivityViewIdle)->Apply(ZoomSteps)->Unit(benchmark::kMicrosecond);
