/*
 * Holds the editor's view of the plug-in for the LV2 UI and passes its changes on to the host.
 * Port events from the host, and values the instance is seen to take, go into the current program
 * through StoreParameter. The editor's edits are queued from any thread and then sent as port
 * writes and touches in FlushToHost. Commands that change many values at once (reset, program or
 * bank load, UpdateDisplay) only set a flag, and the next flush writes the port of each control
 * whose value moved. FHostNormalised and FHostDisplay hold what the host's ports currently stand
 * for.
 */
#include "formats/lv2/Lv2UiModel.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/BuildVariant.h"
#include "model/ParameterText.h"

// An exact match on the process name; any other name, or a different case, counts as a host that
// records each write.
bool HostHoldsTouchedWrites(std::string_view ProgramName) { return ProgramName == "qtractor"; }

TLv2UiModel::TLv2UiModel(const lv2_layout::TLayout& Layout, TLv2UiHost Host, TMidiHandler* InstanceLearnHandler)
    : FLayout(Layout), FHost(std::move(Host)), FLearnHandler(InstanceLearnHandler) {
  for (int c = 0; c < kControls; ++c) {
    const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(c)];
    FHostNormalised[c] = LoadValue(FPrograms.Current(), parameter);
    FHostDisplay[c] = lv2_layout::DisplayOf(parameter, FHostNormalised[c]);
    // NaN never compares equal to any value, so FollowInstance treats the first value it sees for
    // a control as new.
    FInstanceDiffers[c] = std::numeric_limits<float>::quiet_NaN();
  }
  // Both meters read 1.0 until the host sends its first meter port event.
  FMeters[0].store(1.0f, std::memory_order_relaxed);
  FMeters[1].store(1.0f, std::memory_order_relaxed);
}

TLv2UiModel::~TLv2UiModel() = default;

bool TLv2UiModel::PortEvent(std::uint32_t Port, float Value) {
  const int meter = static_cast<int>(Port) - FLayout.FirstMeter();
  if (meter >= 0 && meter < FLayout.Meters) {
    if (std::isfinite(Value)) FMeters[meter].store(Value, std::memory_order_relaxed);
    return false;
  }
  const int control = static_cast<int>(Port) - FLayout.FirstControl();
  // A value equal to FHostDisplay is treated as an echo of the UI's own write or of a value
  // already known, so it changes nothing and needs no refresh.
  if (control < 0 || control >= kControls || !std::isfinite(Value) || Value == FHostDisplay[control]) return false;
  const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(control)];
  StoreParameter(parameter, NormalisedFromDisplay(parameter, Value));
  FHostDisplay[control] = Value;
  // Read back from the program rather than taken from Value, because StoreParameter clamps the
  // value; this keeps FHostNormalised equal to what WriteChangedPorts will compare against.
  FHostNormalised[control] = LoadValue(FPrograms.Current(), parameter);
  return true;
}

bool TLv2UiModel::FollowInstance(const float* Taken, std::uint32_t Runs) {
  // Long enough for a host to pass a write on to the instance (Qtractor does so every 66 ms).
  constexpr std::chrono::milliseconds kWriteOnItsWay{500};
  // Only equality is checked, so a count that wraps around still counts as a change.
  if (Runs == FInstanceRuns) return false;  // nothing taken since the last look
  FInstanceRuns = Runs;
  const auto now = std::chrono::steady_clock::now();
  bool changed = false;
  for (int c = 0; c < kControls; ++c) {
    const float taken = Taken[c];
    // Example: a control was written 200 ms ago, so it is skipped and any pending sighting is
    // cleared. Without a recent write, the instance takes 0.7 while the host shows 0.5: the first
    // look stores 0.7, and the next look that still sees 0.7 raises it as a port event.
    if (taken == FHostDisplay[c] || now - FWrittenAt[c] < kWriteOnItsWay) {
      FInstanceDiffers[c] = std::numeric_limits<float>::quiet_NaN();
    } else if (taken != FInstanceDiffers[c]) {
      FInstanceDiffers[c] = taken;  // seen once: confirmed by the next look
    } else {
      FInstanceDiffers[c] = std::numeric_limits<float>::quiet_NaN();
      // PortEvent sets FHostDisplay to the taken value, so later looks match it and this control
      // stays quiet.
      changed = PortEvent(PortOf(c), taken) || changed;
    }
  }
  return changed;
}

void TLv2UiModel::Queue(const TPortCall& Call) {
  std::lock_guard<std::mutex> lock(FQueueLock);
  FQueued.push_back(Call);
}

