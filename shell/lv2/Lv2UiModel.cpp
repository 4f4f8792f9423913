/*
 * The UI side of the LV2 shell keeps its own plug-in object and mirrors each control port twice,
 * as a display value and as a normalised value. Host port events set that object's parameters.
 * Editor edits arrive through NotifyHost and are queued under a lock, and FlushToHost later sends
 * the queued writes and touches to the host. Resets, successful loads and update-display notices
 * raise a flag, so the next flush writes every port whose value moved. FollowInstance adopts a
 * value taken from the instance only when it is seen twice in a row and the port was not written
 * recently.
 */
#include "shell/lv2/Lv2UiModel.h"

#include <cmath>
#include <limits>
#include <utility>

#include "model/ParameterText.h"
#include "shell/CustomVSTMidiPlugin.h"

// True only for the exact, case-sensitive program name qtractor.
bool HostHoldsTouchedWrites(std::string_view ProgramName) { return ProgramName == "qtractor"; }

namespace {

// The host of the UI's own plug-in object: the UI model, through the record's host field.
vst::IntPtr ModelHost(vst::AEffect* Effect, vst::Int32 Opcode, vst::Int32 Index, vst::IntPtr Value, void*, float) {
  // Besides the version query, only a size request with a resize callback set answers nonzero.
  if (Opcode == vst::audioMasterVersion) return 2400;
  // The resize callback is reached through the effect's user field, which the destructor clears so
  // a late size request finds null and answers 0.
  auto* resize = Effect != nullptr ? static_cast<std::function<bool(int, int)>*>(Effect->user) : nullptr;
  if (Opcode == vst::audioMasterSizeWindow && resize != nullptr && *resize)
    return (*resize)(Index, static_cast<int>(Value)) ? 1 : 0;
  return 0;
}

}  // namespace

TLv2UiModel::TLv2UiModel(const lv2_layout::TLayout& Layout, TLv2UiHost Host, TMidiHandler* InstanceLearnHandler)
    : FLayout(Layout), FHost(std::move(Host)), FLearnHandler(InstanceLearnHandler),
      FPlugin(std::make_unique<TCustomVSTMidiPlugin>(&ModelHost)) {
  FPlugin->getAeffect()->user = &FHost.Resize;
  for (int c = 0; c < kControls; ++c) {
    const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(c)];
    // The mirror starts from the plug-in's own defaults, so the first port events only change
    // controls that differ.
    FHostNormalised[c] = FPlugin->getParameter(parameter);
    FHostDisplay[c] = lv2_layout::DisplayOf(parameter, FHostNormalised[c]);
    // NaN never equals a taken value, so no difference is pending at start.
    FInstanceDiffers[c] = std::numeric_limits<float>::quiet_NaN();
  }
  // The meters read 1.0 until the host sends meter port values.
  FMeters[0].store(1.0f, std::memory_order_relaxed);
  FMeters[1].store(1.0f, std::memory_order_relaxed);
}

TLv2UiModel::~TLv2UiModel() { FPlugin->getAeffect()->user = nullptr; }

bool TLv2UiModel::PortEvent(std::uint32_t Port, float Value) {
  const int meter = static_cast<int>(Port) - FLayout.FirstMeter();
  if (meter >= 0 && meter < FLayout.Meters) {
    // A non-finite meter value is dropped, and meter events never count as a change.
    if (std::isfinite(Value)) FMeters[meter].store(Value, std::memory_order_relaxed);
    return false;
  }
  const int control = static_cast<int>(Port) - FLayout.FirstControl();
  // A value equal to the last display value sent or received is ignored, which keeps the UI's own
  // write from returning as a change.
  if (control < 0 || control >= kControls || !std::isfinite(Value) || Value == FHostDisplay[control]) return false;
  const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(control)];
  FPlugin->setParameter(parameter, NormalisedFromDisplay(parameter, Value));
  FHostDisplay[control] = Value;
  // The value is read back from the plug-in rather than kept as converted, so WriteChangedPorts
  // compares against what the plug-in holds.
  FHostNormalised[control] = FPlugin->getParameter(parameter);
  return true;
}

