// One LV2 instance of a bundle binary, as a minimal LV2 host makes it: a URID map of its own,
// every port connected to buffers of the host, MIDI as an atom sequence. The bundle's folder is
// ZUL5_LV2_BUNDLE.
#pragma once

#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "formats/lv2/Lv2Layout.h"

namespace testsupport {

using lv2_layout::TVariant;

struct TUridMap {
  std::map<std::string, LV2_URID> Ids;
  static LV2_URID Map(LV2_URID_Map_Handle Handle, const char* Uri) {
    auto& ids = static_cast<TUridMap*>(Handle)->Ids;
    const auto found = ids.find(Uri);
    if (found != ids.end()) return found->second;
    const auto id = static_cast<LV2_URID>(ids.size() + 1);
    ids.emplace(Uri, id);
    return id;
  }
};

// One LV2 instance of a bundle binary with every port connected to buffers of its own.
class TLv2Instance {
 public:
  // Extra: one more feature the host offers (may be null).
  TLv2Instance(const TVariant& Variant, double Rate, bool WithMap = true, const LV2_Feature* Extra = nullptr)
      : FVariant(Variant) {
    const std::string path = std::string(ZUL5_LV2_BUNDLE) + "/" + Variant.Binary;
    FLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (FLibrary == nullptr) return;
    const auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(FLibrary, "lv2_descriptor"));
    if (entry == nullptr) return;
    Descriptor = entry(0);
    FMapFeature = {LV2_URID__map, &FMap};
    const LV2_Feature* features[] = {&FMapFeature, Extra, nullptr};
    const LV2_Feature* none[] = {nullptr};
    Handle = Descriptor->instantiate(Descriptor, Rate, std::string(ZUL5_LV2_BUNDLE).c_str(), WithMap ? features : none);
    const int ports = Variant.Layout.PortCount();
    Controls.assign(static_cast<std::size_t>(ports), 0.0f);
    FMidi.resize(4096);
  }
  ~TLv2Instance() {
    if (Handle != nullptr) Descriptor->cleanup(Handle);
    if (FLibrary != nullptr) dlclose(FLibrary);
  }
  TLv2Instance(const TLv2Instance&) = delete;
  TLv2Instance& operator=(const TLv2Instance&) = delete;

  // Connects audio ports to the given planes, controls to Controls (at the ports' defaults as the
  // plug-in starts: those of the first program), meters to Controls too and MIDI to a sequence.
  void ConnectAll(std::vector<std::vector<float>>& Inputs, std::vector<std::vector<float>>& Outputs) {
    const auto& layout = FVariant.Layout;
    for (int i = 0; i < layout.MainInputs + layout.SideInputs; ++i)
      Descriptor->connect_port(Handle, static_cast<uint32_t>(i), Inputs[static_cast<std::size_t>(i)].data());
    for (int o = 0; o < layout.Outputs; ++o)
      Descriptor->connect_port(Handle, static_cast<uint32_t>(layout.FirstOutput() + o),
                               Outputs[static_cast<std::size_t>(o)].data());
    for (int c = layout.FirstControl(); c < layout.MidiInput(); ++c)
      Descriptor->connect_port(Handle, static_cast<uint32_t>(c), &Controls[static_cast<std::size_t>(c)]);
    ClearMidi();
    Descriptor->connect_port(Handle, static_cast<uint32_t>(layout.MidiInput()), FMidi.data());
  }
  // The control of parameter Index, in its display unit.
  float& Control(int Index) {
    const int control = lv2_layout::ControlOf(Index);
    static float none;
    return control < 0 ? none : Controls[static_cast<std::size_t>(FVariant.Layout.FirstControl() + control)];
  }
  void ClearMidi() {
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(FMidi.data());
    sequence->atom.type = FMap.map(&FMapTable, LV2_ATOM__Sequence);
    sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
    sequence->body.unit = 0;
    sequence->body.pad = 0;
  }
  void AddMidi(int64_t Frame, std::uint8_t Status, std::uint8_t Data1, std::uint8_t Data2) {
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(FMidi.data());
    auto* event = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<char*>(LV2_ATOM_CONTENTS(LV2_Atom_Sequence, sequence)) +
                                                    sequence->atom.size - sizeof(LV2_Atom_Sequence_Body));
    event->time.frames = Frame;
    event->body.type = FMap.map(&FMapTable, LV2_MIDI__MidiEvent);
    event->body.size = 3;
    auto* bytes = static_cast<std::uint8_t*>(LV2_ATOM_BODY(&event->body));
    bytes[0] = Status;
    bytes[1] = Data1;
    bytes[2] = Data2;
    sequence->atom.size += static_cast<uint32_t>(sizeof(LV2_Atom_Event) + lv2_atom_pad_size(3));
  }
  void Run(uint32_t Frames) { Descriptor->run(Handle, Frames); }
  LV2_URID Map(const char* Uri) { return FMap.map(&FMapTable, Uri); }
  // The URID map, for a UI of the same host.
  LV2_URID_Map* UridMap() { return &FMap; }
  // A symbol of the plug-in's binary (the UI's entry, say); null when it has none.
  void* Symbol(const char* Name) const { return FLibrary != nullptr ? dlsym(FLibrary, Name) : nullptr; }

  const LV2_Descriptor* Descriptor = nullptr;
  LV2_Handle Handle = nullptr;
  std::vector<float> Controls;

 private:
  TVariant FVariant;
  void* FLibrary = nullptr;
  TUridMap FMapTable;
  LV2_URID_Map FMap{&FMapTable, &TUridMap::Map};
  LV2_Feature FMapFeature{};
  std::vector<std::uint64_t> FMidi;  // 8-byte aligned atom buffer
};

}  // namespace testsupport