bool TLv2UiModel::FlushToHost() {
  std::vector<TPortCall> calls;
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    // Swapping moves the whole queue out in one step, so calls the panel queues during the flush
    // go into the fresh vector and wait for the next flush.
    calls.swap(FQueued);
  }
  for (const TPortCall& call : calls) {
    // Grabs and releases become touches only when the host gave touch; otherwise they are dropped.
    if (call.Kind != TPortCall::Write) {
      if (FHost.Touch) FHost.Touch(call.Port, call.Kind == TPortCall::Grab);
      continue;
    }
    const int control = static_cast<int>(call.Port) - FLayout.FirstControl();
    const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(control)];
    // Only Automate notices queue writes, and their Value is normalised; the port itself gets the
    // display value.
    FHostNormalised[control] = call.Value;
    FHostDisplay[control] = lv2_layout::DisplayOf(parameter, call.Value);
    // The time stamp makes FollowInstance leave this control alone for a while, until the write
    // reaches the instance.
    FWrittenAt[control] = std::chrono::steady_clock::now();
    FHost.Write(call.Port, FHostDisplay[control]);
  }
  // exchange reads and clears the flag in one step, so a command whose release store comes after
  // this point is not lost; it is handled on the next flush.
  if (!FChangedByCommand.exchange(false, std::memory_order_acquire)) return false;
  WriteChangedPorts();
  return true;
}

void TLv2UiModel::WriteChangedPorts() {
  for (int c = 0; c < kControls; ++c) {
    const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(c)];
    const float value = LoadValue(FPrograms.Current(), parameter);
    // Example: after a program load, only controls whose loaded value differs from the last value
    // sent are written, so unchanged ports see no write.
    if (value == FHostNormalised[c]) continue;
    FHostNormalised[c] = value;
    FHostDisplay[c] = lv2_layout::DisplayOf(parameter, value);
    FWrittenAt[c] = std::chrono::steady_clock::now();
    FHost.Write(PortOf(c), FHostDisplay[c]);
  }
}

// As the plug-in stores a value: within 0..1, NaN as 0.
void TLv2UiModel::StoreParameter(std::int32_t Index, float Value) {
  if (Index < 0 || Index >= kNumParams) return;
  if (Value > 1.0f) Value = 1.0f;
  // The negated comparison also catches NaN, which fails every comparison: 1.3 becomes 1, -0.2
  // becomes 0, and NaN becomes 0.
  if (!(Value >= 0.0f)) Value = 0.0f;
  StoreValue(FPrograms.Current(), Index, Value);
}

void TLv2UiModel::NotifyHost(THostNotice Notice, std::int32_t Index, float Value) {
  if (Notice == THostNotice::UpdateDisplay) {
    // No port is named here; the next FlushToHost compares every control and writes the ones that
    // moved.
    FChangedByCommand.store(true, std::memory_order_release);
    return;
  }
  const int control = lv2_layout::ControlOf(Index);
  // A parameter without a control port has a negative ControlOf, and its notices are dropped.
  if (control < 0) return;
  switch (Notice) {
    case THostNotice::Automate: Queue({TPortCall::Write, PortOf(control), Value}); break;
    case THostNotice::BeginEdit: Queue({TPortCall::Grab, PortOf(control), 0.0f}); break;
    case THostNotice::EndEdit: Queue({TPortCall::Release, PortOf(control), 0.0f}); break;
    case THostNotice::UpdateDisplay: break;
  }
}

// False when the host gave no resize function or it refused the size.
bool TLv2UiModel::RequestWindowSize(int Width, int Height) { return FHost.Resize && FHost.Resize(Width, Height); }

void TLv2UiModel::GetCurrentProgram(TProgramRecord& Record) const { CopyRecord(Record, FPrograms.Current()); }

void TLv2UiModel::GetGainMeters(float& Left, float& Right) {
  Left = FMeters[0].load(std::memory_order_relaxed);
  // With a single meter port, the right meter mirrors the left one.
  Right = FLayout.Meters > 1 ? FMeters[1].load(std::memory_order_relaxed) : Left;
}

void TLv2UiModel::ResetCurrentProgram() {
  FPrograms.ResetCurrent();
  FChangedByCommand.store(true, std::memory_order_release);
}

bool TLv2UiModel::LoadProgramFile(const std::string& FileName) {
  const bool loaded = FPrograms.LoadProgramFile(FileName);
  // The flag is set only on a successful load, so a failed load leaves the host's ports unwritten.
  if (loaded) FChangedByCommand.store(true, std::memory_order_release);
  return loaded;
}

// Saving changes no values, so the host hears nothing.
bool TLv2UiModel::SaveProgramFile(const std::string& FileName) { return FPrograms.SaveProgramFile(FileName); }

bool TLv2UiModel::ReadBankFile(const std::string& FileName) {
  const bool loaded = FPrograms.LoadBankFile(FileName);
  if (loaded) FChangedByCommand.store(true, std::memory_order_release);
  return loaded;
}

bool TLv2UiModel::SaveBankFile(const std::string& FileName) { return FPrograms.SaveBankFile(FileName); }

std::string TLv2UiModel::AboutTitle() const { return variant::kAboutTitle; }

bool TLv2UiModel::SingleChannel() const { return variant::kMono; }
