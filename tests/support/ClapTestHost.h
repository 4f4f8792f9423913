// A small CLAP host of our own for the tests: it loads ZUL-5.clap through clap_entry, creates
// plug-ins by id, and hands in event lists, audio buffers and state streams.
#pragma once

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/clap/ClapApi.h"

namespace testsupport {

// The CLAP file of this build tree, opened through its entry.
class TClapFile {
 public:
  explicit TClapFile(const std::string& Path) {
    FLibrary = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (FLibrary == nullptr) return;
    Entry = static_cast<const clap::PluginEntry*>(dlsym(FLibrary, "clap_entry"));
    if (Entry == nullptr || !Entry->Init(Path.c_str())) {
      Entry = nullptr;
      return;
    }
    Factory = static_cast<const clap::PluginFactory*>(Entry->GetFactory(clap::kPluginFactoryId));
  }
  ~TClapFile() {
    if (Entry != nullptr) Entry->Deinit();
    if (FLibrary != nullptr) dlclose(FLibrary);
  }
  TClapFile(const TClapFile&) = delete;
  TClapFile& operator=(const TClapFile&) = delete;

  const clap::PluginEntry* Entry = nullptr;
  const clap::PluginFactory* Factory = nullptr;

 private:
  void* FLibrary = nullptr;
};

// Events the host hands to a process or flush call, in time order, each kept whole.
class TClapEvents {
 public:
  template <class TEvent>
  void Add(const TEvent& Event) {
    std::vector<std::uint8_t> bytes(sizeof Event);
    std::memcpy(bytes.data(), &Event, sizeof Event);
    FEvents.push_back(std::move(bytes));
  }
  void Clear() { FEvents.clear(); }
  const clap::InputEvents* List() {
    FList = {this, [](const clap::InputEvents* L) { return static_cast<std::uint32_t>(Self(L).FEvents.size()); },
             [](const clap::InputEvents* L, std::uint32_t I) {
               return I < Self(L).FEvents.size() ? reinterpret_cast<const clap::EventHeader*>(Self(L).FEvents[I].data())
                                                 : nullptr;
             }};
    return &FList;
  }

 private:
  static TClapEvents& Self(const clap::InputEvents* L) { return *static_cast<TClapEvents*>(L->Context); }
  std::vector<std::vector<std::uint8_t>> FEvents;
  clap::InputEvents FList{};
};

inline clap::EventHeader Header(std::uint16_t Type, std::uint32_t Size, std::uint32_t Time) {
  return {Size, Time, clap::kCoreEventSpace, Type, 0};
}

inline clap::EventParamValue ParamEvent(std::uint32_t Time, clap::Id Id, double Value) {
  clap::EventParamValue event{};
  event.Header = Header(clap::kEventParamValue, sizeof event, Time);
  event.ParamId = Id;
  event.NoteId = -1;
  event.PortIndex = event.Channel = event.Key = -1;
  event.Value = Value;
  return event;
}

inline clap::EventMidi MidiEvent(std::uint32_t Time, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) {
  clap::EventMidi event{};
  event.Header = Header(clap::kEventMidi, sizeof event, Time);
  event.Data[0] = Status;
  event.Data[1] = Data1;
  event.Data[2] = Data2;
  return event;
}

// A host record with no extensions: the plug-in must not depend on any.
inline const clap::Host* PlainHost() {
  static const clap::Host host = {clap::kVersion, nullptr, "ZUL-5 tests", "Quelvorn Audio", "", "1",
                                  [](const clap::Host*, const char*) -> const void* { return nullptr; },
                                  [](const clap::Host*) {}, [](const clap::Host*) {}, [](const clap::Host*) {}};
  return &host;
}

// One plug-in of the file, created by id, with typed access to its extensions.
class TClapPlugin {
 public:
  TClapPlugin(const TClapFile& File, const char* Id) {
    if (File.Factory != nullptr) Plugin = File.Factory->CreatePlugin(File.Factory, PlainHost(), Id);
    if (Plugin != nullptr && !Plugin->Init(Plugin)) Plugin = nullptr;
  }
  ~TClapPlugin() {
    if (Plugin != nullptr) Plugin->Destroy(Plugin);
  }
  TClapPlugin(const TClapPlugin&) = delete;
  TClapPlugin& operator=(const TClapPlugin&) = delete;

  template <class T>
  const T* Extension(const char* Id) const {
    return static_cast<const T*>(Plugin->GetExtension(Plugin, Id));
  }
  // One process call over planar buffers: Inputs per port (each a list of channels), one output
  // port.
  clap::ProcessStatus Process(std::vector<std::vector<std::vector<float>>>& Inputs,
                              std::vector<std::vector<float>>& Outputs, std::uint32_t Frames, TClapEvents& Events) {
    std::vector<std::vector<float*>> inputChannels;
    std::vector<clap::AudioBuffer> inputs;
    for (auto& port : Inputs) {
      inputChannels.emplace_back();
      for (auto& channel : port) inputChannels.back().push_back(channel.data());
    }
    for (auto& channels : inputChannels)
      inputs.push_back({channels.data(), nullptr, static_cast<std::uint32_t>(channels.size()), 0, 0});
    std::vector<float*> outputChannels;
    for (auto& channel : Outputs) outputChannels.push_back(channel.data());
    clap::AudioBuffer output = {outputChannels.data(), nullptr, static_cast<std::uint32_t>(outputChannels.size()), 0, 0};
    clap::OutputEvents out = {nullptr, [](const clap::OutputEvents*, const clap::EventHeader*) { return true; }};
    const clap::ProcessData data = {-1, Frames, nullptr, inputs.data(), &output,
                                    static_cast<std::uint32_t>(inputs.size()), 1, Events.List(), &out};
    return Plugin->Process(Plugin, &data);
  }

  const clap::Plugin* Plugin = nullptr;
};

// State streams over a byte vector.
struct TClapStream {
  std::vector<std::uint8_t> Bytes;
  std::size_t ReadAt = 0;
  std::size_t ChunkLimit = 0;  // most bytes per call (0: no limit), as hosts may hand out
  clap::OutputStream Output() {
    return {this, [](const clap::OutputStream* S, const void* Buffer, std::uint64_t Size) -> std::int64_t {
              auto& self = *static_cast<TClapStream*>(S->Context);
              const std::uint64_t n = self.ChunkLimit != 0 && Size > self.ChunkLimit ? self.ChunkLimit : Size;
              const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
              self.Bytes.insert(self.Bytes.end(), bytes, bytes + n);
              return static_cast<std::int64_t>(n);
            }};
  }
  clap::InputStream Input() {
    return {this, [](const clap::InputStream* S, void* Buffer, std::uint64_t Size) -> std::int64_t {
              auto& self = *static_cast<TClapStream*>(S->Context);
              std::uint64_t n = std::min<std::uint64_t>(Size, self.Bytes.size() - self.ReadAt);
              if (self.ChunkLimit != 0 && n > self.ChunkLimit) n = self.ChunkLimit;
              std::memcpy(Buffer, self.Bytes.data() + self.ReadAt, n);
              self.ReadAt += n;
              return static_cast<std::int64_t>(n);
            }};
  }
};

}  // namespace testsupport
