// Cost of the audio callback's dispatch loop with a busy MIDI stream: 64 note events spread over
// a 512-frame block. Reports the time per audio frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "midi/CustomMidiHandler.h"

namespace {

// Every callback that carries a value stores it in Last, so the dispatch loop has a result it can
// hand to DoNotOptimize.
class TKeyLevelSink : public TMidiPluginInterface {
 public:
  void setParameterAutomated(std::int32_t, float Value) override { Last = Value; }
  void setProgram(std::int32_t) override {}
  bool updateDisplay() override { return true; }
  void SetMidiKeyLeft(float Level) override { Last = Level; }
  void SetMidiKeyRight(float Level) override { Last = Level; }
  float Last = 0.0f;
};

constexpr std::int32_t BlockFrames = 512;
constexpr int EventsPerBlock = 64;

void DispatchLoop(benchmark::State& State) {
  TKeyLevelSink Plugin;
  TCustomMidiHandler Handler(&Plugin);
  // Notes 60 and 62 are the two notes queued below, so every event is a key event and not ignored.
  Handler.SetKeyNoteLeft(60);
  Handler.SetKeyNoteRight(62);

  const auto Start = std::chrono::steady_clock::now();
  for (auto _ : State) {
    // processEvents: the host's list walked from the last event to the first.
    for (int Event = EventsPerBlock - 1; Event >= 0; --Event) {
      // Even events use note 60 and odd ones 62; events 0 and 1 of each group of four have
      // velocity 100, events 2 and 3 velocity 0. Offsets are Event times 8, from 504 down to 0.
      const auto Note = static_cast<std::uint8_t>(60 + 2 * (Event % 2));
      const auto Velocity = static_cast<std::uint8_t>(Event % 4 < 2 ? 100 : 0);
      Handler.QueueEvent(Event * (BlockFrames / EventsPerBlock), 0x90, Note, Velocity, 0, 0);
    }
    std::int32_t Position = 0;
    while (Position < BlockFrames) {
      std::int32_t Length = Handler.DispatchEvents(Position) - Position;
      // A return at or before Position, or at or past the block end, makes the step run to the end
      // of the block, so Position always grows and the loop ends.
      if (Length <= 0 || Length >= BlockFrames - Position) Length = BlockFrames - Position;
      benchmark::DoNotOptimize(Plugin.Last);
      Position += Length;
    }
    Handler.AdvanceEvents(BlockFrames);
  }
  // The clock starts before the loop, so the label also counts the framework's per-iteration cost.
  // It divides by iterations times 512 frames.
  const std::chrono::duration<double, std::nano> Elapsed = std::chrono::steady_clock::now() - Start;
  const double Frames = static_cast<double>(State.iterations()) * BlockFrames;
  char Label[48];
  std::snprintf(Label, sizeof Label, "%.3f ns/frame", Elapsed.count() / Frames);
  State.SetLabel(Label);
  State.SetItemsProcessed(State.iterations() * BlockFrames);
}

BENCHMARK(DispatchLoop);

}  // namespace
