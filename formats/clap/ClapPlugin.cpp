// The CLAP adapter over the plug-in core: audio ports (main, and the side-chain as a second
// input that is not main), a note port for MIDI keying, the shown parameters in display units,
// the program chunk as state. Parameter events split the block at their frame and take the same
// glide as a VST host's setParameter between two process calls; MIDI and note events reach the
// core with their frames.
#include "formats/clap/ClapPlugin.h"

#include "formats/clap/ClapInstance.h"
#include "formats/clap/ClapPresets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/BuildVariant.h"
#include "core/GatePlugin.h"
#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "model/ParameterText.h"

namespace {

// The largest state a load reads; a program chunk is a few hundred bytes.
constexpr std::size_t kMaxStateBytes = 1 << 20;

// Null-terminated, as the descriptor's feature list requires. The last feature follows the build's
// channel count.
const char* const kFeatures[] = {"audio-effect", "gate", "expander", variant::kMono ? "mono" : "stereo", nullptr};

// The one descriptor of this build. The entry's factory lists it and matches requested plug-in ids
// against its id.
const clap::PluginDescriptor kDescriptor = {
    clap::kVersion,
    variant::kThis.ClapId,
    variant::kEffectName,
    "Quelvorn Audio",
    "https://quelvorn.audio",
    "",
    "",
    "1.02",
    "Downward expander and noise gate with side-chain and MIDI keying",
    kFeatures};

using TClapInstance = ClapInstance;
constexpr int kMaxEvents = ClapInstance::kMaxEvents;

// Valid only for plug-ins made by Create, which stores the instance in PluginData.
TClapInstance& InstanceOf(const clap::Plugin* Plugin) { return *static_cast<TClapInstance*>(Plugin->PluginData); }

// The parameter a CLAP id names: a shown parameter's index, or -1.
int ShownParameter(clap::Id Id) {
  const int index = static_cast<int>(Id);
  // Gives -1 for a reserved parameter, for any index IsParameter rejects, or for one at or past
  // kNumParams. Every caller below treats -1 as an unknown id.
  return IsParameter(index) && !IsReservedParameter(index) && Id < static_cast<clap::Id>(kNumParams) ? index : -1;
}

// --- Events ---

// A parameter event's value (display units) as the normalised value the core stores.
void ApplyParameterEvent(GatePlugin& Core, const clap::EventParamValue& Event) {
  const int index = ShownParameter(Event.ParamId);
  // A NaN or infinite value from the host is dropped, so the stored parameter keeps its value.
  if (index < 0 || !std::isfinite(Event.Value)) return;
  Core.SetParameter(index, NormalisedFromDisplay(index, Event.Value));
}

// A MIDI or note event as the MIDI bytes the core takes; false for others.
bool MidiBytesOf(const clap::EventHeader& Header, std::uint8_t* Bytes) {
  // The size check guards the cast: an event shorter than the struct is never read as one.
  if (Header.Type == clap::kEventMidi && Header.Size >= sizeof(clap::EventMidi)) {
    const auto& midi = reinterpret_cast<const clap::EventMidi&>(Header);
    // Raw MIDI passes through unchanged, three bytes of it.
    std::memcpy(Bytes, midi.Data, 3);
    return true;
  }
  if ((Header.Type == clap::kEventNoteOn || Header.Type == clap::kEventNoteOff) && Header.Size >= sizeof(clap::EventNote)) {
    const auto& note = reinterpret_cast<const clap::EventNote&>(Header);
    // A key outside 0..127 cannot fit one MIDI data byte, so the note is not passed on.
    if (note.Key < 0 || note.Key > 127 || !std::isfinite(note.Velocity)) return false;
    // A negative or out-of-range channel falls back to channel 0.
    const int channel = note.Channel >= 0 && note.Channel < 16 ? note.Channel : 0;
    // Velocity 0..1 scales to 0..127. For example, 0.5 gives lround(63.5) = 64, and values outside
    // 0..1 are clamped first.
    const int velocity = static_cast<int>(std::lround(std::clamp(note.Velocity, 0.0, 1.0) * 127.0));
    const bool on = Header.Type == clap::kEventNoteOn;
    // The status byte carries the channel in its low bits: a note on for channel 2 becomes 0x92, a
    // note off 0x82.
    Bytes[0] = static_cast<std::uint8_t>((on ? 0x90 : 0x80) | channel);
    Bytes[1] = static_cast<std::uint8_t>(note.Key);
    // A note on at velocity 0 would be a note off in MIDI.
    Bytes[2] = static_cast<std::uint8_t>(on ? std::max(velocity, 1) : velocity);
    return true;
  }
  return false;
}

// --- Processing ---

struct TChannels {
  // One pointer per core channel: the main inputs first, then the side-chain inputs.
  const float* Inputs[GatePlugin::kInputs];
  float* Outputs[GatePlugin::kOutputs];
};

// The host's buffers, or silence and a discard buffer where a port or channel is missing.
TChannels ChannelsOf(TClapInstance& I, const clap::ProcessData& Data) {
  TChannels channels{};
  // Core input c below kMain reads channel c of input port 0, and the rest read port 1 from its
  // channel 0. For example, with two main inputs, core input 2 is side-chain channel 0.
  constexpr int kMain = variant::kThis.Channels.MainInputs;
  for (int c = 0; c < GatePlugin::kInputs; ++c) {
    const std::uint32_t port = c < kMain ? 0 : 1;
    const std::uint32_t channel = static_cast<std::uint32_t>(c < kMain ? c : c - kMain);
    const float* buffer = nullptr;
    if (Data.AudioInputs != nullptr && port < Data.AudioInputsCount) {
      const clap::AudioBuffer& b = Data.AudioInputs[port];
      if (b.Data32 != nullptr && channel < b.ChannelCount) buffer = b.Data32[channel];
    }
    // A missing input reads the shared zero buffer, which Activate sizes to the host's largest
    // block.
    channels.Inputs[c] = buffer != nullptr ? buffer : I.Silence.data();
  }
  for (int c = 0; c < GatePlugin::kOutputs; ++c) {
    float* buffer = nullptr;
    if (Data.AudioOutputs != nullptr && Data.AudioOutputsCount > 0) {
      const clap::AudioBuffer& b = Data.AudioOutputs[0];
      if (b.Data32 != nullptr && static_cast<std::uint32_t>(c) < b.ChannelCount) buffer = b.Data32[c];
    }
    // Each missing output writes its own MaxFrames-long stretch of Discard, so two missing
    // channels never write over each other.
    channels.Outputs[c] = buffer != nullptr ? buffer : I.Discard.data() + static_cast<std::size_t>(c) * I.Silence.size();
  }
  return channels;
}

void RunSegment(TClapInstance& I, const TChannels& Channels, std::uint32_t From, std::uint32_t To, int MidiCount) {
  // MIDI gathered since the last split reaches the core before the segment's audio, with frames
  // counted from From.
  if (MidiCount > 0) I.Core.ReceiveMidi(I.Events.data(), MidiCount);
  // An empty segment still delivers its MIDI, so events at a split frame are not lost.
  if (To <= From) return;
  const float* inputs[GatePlugin::kInputs];
  float* outputs[GatePlugin::kOutputs];
  for (int c = 0; c < GatePlugin::kInputs; ++c)
    inputs[c] = Channels.Inputs[c] == I.Silence.data() ? Channels.Inputs[c] : Channels.Inputs[c] + From;
  for (int c = 0; c < GatePlugin::kOutputs; ++c) {
    // A discard stretch is recognised by its address and written from its start, since its content
    // is never read.
    const bool discard = Channels.Outputs[c] >= I.Discard.data() && Channels.Outputs[c] < I.Discard.data() + I.Discard.size();
    outputs[c] = discard ? Channels.Outputs[c] : Channels.Outputs[c] + From;
  }
  // The core sees each segment as a block of its own, never longer than the MaxFrames given to
  // Activate.
  I.Core.Process(inputs, outputs, static_cast<std::int32_t>(To - From));
}

clap::ProcessStatus Process(const clap::Plugin* Plugin, const clap::ProcessData* Data) {
  TClapInstance& I = InstanceOf(Plugin);
  // Before Activate, Silence and Discard have no frames to fall back on, so the block is refused.
  if (!I.Active || Data == nullptr) return clap::kProcessError;
  // A block longer than the MaxFrames given to Activate is cut to that length, and the frames past
  // it are not processed.
  const std::uint32_t frames = std::min<std::uint32_t>(Data->FramesCount, static_cast<std::uint32_t>(I.Silence.size()));
  const TChannels channels = ChannelsOf(I, *Data);
  const clap::InputEvents* in = Data->InEvents;
  // A host event list without its functions counts as empty.
  const std::uint32_t count = in != nullptr && in->Size != nullptr && in->Get != nullptr ? in->Size(in) : 0;
  std::uint32_t pos = 0;
  int midiCount = 0;
  for (std::uint32_t e = 0; e < count; ++e) {
    const clap::EventHeader* header = in->Get(in, e);
    // Events of other event spaces are skipped.
    if (header == nullptr || header->SpaceId != clap::kCoreEventSpace) continue;
    // Events come in time order; one out of order or past the block is taken at the latest frame
    // it can still have.
    const std::uint32_t time = std::clamp(header->Time, pos, frames > 0 ? frames - 1 : 0);
    // A parameter event later than pos ends the running segment there, so the new value applies
    // from its own frame. Take 256 frames, MIDI at 40 and 150, and a value at 100: frames 0-99 run
    // with the MIDI at 40, then the value is set, then frames 100-255 run with the MIDI at frame
    // 50.
    if (header->Type == clap::kEventParamValue && header->Size >= sizeof(clap::EventParamValue)) {
      // At pos itself nothing is split: the value simply applies before the next segment runs.
      if (time > pos) {
        RunSegment(I, channels, pos, time, midiCount);
        midiCount = 0;
        pos = time;
      }
      ApplyParameterEvent(I.Core, reinterpret_cast<const clap::EventParamValue&>(*header));
      continue;
    }
    std::uint8_t bytes[3];
    // Beyond kMaxEvents MIDI events in one segment, further ones are dropped, and events that are
    // neither MIDI nor notes are ignored.
    if (midiCount < kMaxEvents && MidiBytesOf(*header, bytes)) {
      MidiEvent& event = I.Events[static_cast<std::size_t>(midiCount++)];
      event = {};
      // Frames count from the start of the current segment, which is where RunSegment hands them
      // to the core.
      event.Frame = static_cast<std::int32_t>(time - pos);
      std::memcpy(event.Bytes, bytes, 3);
    }
  }
  // The last segment runs to the end of the block and takes any MIDI still pending.
  RunSegment(I, channels, pos, frames, midiCount);
  // Events for the host leave on the processing thread once the audio is done.
  I.WriteOutEvents(Data->OutEvents);
  // Any incoming event, used or not, asks the editor for a refresh at level 1.
  if (count > 0) I.Editor().RequestRefresh(1);
  return clap::kProcessContinue;
}

// --- Lifecycle ---

bool Init(const clap::Plugin*) { return true; }

// Create allocated the instance. Its destructor closes an open editor and gives back the host's
// timer.
void Destroy(const clap::Plugin* Plugin) { delete &InstanceOf(Plugin); }

bool Activate(const clap::Plugin* Plugin, double SampleRate, std::uint32_t, std::uint32_t MaxFrames) {
  TClapInstance& I = InstanceOf(Plugin);
  // The negated range test also rejects a NaN rate. MaxFrames is capped at 1048576.
  if (!(SampleRate >= 8000.0 && SampleRate <= 768000.0) || MaxFrames == 0 || MaxFrames > (1u << 20)) return false;
  try {
    // Silence holds one block of MaxFrames zeros, and Discard holds MaxFrames per output channel.
    I.Silence.assign(MaxFrames, 0.0f);
    I.Discard.assign(static_cast<std::size_t>(MaxFrames) * GatePlugin::kOutputs, 0.0f);
  } catch (const std::bad_alloc&) {
    // On allocation failure, Active keeps its earlier value.
    return false;
  }
  I.Core.SetSampleRate(static_cast<float>(SampleRate));
  I.Core.SetMaxBlockFrames(static_cast<std::int32_t>(MaxFrames));
  // Set last, so Process runs only once the buffers and the core's rate and block size are in
  // place.
  I.Active = true;
  return true;
}

void Deactivate(const clap::Plugin* Plugin) {
  TClapInstance& I = InstanceOf(Plugin);
  I.Active = false;
  I.Core.Reset();
}

bool StartProcessing(const clap::Plugin* Plugin) {
  // NotifyHost reads this flag: while it is false, panel events ask the host for a flush instead
  // of waiting for a process call.
  InstanceOf(Plugin).Processing.store(true, std::memory_order_relaxed);
  return true;
}
void StopProcessing(const clap::Plugin* Plugin) { InstanceOf(Plugin).Processing.store(false, std::memory_order_relaxed); }
void Reset(const clap::Plugin* Plugin) { InstanceOf(Plugin).Core.Reset(); }
void OnMainThread(const clap::Plugin*) {}

// --- Audio and note ports ---

std::uint32_t AudioPortCount(const clap::Plugin*, bool IsInput) { return IsInput && variant::kHasSideChain ? 2 : 1; }

// Port ids equal their indices. Input 0 is main, input 1 exists only in side-chain builds and is
// not main, and there is a single output port.
bool AudioPortInfo(const clap::Plugin* Plugin, std::uint32_t Index, bool IsInput, clap::AudioPortInfo* Info) {
  if (Info == nullptr || Index >= AudioPortCount(Plugin, IsInput)) return false;
  const ChannelLayout& layout = variant::kThis.Channels;
  const bool side = IsInput && Index == 1;
  *Info = {};
  Info->PortId = Index;
  std::snprintf(Info->Name, sizeof Info->Name, "%s", side ? "Side-chain" : (IsInput ? "Input" : "Output"));
  Info->Flags = side ? 0 : clap::kAudioPortIsMain;
  Info->ChannelCount = static_cast<std::uint32_t>(side ? layout.SideInputs : (IsInput ? layout.MainInputs : layout.Outputs));
  // Any channel count other than 1 is declared stereo.
  Info->PortType = Info->ChannelCount == 1 ? clap::kPortMono : clap::kPortStereo;
  // No input is paired with an output for in-place processing.
  Info->InPlacePair = clap::kInvalidId;
  return true;
}

const clap::PluginAudioPorts kAudioPorts = {AudioPortCount, AudioPortInfo};

// One input note port for keying, none going out.
std::uint32_t NotePortCount(const clap::Plugin*, bool IsInput) { return IsInput ? 1 : 0; }

bool NotePortInfo(const clap::Plugin*, std::uint32_t Index, bool IsInput, clap::NotePortInfo* Info) {
  if (Info == nullptr || !IsInput || Index != 0) return false;
  *Info = {};
  Info->PortId = 0;
  // Both CLAP note events and raw MIDI are accepted, since MidiBytesOf turns either into MIDI
  // bytes.
  Info->SupportedDialects = clap::kNoteDialectClap | clap::kNoteDialectMidi;
  Info->PreferredDialect = clap::kNoteDialectMidi;
  std::snprintf(Info->Name, sizeof Info->Name, "%s", "MIDI key");
  return true;
}

const clap::PluginNotePorts kNotePorts = {NotePortCount, NotePortInfo};

// --- Parameters ---

std::uint32_t ParamCount(const clap::Plugin*) { return static_cast<std::uint32_t>(kShownParameters.size()); }

// The range of a parameter in display units (whole numbers for the stepped ones).
void DisplayRange(int Index, double& Min, double& Max) {
  const TParameterInfo& info = ParameterInfo[Index];
  // Stepped parameters report the core's whole-number range rather than the display range.
  if (IsWholeNumberParameter(Index)) {
    Min = info.DspMin;
    Max = info.DspMax;
  } else {
    Min = info.DisplayMin;
    Max = info.DisplayMax;
  }
}

bool ParamInfo(const clap::Plugin*, std::uint32_t ParamIndex, clap::ParamInfo* Info) {
  if (Info == nullptr || ParamIndex >= kShownParameters.size()) return false;
  // ParamIndex is a position in the shown list. The id reported is the core index it maps to, and
  // ShownParameter maps that id back.
  const int index = kShownParameters[ParamIndex];
  const ParameterDescription& description = DescriptionOf(index);
  *Info = {};
  Info->ParamId = static_cast<clap::Id>(index);
  Info->Flags = clap::kParamIsAutomatable;
  // Switches are flagged both stepped and enum. Lists are flagged enum, and stepped only when they
  // are whole-number parameters.
  if (IsWholeNumberParameter(index) || description.Kind == ParameterKind::Switch) Info->Flags |= clap::kParamIsStepped;
  if (description.Kind == ParameterKind::List || description.Kind == ParameterKind::Switch) Info->Flags |= clap::kParamIsEnum;
  std::snprintf(Info->Name, sizeof Info->Name, "%s", description.Name);
  DisplayRange(index, Info->MinValue, Info->MaxValue);
  // The default is factory program 0's value, in display units.
  Info->DefaultValue = DisplayValueOf(index, FactoryPrograms[0][index]);
  return true;
}

bool ParamValue(const clap::Plugin* Plugin, clap::Id Id, double* Value) {
  const int index = ShownParameter(Id);
  if (index < 0 || Value == nullptr) return false;
  *Value = DisplayValueOf(index, InstanceOf(Plugin).Core.Parameter(index));
  return true;
}

bool ValueToText(const clap::Plugin*, clap::Id Id, double Value, char* Text, std::uint32_t Capacity) {
  const int index = ShownParameter(Id);
  if (index < 0 || Text == nullptr || Capacity == 0 || !std::isfinite(Value)) return false;
  // The host's display value is turned back into the normalised value the text formatter takes.
  // Text longer than Capacity is cut and still terminated.
  std::snprintf(Text, Capacity, "%s", ParameterValueText(index, NormalisedFromDisplay(index, Value)).c_str());
  return true;
}

bool TextToValue(const clap::Plugin*, clap::Id Id, const char* Text, double* Value) {
  const int index = ShownParameter(Id);
  if (index < 0 || Text == nullptr || Value == nullptr) return false;
  const std::optional<double> display = ReadParameterText(index, Text);
  if (!display || !std::isfinite(*display)) return false;
  double min = 0.0, max = 1.0;
  // A parsed value outside the display range is clamped, not refused.
  DisplayRange(index, min, max);
  *Value = std::clamp(*display, min, max);
  return true;
}

// Parameter events while no block runs, and the panel's events for the host.
void Flush(const clap::Plugin* Plugin, const clap::InputEvents* In, const clap::OutputEvents* Out) {
  TClapInstance& I = InstanceOf(Plugin);
  // Pending panel and controller events go out first, even when no input events follow.
  I.WriteOutEvents(Out);
  if (In == nullptr || In->Size == nullptr || In->Get == nullptr) return;
  const std::uint32_t count = In->Size(In);
  if (count > 0) I.Editor().RequestRefresh(1);
  for (std::uint32_t e = 0; e < count; ++e) {
    const clap::EventHeader* header = In->Get(In, e);
    // Only parameter values are applied here. MIDI and note events arriving outside a block are
    // not kept for later.
    if (header != nullptr && header->SpaceId == clap::kCoreEventSpace && header->Type == clap::kEventParamValue &&
        header->Size >= sizeof(clap::EventParamValue))
      ApplyParameterEvent(I.Core, reinterpret_cast<const clap::EventParamValue&>(*header));
  }
}

const clap::PluginParams kParams = {ParamCount, ParamInfo, ParamValue, ValueToText, TextToValue, Flush};

// --- State: the program chunk, as the VST build saves it ---

bool SaveState(const clap::Plugin* Plugin, const clap::OutputStream* Stream) {
  if (Stream == nullptr || Stream->Write == nullptr) return false;
  const std::uint8_t* data = nullptr;
  // This passes the same true flag that LoadState passes.
  const std::int32_t size = InstanceOf(Plugin).Core.SaveState(true, &data);
  if (data == nullptr || size <= 0) return false;
  std::uint64_t written = 0;
  // The stream may take fewer bytes than offered, so the loop writes the rest. A zero or negative
  // count fails the save.
  while (written < static_cast<std::uint64_t>(size)) {
    const std::int64_t n = Stream->Write(Stream, data + written, static_cast<std::uint64_t>(size) - written);
    if (n <= 0) return false;
    written += static_cast<std::uint64_t>(n);
  }
  return true;
}

// A state the plug-in does not take (damaged, foreign, too large) leaves the program as it was.
bool LoadState(const clap::Plugin* Plugin, const clap::InputStream* Stream) {
  if (Stream == nullptr || Stream->Read == nullptr) return false;
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[4096];
  for (;;) {
    // Reading goes on until the stream reports its end (0) or an error (negative).
    const std::int64_t n = Stream->Read(Stream, chunk, sizeof chunk);
    if (n < 0) return false;
    if (n == 0) break;
    // A stream larger than 1 MiB is refused as soon as it passes that size, before it is copied in
    // full.
    if (data.size() + static_cast<std::size_t>(n) > kMaxStateBytes) return false;
    data.insert(data.end(), chunk, chunk + n);
  }
  // An empty stream is refused without reaching the core.
  if (data.empty()) return false;
  // The core decides whether the bytes form a program chunk it takes.
  return InstanceOf(Plugin).Core.LoadState(data.data(), static_cast<std::int32_t>(data.size()), true);
}

const clap::PluginState kState = {SaveState, LoadState};

// --- Preset files: our program (.qvp) and bank (.qvb) files ---

// A file that does not load (missing, damaged, of another kind) changes nothing. After a load
// the host reads the values again (on the main thread, where this call comes).
// A factory program (a preset inside the plug-in, by its number) becomes the current program's
// values and name, as a host's parameter changes would.
bool LoadFactoryProgram(GatePlugin& Core, const char* LoadKey) {
  const int program = FactoryProgramOfLoadKey(LoadKey);
  // A negative program number means the key names no factory program.
  if (program < 0) return false;
  // Every parameter, reserved ones included, is set from the factory table.
  for (int p = 0; p < kNumParams; ++p) Core.SetParameter(p, FactoryPrograms[program][p]);
  Core.RenameCurrentProgram(FactoryProgramNames[program]);
  return true;
}

bool LoadPresetFrom(const clap::Plugin* Plugin, std::uint32_t Kind, const char* Location, const char* LoadKey) {
  TClapInstance& I = InstanceOf(Plugin);
  // File locations go to the core's file loader, and plug-in locations use the load key as a
  // factory program. Any other kind fails.
  const bool loaded = Kind == clap::kPresetLocationFile ? Location != nullptr && I.Core.LoadPresetFile(Location)
                      : Kind == clap::kPresetLocationPlugin ? LoadFactoryProgram(I.Core, LoadKey)
                                                            : false;
  if (!loaded) return false;
  // After a successful load, the host is told to read all parameter values again, when it offers
  // the params extension.
  if (I.Host != nullptr && I.Host->GetExtension != nullptr) {
    const auto* params = static_cast<const clap::HostParams*>(I.Host->GetExtension(I.Host, clap::kExtHostParams));
    if (params != nullptr && params->Rescan != nullptr) params->Rescan(I.Host, clap::kParamRescanValues);
  }
  return true;
}

const clap::PluginPresetLoad kPresetLoad = {LoadPresetFrom};

// --- Latency, tail, render, key noise ---

std::uint32_t Latency(const clap::Plugin*) { return 0; }
const clap::PluginLatency kLatency = {Latency};
// The gate only scales its input: nothing sounds on once the input is silent.
std::uint32_t Tail(const clap::Plugin*) { return 0; }
const clap::PluginTail kTail = {Tail};
bool HardRealtime(const clap::Plugin*) { return false; }
// Every render mode is accepted, and processing does not change with it.
bool SetRenderMode(const clap::Plugin*, clap::RenderMode) { return true; }
const clap::PluginRender kRender = {HardRealtime, SetRenderMode};
// The host's seed is forwarded to the core unchanged.
void SeedKeyNoise(const clap::Plugin* Plugin, std::uint64_t Seed) { InstanceOf(Plugin).Core.SeedKeyNoise(Seed); }
const ClapKeyNoiseSeed kKeyNoiseSeed = {SeedKeyNoise};

const void* Extension(const clap::Plugin*, const char* Id) {
  if (Id == nullptr) return nullptr;
  const struct {
    const char* Id;
    const void* Extension;
  } extensions[] = {{clap::kExtAudioPorts, &kAudioPorts}, {clap::kExtNotePorts, &kNotePorts},
                    {clap::kExtParams, &kParams},         {clap::kExtState, &kState},
                    {clap::kExtLatency, &kLatency},       {clap::kExtTail, &kTail},
                    {clap::kExtRender, &kRender},         {clap::kExtPresetLoad, &kPresetLoad},
                    {kClapKeyNoiseSeedId, &kKeyNoiseSeed}};
  // Ids are matched by exact string comparison.
  for (const auto& extension : extensions)
    if (std::strcmp(Id, extension.Id) == 0) return extension.Extension;
  // Ids not in the table go to the editor's GUI and timer extensions, which return null for any
  // other id.
  return ClapEditorExtension(Id);
}

const clap::Plugin* Create(const clap::Host* Host) {
  TClapInstance* instance = nullptr;
  try {
    // A failure of any kind while constructing gives the host null instead of an exception.
    instance = new TClapInstance(Host);
  } catch (...) {
    return nullptr;
  }
  // PluginData is the instance itself, which every callback reaches through InstanceOf.
  instance->Plugin = {&kDescriptor, instance, Init,  Destroy, Activate, Deactivate, StartProcessing,
                      StopProcessing, Reset,   Process, Extension, OnMainThread};
  return &instance->Plugin;
}

}  // namespace

namespace ZUL5_VARIANT_SPACE {

// Returns what the entry's factory lists for this build: its descriptor and the function that
// makes an instance.
ClapVariant ClapVariantOfBuild() { return {&kDescriptor, Create}; }

}  // namespace ZUL5_VARIANT_SPACE