bool TLv2UiModel::FollowInstance(const float* Taken, std::uint32_t Runs) {
  // Long enough for a host to pass a write on to the instance (Qtractor does so every 66 ms).
  constexpr std::chrono::milliseconds kWriteOnItsWay{500};
  // Runs counts the instance's takes; an unchanged count means no new values.
  if (Runs == FInstanceRuns) return false;  // nothing taken since the last look
  FInstanceRuns = Runs;
  const auto now = std::chrono::steady_clock::now();
  bool changed = false;
  for (int c = 0; c < kControls; ++c) {
    const float taken = Taken[c];
    // Agreement, or a write from this side within the last 500 ms, clears any pending difference.
    if (taken == FHostDisplay[c] || now - FWrittenAt[c] < kWriteOnItsWay) {
      FInstanceDiffers[c] = std::numeric_limits<float>::quiet_NaN();
    } else if (taken != FInstanceDiffers[c]) {
      FInstanceDiffers[c] = taken;  // seen once: confirmed by the next look
    } else {
      FInstanceDiffers[c] = std::numeric_limits<float>::quiet_NaN();
      // For example, a port shows 0.5 and the instance reports 0.7, which is stored; if 0.7 comes
      // again on the next look, it is applied, but if 0.8 comes instead, 0.8 becomes the pending
      // value.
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
    // The swap lets the host calls below run without holding the lock while Queue keeps adding.
    calls.swap(FQueued);
  }
  for (const TPortCall& call : calls) {
    if (call.Kind != TPortCall::Write) {
      // A grab touches with true and a release with false; hosts without Touch skip both.
      if (FHost.Touch) FHost.Touch(call.Port, call.Kind == TPortCall::Grab);
      continue;
    }
    const int control = static_cast<int>(call.Port) - FLayout.FirstControl();
    const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(control)];
    FHostNormalised[control] = call.Value;
    FHostDisplay[control] = lv2_layout::DisplayOf(parameter, call.Value);
    // The time stamp makes FollowInstance ignore this port for the next 500 ms.
    FWrittenAt[control] = std::chrono::steady_clock::now();
    FHost.Write(call.Port, FHostDisplay[control]);
  }
  // The acquire pairs with the release stores made by the command paths.
  if (!FChangedByCommand.exchange(false, std::memory_order_acquire)) return false;
  WriteChangedPorts();
  return true;
}

void TLv2UiModel::WriteChangedPorts() {
  for (int c = 0; c < kControls; ++c) {
    const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(c)];
    const float value = FPlugin->getParameter(parameter);
    // Only ports whose normalised value moved are written.
    if (value == FHostNormalised[c]) continue;
    FHostNormalised[c] = value;
    FHostDisplay[c] = lv2_layout::DisplayOf(parameter, value);
    FWrittenAt[c] = std::chrono::steady_clock::now();
    FHost.Write(PortOf(c), FHostDisplay[c]);
  }
}

void TLv2UiModel::StoreParameter(std::int32_t Index, float Value) { FPlugin->StoreParameter(Index, Value); }

void TLv2UiModel::NotifyHost(THostNotice Notice, std::int32_t Index, float Value) {
  if (Notice == THostNotice::UpdateDisplay) {
    // Data-replacing notices only mark the flag; the ports are written on the next flush.
    FChangedByCommand.store(true, std::memory_order_release);
    return;
  }
  const int control = lv2_layout::ControlOf(Index);
  // Parameters without a control port are not reported to the host.
  if (control < 0) return;
  switch (Notice) {
    case THostNotice::Automate: Queue({TPortCall::Write, PortOf(control), Value}); break;
    case THostNotice::BeginEdit: Queue({TPortCall::Grab, PortOf(control), 0.0f}); break;
    case THostNotice::EndEdit: Queue({TPortCall::Release, PortOf(control), 0.0f}); break;
    case THostNotice::UpdateDisplay: break;
  }
}

void TLv2UiModel::GetCurrentProgram(TProgramRecord& Record) const { FPlugin->GetCurrentProgram(Record); }

void TLv2UiModel::GetGainMeters(float& Left, float& Right) {
  Left = FMeters[0].load(std::memory_order_relaxed);
  // With a single meter, the left value is also used for the right.
  Right = FLayout.Meters > 1 ? FMeters[1].load(std::memory_order_relaxed) : Left;
}

void TLv2UiModel::ResetCurrentProgram() {
  FPlugin->ResetCurrentProgram();
  FChangedByCommand.store(true, std::memory_order_release);
}

bool TLv2UiModel::LoadProgramFile(const std::string& FileName) {
  const bool loaded = FPlugin->LoadProgramFile(FileName);
  if (loaded) FChangedByCommand.store(true, std::memory_order_release);
  return loaded;
}

bool TLv2UiModel::SaveProgramFile(const std::string& FileName) { return FPlugin->SaveProgramFile(FileName); }

bool TLv2UiModel::ReadBankFile(const std::string& FileName) {
  const bool loaded = FPlugin->ReadBankFile(FileName);
  if (loaded) FChangedByCommand.store(true, std::memory_order_release);
  return loaded;
}

bool TLv2UiModel::SaveBankFile(const std::string& FileName) { return FPlugin->SaveBankFile(FileName); }

std::string TLv2UiModel::AboutTitle() const { return FPlugin->AboutTitle(); }

bool TLv2UiModel::SingleChannel() const { return FPlugin->SingleChannel(); }
