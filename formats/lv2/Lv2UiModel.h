// What the editor of an LV2 UI works on: the programs with the values the panel shows, and the
// program and bank files; no audio passes through it. The host's port values come in through
// PortEvent; what the user changes goes out to the host as control-port
// writes, with the grab and release of a control as touch. The meters are the meter ports'
// values. MIDI learn needs the plug-in the MIDI reaches: the handler of the plug-in instance
// itself when the host grants access to it, else none.
//
// Threads: the panel may call the editor side (EditablePlugin) from the window's own
// thread; writes and touches are only queued there. Everything that reaches the host runs in
// FlushToHost, which the UI calls from the host's idle call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/ProgramBank.h"
#include "formats/lv2/Lv2Layout.h"
#include "core/EditablePlugin.h"

// Whether the host process named ProgramName holds back the port writes of a touched control and
// records only the last of them, at the release. Qtractor does: a drag framed by touch leaves
// one automation node there, so in Qtractor the UI sends the writes alone, each of which it
// records (as it records the VST build's automate calls and ignores their begin and end).
bool HostHoldsTouchedWrites(std::string_view ProgramName);

// The host's side of the UI; Touch and Resize may be empty.
struct TLv2UiHost {
  std::function<void(std::uint32_t Port, float Value)> Write;
  std::function<void(std::uint32_t Port, bool Grabbed)> Touch;
  std::function<bool(int Width, int Height)> Resize;
};

class TLv2UiModel final : public EditablePlugin {
 public:
  TLv2UiModel(const lv2_layout::TLayout& Layout, TLv2UiHost Host, TMidiHandler* InstanceLearnHandler);
  ~TLv2UiModel() override;

  // A port's new value from the host (control inputs and meters); true when the panel must show
  // a changed parameter.
  bool PortEvent(std::uint32_t Port, float Value);
  // On the host's thread: the queued writes and touches, then the ports of every value a
  // command (reset, file load) changed. True when a command changed what the panel shows: the
  // editor hears of the model's changes only through the UI.
  bool FlushToHost();
  // With access to the instance, on the host's thread: the control values the instance took
  // in its last run (display units, one per control) and its count of runs. A host may set
  // ports without telling the UI (Qtractor applies LV2 presets so). A value the instance has
  // taken in two looks with runs between that is not what the UI knows is taken as a port
  // event: one look could see a run from before the host's latest port event. A control the
  // UI wrote to a moment ago, whose writes may still be on their way, is passed over. True
  // when the panel must show a changed parameter.
  bool FollowInstance(const float* Taken, std::uint32_t Runs);

  // The editor's side.
  void StoreParameter(std::int32_t Index, float Value) override;
  void NotifyHost(THostNotice Notice, std::int32_t Index, float Value) override;
  bool RequestWindowSize(int Width, int Height) override;
  void GetCurrentProgram(TProgramRecord& Record) const override;
  void GetGainMeters(float& Left, float& Right) override;
  void ResetCurrentProgram() override;
  bool LoadProgramFile(const std::string& FileName) override;
  bool SaveProgramFile(const std::string& FileName) override;
  bool ReadBankFile(const std::string& FileName) override;
  bool SaveBankFile(const std::string& FileName) override;
  TMidiHandler* LearnHandler() override { return FLearnHandler; }
  // The instance's activity ring, where the host grants access to the instance.
  void SetActivity(ActivityRing* Ring) { FActivity = Ring; }
  ActivityRing* Activity() override { return FActivity; }
  std::string AboutTitle() const override;
  bool SingleChannel() const override;
  bool HasSideChain() const override { return FLayout.SideInputs > 0; }

 private:
  struct TPortCall {
    enum { Write, Grab, Release } Kind;
    std::uint32_t Port;
    float Value;
  };
  static constexpr int kControls = static_cast<int>(lv2_layout::kControlParameters.size());

  void Queue(const TPortCall& Call);
  // Writes the port of every control whose value moved since the host last heard of it.
  void WriteChangedPorts();
  std::uint32_t PortOf(int Control) const { return static_cast<std::uint32_t>(FLayout.FirstControl() + Control); }

  lv2_layout::TLayout FLayout;
  TLv2UiHost FHost;
  TMidiHandler* FLearnHandler;
  ActivityRing* FActivity = nullptr;
  ProgramBank FPrograms;
  std::mutex FQueueLock;  // guards FQueued; never held while calling the host
  std::vector<TPortCall> FQueued;
  std::atomic<bool> FChangedByCommand{false};
  // Per control, on the host's thread: the normalised value the host's port stands for, and the
  // display value last written to it or heard from it (an echo of a write changes nothing).
  float FHostNormalised[kControls];
  float FHostDisplay[kControls];
  // For FollowInstance: the instance's count of runs at the last look; per control, a value the
  // instance took that differs from the host's (NaN for none), and when the UI last wrote to it.
  std::uint32_t FInstanceRuns = 0;
  float FInstanceDiffers[kControls];
  std::chrono::steady_clock::time_point FWrittenAt[kControls]{};
  std::atomic<float> FMeters[2];
};
