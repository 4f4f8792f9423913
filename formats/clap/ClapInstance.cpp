#include "formats/clap/ClapInstance.h"

#include "model/ParameterText.h"

inline namespace ZUL5_VARIANT_SPACE {

ClapInstance::ClapInstance(const clap::Host* HostIn) : Host(HostIn), Core(this), FEditor(CreatePluginEditor(this)) {}

// A host that destroys the plug-in with its GUI still made: the window closes and the host's
// timer is given back.
ClapInstance::~ClapInstance() {
  if (FEditor->IsOpen()) FEditor->Close();
  const auto* timers = HostExtension<clap::HostTimerSupport>(clap::kExtTimerSupport);
  if (Timer != clap::kInvalidId && timers != nullptr && timers->UnregisterTimer != nullptr)
    timers->UnregisterTimer(Host, Timer);
}

// --- What goes to the host ---

void ClapInstance::Emit(const ClapOutEvent& Event, const clap::OutputEvents* Out) {
  if (Out == nullptr || Out->TryPush == nullptr) return;
  if (Event.Type == clap::kEventParamValue) {
    clap::EventParamValue value{};
    value.Header = {sizeof value, 0, clap::kCoreEventSpace, clap::kEventParamValue, 0};
    value.ParamId = Event.Parameter;
    value.NoteId = -1;
    value.PortIndex = value.Channel = value.Key = -1;
    value.Value = Event.Value;
    Out->TryPush(Out, &value.Header);
    return;
  }
  clap::EventParamGesture gesture{};
  gesture.Header = {sizeof gesture, 0, clap::kCoreEventSpace, Event.Type, 0};
  gesture.ParamId = Event.Parameter;
  Out->TryPush(Out, &gesture.Header);
}

void ClapInstance::WriteOutEvents(const clap::OutputEvents* Out) {
  ClapOutEvent event;
  while (FFromEditor.Pop(event)) Emit(event, Out);
  while (FFromAudio.Pop(event)) Emit(event, Out);
}

// A learnt controller moved a parameter (audio thread): the host records it.
void ClapInstance::ParameterChangedByPlugin(int Index, float Value) {
  if (IsReservedParameter(Index) || !IsParameter(Index)) return;
  FFromAudio.Push({clap::kEventParamValue, static_cast<std::uint16_t>(Index), DisplayValueOf(Index, Value)});
}

void ClapInstance::EditorOutOfDate(int Level) { FEditor->RequestRefresh(Level); }

// The panel's gestures and values (the host's main thread, from the editor's idle call): they go
// out with the next process call, or with a flush the host is asked for while it processes none.
void ClapInstance::NotifyHost(THostNotice Notice, std::int32_t Index, float Value) {
  const auto* params = HostExtension<clap::HostParams>(clap::kExtHostParams);
  if (Notice == THostNotice::UpdateDisplay) {
    if (params != nullptr && params->Rescan != nullptr) params->Rescan(Host, clap::kParamRescanValues);
    return;
  }
  if (!IsParameter(Index) || IsReservedParameter(Index)) return;
  ClapOutEvent event;
  event.Parameter = static_cast<std::uint16_t>(Index);
  switch (Notice) {
    case THostNotice::Automate: event.Value = DisplayValueOf(Index, Value); break;
    case THostNotice::BeginEdit: event.Type = clap::kEventParamGestureBegin; break;
    case THostNotice::EndEdit: event.Type = clap::kEventParamGestureEnd; break;
    case THostNotice::UpdateDisplay: break;
  }
  FFromEditor.Push(event);
  if (!Processing && params != nullptr && params->RequestFlush != nullptr) params->RequestFlush(Host);
}

bool ClapInstance::RequestWindowSize(int Width, int Height) {
  const auto* gui = HostExtension<clap::HostGui>(clap::kExtGui);
  return gui != nullptr && gui->RequestResize != nullptr &&
         gui->RequestResize(Host, static_cast<std::uint32_t>(Width), static_cast<std::uint32_t>(Height));
}

}  // namespace ZUL5_VARIANT_SPACE
