// One CLAP plug-in instance of the build: the core, the buffers the process call falls back on,
// the editor with the view of the plug-in it works through, and what the plug-in has to tell
// the host as events (the panel's gestures and values, learnt controllers' moves), which go out
// from the next process or flush call.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BuildVariant.h"
#include "core/EditablePlugin.h"
#include "core/GatePlugin.h"
#include "core/PluginListener.h"
#include "editor/PluginEditor.h"
#include "formats/clap/ClapApi.h"

inline namespace ZUL5_VARIANT_SPACE {

// A parameter event for the host: a gesture's begin or end, or a value in display units.
struct ClapOutEvent {
  std::uint16_t Type = clap::kEventParamValue;
  std::uint16_t Parameter = 0;
  double Value = 0.0;
};

// A single-writer, single-reader ring of events for the host, preallocated.
class ClapOutQueue {
 public:
  static constexpr std::uint32_t kCapacity = 1024;
  // Answers false (and drops the event) when the ring is full.
  bool Push(const ClapOutEvent& Event) {
    const std::uint32_t head = FHead.load(std::memory_order_relaxed);
    if (head - FTail.load(std::memory_order_acquire) == kCapacity) return false;
    FEvents[head % kCapacity] = Event;
    FHead.store(head + 1, std::memory_order_release);
    return true;
  }
  bool Pop(ClapOutEvent& Event) {
    const std::uint32_t tail = FTail.load(std::memory_order_relaxed);
    if (tail == FHead.load(std::memory_order_acquire)) return false;
    Event = FEvents[tail % kCapacity];
    FTail.store(tail + 1, std::memory_order_release);
    return true;
  }

 private:
  std::array<ClapOutEvent, kCapacity> FEvents{};
  std::atomic<std::uint32_t> FHead{0}, FTail{0};
};

class ClapInstance final : private EditablePlugin, private PluginListener {
 public:
  static constexpr int kMaxEvents = 512;

  explicit ClapInstance(const clap::Host* Host);
  ~ClapInstance() override;

  clap::Plugin Plugin{};
  const clap::Host* Host;
  GatePlugin Core;
  bool Active = false;
  std::atomic<bool> Processing{false};  // between start and stop processing (audio thread)
  std::vector<float> Silence;
  std::vector<float> Discard;
  std::vector<MidiEvent> Events = std::vector<MidiEvent>(kMaxEvents);

  // --- The editor: made with the instance, opened and closed by the host's GUI calls ---
  PluginEditor& Editor() { return *FEditor; }
  bool GuiCreated = false;
  void* Parent = nullptr;             // the host's window, once set
  clap::Id Timer = clap::kInvalidId;  // the host's timer that idles the editor, if any

  // --- Events for the host ---
  // The panel's (main thread) and the learnt controllers' (audio thread) events, written into
  // Out on the thread that processes or flushes.
  void WriteOutEvents(const clap::OutputEvents* Out);
  // A host extension, or null.
  template <class T>
  const T* HostExtension(const char* Id) const {
    return Host != nullptr && Host->GetExtension != nullptr ? static_cast<const T*>(Host->GetExtension(Host, Id))
                                                          : nullptr;
  }

 private:
  // What the plug-in reports of itself.
  void ParameterChangedByPlugin(int Index, float Value) override;
  void ProgramsChanged() override {}
  void EditorOutOfDate(int Level) override;

  // The editor's view of the plug-in.
  void StoreParameter(std::int32_t Index, float Value) override { Core.SetParameter(Index, Value); }
  void NotifyHost(THostNotice Notice, std::int32_t Index, float Value) override;
  bool RequestWindowSize(int Width, int Height) override;
  void GetCurrentProgram(TProgramRecord& Record) const override { Core.GetCurrentProgram(Record); }
  void GetGainMeters(float& Left, float& Right) override { Core.GainMeters(Left, Right); }
  void ResetCurrentProgram() override { Core.ResetCurrentProgram(); }
  bool LoadProgramFile(const std::string& FileName) override { return Core.LoadProgramFile(FileName); }
  bool SaveProgramFile(const std::string& FileName) override { return Core.SaveProgramFile(FileName); }
  bool ReadBankFile(const std::string& FileName) override { return Core.ReadBankFile(FileName); }
  bool SaveBankFile(const std::string& FileName) override { return Core.SaveBankFile(FileName); }
  TMidiHandler* LearnHandler() override { return Core.LearnHandler(); }
  ActivityRing* Activity() override { return &Core.Activity(); }
  std::string AboutTitle() const override { return variant::kAboutTitle; }
  bool SingleChannel() const override { return variant::kMono; }
  bool HasSideChain() const override { return variant::kHasSideChain; }

  void Emit(const ClapOutEvent& Event, const clap::OutputEvents* Out);

  std::unique_ptr<PluginEditor> FEditor;
  ClapOutQueue FFromEditor;    // main thread → the processing thread
  ClapOutQueue FFromAudio;     // audio thread → itself, or the next flush
};

// The GUI and timer extensions of the build's plug-ins, or null for another id.
const void* ClapEditorExtension(const char* Id);

}  // namespace ZUL5_VARIANT_SPACE
