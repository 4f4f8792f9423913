// The LV2 entry of one build: ports, atom MIDI and state translated to the plug-in's calls. A
// control port's new value (in the unit the host shows) becomes the normalised value and takes
// the same glide as any other change; MIDI events of the atom input reach the plug-in with
// their frames, as sample-accurate as in any other format; the gain meters are written to their
// control outputs after each run. The state a host saves is the current program, compressed.
// Where the host shows a small picture of the plug-in (Ardour's inline display), the plug-in
// draws the curve and the recent gain reduction for it, and asks for a new picture as the gate
// works.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/BuildVariant.h"
#include "core/GatePlugin.h"
#include "editor/ActivityThumbnail.h"
#include "formats/lv2/InlineDisplay.h"
#include "formats/lv2/Lv2Instance.h"
#include "formats/lv2/Lv2Layout.h"
#include "model/ParameterText.h"

namespace {

constexpr lv2_layout::TVariant kVariant = kThisVariant;
constexpr lv2_layout::TLayout kLayout = kVariant.Layout;
static_assert(kLayout.MainInputs + kLayout.SideInputs == GatePlugin::kInputs);
static_assert(kLayout.Outputs == GatePlugin::kOutputs);
constexpr int kControls = static_cast<int>(lv2_layout::kControlParameters.size());
// Frames handed to the plug-in at a time; longer runs are cut into pieces of this length.
constexpr std::int32_t kChunkFrames = 4096;
// MIDI events taken per piece; more in one piece are dropped.
constexpr int kMaxEvents = 512;

struct TInstance {
  GatePlugin Plugin;
  std::vector<void*> Ports = std::vector<void*>(static_cast<std::size_t>(kLayout.PortCount()), nullptr);
  // The control values last taken, in display units; the editor reads them through instance
  // access while the audio thread writes them.
  std::atomic<float> Shown[kControls];
  std::atomic<std::uint32_t> Runs{0};  // counts the runs, each of which takes every port's value
  LV2_URID MidiEvent = 0;
  LV2_URID AtomChunk = 0, ProgramKey = 0;  // the state's type and key
  std::vector<float> Silence = std::vector<float>(kChunkFrames, 0.0f);
  std::vector<float> Discard = std::vector<float>(static_cast<std::size_t>(kChunkFrames) * GatePlugin::kOutputs, 0.0f);
  std::vector<::MidiEvent> Events = std::vector<::MidiEvent>(kMaxEvents);
  // The host's inline display: its queue_draw, the picture drawn for it and when it last asked
  // for one. The activity is traced while the host keeps asking.
  const inline_display::QueueDraw* QueueDraw = nullptr;
  std::unique_ptr<TActivityThumbnail> Thumbnail;
  inline_display::ImageSurface Picture{};
  std::atomic<std::uint32_t> FramesRun{0};       // written by the audio thread alone
  std::atomic<std::uint32_t> RenderedAtFrame{0};  // FramesRun when the host last asked
  std::atomic<bool> Rendered{false};
  std::uint32_t DrawRequestedAt = 0;  // audio thread: FramesRun at the last queue_draw
  std::uint32_t DrawnSerial = 0;      // audio thread: the newest entry when it was asked
};

const float* AudioIn(TInstance& I, int Port) {
  const auto* buffer = static_cast<const float*>(I.Ports[static_cast<std::size_t>(Port)]);
  return buffer != nullptr ? buffer : I.Silence.data();
}

float* AudioOut(TInstance& I, int Port, int Output) {
  auto* buffer = static_cast<float*>(I.Ports[static_cast<std::size_t>(Port)]);
  return buffer != nullptr ? buffer : I.Discard.data() + static_cast<std::size_t>(Output) * kChunkFrames;
}

LV2_Handle Instantiate(const LV2_Descriptor*, double Rate, const char*, const LV2_Feature* const* Features) {
  // A rate the plug-in cannot run at is refused. A host that cannot map URIs gets no MIDI.
  if (!(Rate >= 8000.0 && Rate <= 768000.0)) return nullptr;
  LV2_URID_Map* map = nullptr;
  const inline_display::QueueDraw* queueDraw = nullptr;
  for (int i = 0; Features != nullptr && Features[i] != nullptr; ++i) {
    if (std::strcmp(Features[i]->URI, LV2_URID__map) == 0) map = static_cast<LV2_URID_Map*>(Features[i]->data);
    if (std::strcmp(Features[i]->URI, inline_display::kQueueDrawUri) == 0)
      queueDraw = static_cast<const inline_display::QueueDraw*>(Features[i]->data);
  }
  TInstance* instance = nullptr;
  try {
    instance = new TInstance;
  } catch (...) {
    return nullptr;
  }
  if (map != nullptr) {
    instance->MidiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    instance->AtomChunk = map->map(map->handle, LV2_ATOM__Chunk);
    instance->ProgramKey = map->map(map->handle, lv2_layout::kStateProgramUri);
  }
  if (queueDraw != nullptr && queueDraw->Request != nullptr) instance->QueueDraw = queueDraw;
  GatePlugin& plugin = instance->Plugin;
  // The ports start where the first program stands: a host that leaves them at their defaults
  // sets nothing.
  for (int c = 0; c < kControls; ++c) {
    const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(c)];
    instance->Shown[c].store(lv2_layout::DisplayOf(parameter, plugin.Parameter(parameter)), std::memory_order_relaxed);
  }
  plugin.SetSampleRate(static_cast<float>(Rate));
  plugin.SetMaxBlockFrames(kChunkFrames);
  return instance;
}

void ConnectPort(LV2_Handle Handle, uint32_t Port, void* Data) {
  auto& instance = *static_cast<TInstance*>(Handle);
  if (Port < instance.Ports.size()) instance.Ports[Port] = Data;
}

void Activate(LV2_Handle) {}

void Deactivate(LV2_Handle Handle) { static_cast<TInstance*>(Handle)->Plugin.Reset(); }

// New control values reach the plug-in as normalised values; a value that is not a number is
// ignored, one outside the range is taken as the nearer end.
void TakeControls(TInstance& I) {
  for (int c = 0; c < kControls; ++c) {
    const auto* port = static_cast<const float*>(I.Ports[static_cast<std::size_t>(kLayout.FirstControl() + c)]);
    if (port == nullptr) continue;
    const float value = *port;
    if (!std::isfinite(value) || value == I.Shown[c].load(std::memory_order_relaxed)) continue;
    I.Shown[c].store(value, std::memory_order_relaxed);
    const int parameter = lv2_layout::kControlParameters[static_cast<std::size_t>(c)];
    I.Plugin.SetParameter(parameter, NormalisedFromDisplay(parameter, value));
  }
}

// The MIDI events of the run with frames in [From, To), relative to From.
void DeliverEvents(TInstance& I, const LV2_Atom_Sequence* Sequence, std::int32_t From, std::int32_t To) {
  if (Sequence == nullptr || I.MidiEvent == 0) return;
  int count = 0;
  LV2_ATOM_SEQUENCE_FOREACH(Sequence, event) {
    if (count == kMaxEvents) break;
    if (event->body.type != I.MidiEvent || event->body.size == 0 || event->body.size > 3) continue;
    const int64_t frame = event->time.frames;
    if (frame < From || frame >= To) continue;
    ::MidiEvent& midi = I.Events[static_cast<std::size_t>(count)];
    midi = {};
    midi.Frame = static_cast<std::int32_t>(frame - From);
    std::memcpy(midi.Bytes, LV2_ATOM_BODY_CONST(&event->body), event->body.size);
    ++count;
  }
  if (count > 0) I.Plugin.ReceiveMidi(I.Events.data(), count);
}

// How long the host's picture keeps the activity traced after its last request for one, and how
// often at most the plug-in asks for a new one, in seconds.
constexpr double kInlineKeepSeconds = 2.0;
constexpr double kInlineRequestSeconds = 1.0 / 25.0;

std::uint32_t FramesOf(const TInstance& I, double Seconds) {
  return static_cast<std::uint32_t>(Seconds * static_cast<double>(I.Plugin.SampleRate()));
}

// Before a run: the trace runs while the host's picture is being drawn.
void KeepInlineActivity(TInstance& I) {
  if (I.QueueDraw == nullptr) return;
  const std::uint32_t since = I.FramesRun.load(std::memory_order_relaxed) - I.RenderedAtFrame.load(std::memory_order_relaxed);
  I.Plugin.KeepActivity(I.Rendered.load(std::memory_order_relaxed) && since < FramesOf(I, kInlineKeepSeconds));
}

// After a run: a new picture is asked for when the gate published something new, at most 25
// times a second. The host's queue_draw is safe to call from the audio thread.
void RequestInlineDraw(TInstance& I, std::uint32_t Frames) {
  if (I.QueueDraw == nullptr) return;
  const std::uint32_t now = I.FramesRun.load(std::memory_order_relaxed) + Frames;
  I.FramesRun.store(now, std::memory_order_relaxed);
  const std::uint32_t newest = I.Plugin.Activity().Published();
  if (newest == I.DrawnSerial || now - I.DrawRequestedAt < FramesOf(I, kInlineRequestSeconds)) return;
  I.DrawnSerial = newest;
  I.DrawRequestedAt = now;
  I.QueueDraw->Request(I.QueueDraw->Handle);
}

void Run(LV2_Handle Handle, uint32_t SampleCount) {
  auto& I = *static_cast<TInstance*>(Handle);
  TakeControls(I);
  KeepInlineActivity(I);
  // The audio thread is the only writer: a plain store, no locked add.
  I.Runs.store(I.Runs.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  const auto* sequence = static_cast<const LV2_Atom_Sequence*>(I.Ports[static_cast<std::size_t>(kLayout.MidiInput())]);
  const auto total = static_cast<std::int32_t>(std::min<uint32_t>(SampleCount, 0x7fffffff));
  for (std::int32_t done = 0; done < total; done += kChunkFrames) {
    const std::int32_t frames = std::min(kChunkFrames, total - done);
    DeliverEvents(I, sequence, done, done + frames);
    const float* inputs[GatePlugin::kInputs];
    float* outputs[GatePlugin::kOutputs];
    for (int i = 0; i < GatePlugin::kInputs; ++i) {
      const float* in = AudioIn(I, i);
      inputs[i] = in == I.Silence.data() ? in : in + done;
    }
    for (int o = 0; o < GatePlugin::kOutputs; ++o) {
      float* out = AudioOut(I, kLayout.FirstOutput() + o, o);
      outputs[o] = I.Ports[static_cast<std::size_t>(kLayout.FirstOutput() + o)] != nullptr ? out + done : out;
    }
    I.Plugin.Process(inputs, outputs, frames);
  }
  float left = 1.0f, right = 1.0f;
  I.Plugin.GainMeters(left, right);
  const float meters[2] = {left, right};
  for (int m = 0; m < kLayout.Meters; ++m)
    if (auto* port = static_cast<float*>(I.Ports[static_cast<std::size_t>(kLayout.FirstMeter() + m)])) *port = meters[m];
  RequestInlineDraw(I, SampleCount);
}

// The host's picture, drawn on its non-realtime thread at the width it has.
inline_display::ImageSurface* RenderInline(LV2_Handle Handle, std::uint32_t Width, std::uint32_t MaxHeight) {
  auto& I = *static_cast<TInstance*>(Handle);
  if (Width == 0 || MaxHeight == 0) return nullptr;
  try {
    if (I.Thumbnail == nullptr) I.Thumbnail = std::make_unique<TActivityThumbnail>(I.Plugin.Activity());
    float values[kNumParams];
    for (int p = 0; p < kNumParams; ++p) values[p] = I.Plugin.Parameter(p);
    TDIBSurface& picture = I.Thumbnail->Render(static_cast<int>(std::min<std::uint32_t>(Width, 4096)),
                                               static_cast<int>(std::min<std::uint32_t>(MaxHeight, 4096)),
                                               CurveSettingsOf(values));
    I.Picture = {reinterpret_cast<unsigned char*>(picture.Row(0)), picture.Width(), picture.Height(),
                 picture.Width() * 4};
  } catch (...) {
    return nullptr;
  }
  I.RenderedAtFrame.store(I.FramesRun.load(std::memory_order_relaxed), std::memory_order_relaxed);
  I.Rendered.store(true, std::memory_order_relaxed);
  return &I.Picture;
}

const inline_display::Interface kInlineInterface = {RenderInline};

void Cleanup(LV2_Handle Handle) { delete static_cast<TInstance*>(Handle); }

void SeedKeyNoise(void* Handle, std::uint64_t Seed) { static_cast<TInstance*>(Handle)->Plugin.SeedKeyNoise(Seed); }

const lv2_layout::TKeyNoiseSeedInterface kSeedInterface = {SeedKeyNoise};

// The current program, compressed.
LV2_State_Status SaveState(LV2_Handle Handle, LV2_State_Store_Function Store, LV2_State_Handle State, uint32_t,
                           const LV2_Feature* const*) {
  auto& I = *static_cast<TInstance*>(Handle);
  if (I.ProgramKey == 0) return LV2_STATE_ERR_NO_FEATURE;
  const std::uint8_t* data = nullptr;
  const std::int32_t size = I.Plugin.SaveState(true, &data);
  if (data == nullptr || size <= 0) return LV2_STATE_ERR_UNKNOWN;
  return Store(State, I.ProgramKey, data, static_cast<std::size_t>(size), I.AtomChunk,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// A state the plug-in does not take (damaged, foreign) leaves the program as it was.
LV2_State_Status RestoreState(LV2_Handle Handle, LV2_State_Retrieve_Function Retrieve, LV2_State_Handle State,
                              uint32_t, const LV2_Feature* const*) {
  auto& I = *static_cast<TInstance*>(Handle);
  if (I.ProgramKey == 0) return LV2_STATE_ERR_NO_FEATURE;
  std::size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* data = Retrieve(State, I.ProgramKey, &size, &type, &flags);
  if (data == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
  if (type != I.AtomChunk || size == 0 || size > 0x7fffffff) return LV2_STATE_ERR_BAD_TYPE;
  const bool taken = I.Plugin.LoadState(static_cast<const std::uint8_t*>(data), static_cast<std::int32_t>(size), true);
  return taken ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

const LV2_State_Interface kStateInterface = {SaveState, RestoreState};

const void* ExtensionData(const char* Uri) {
  if (Uri == nullptr) return nullptr;
  if (std::strcmp(Uri, LV2_STATE__interface) == 0) return &kStateInterface;
  if (std::strcmp(Uri, inline_display::kInterfaceUri) == 0) return &kInlineInterface;
  return std::strcmp(Uri, lv2_layout::kKeyNoiseSeedUri) == 0 ? &kSeedInterface : nullptr;
}

const LV2_Descriptor kDescriptor = {kVariant.Uri, Instantiate, ConnectPort, Activate, Run, Deactivate, Cleanup,
                                    ExtensionData};

}  // namespace

TMidiHandler* Lv2InstanceLearnHandler(void* Handle) {
  return Handle != nullptr ? static_cast<TInstance*>(Handle)->Plugin.LearnHandler() : nullptr;
}

ActivityRing* Lv2InstanceActivity(void* Handle) {
  return Handle != nullptr ? &static_cast<TInstance*>(Handle)->Plugin.Activity() : nullptr;
}

std::uint32_t Lv2InstanceTakenControls(void* Handle, float* Values) {
  const auto& instance = *static_cast<const TInstance*>(Handle);
  const std::uint32_t runs = instance.Runs.load(std::memory_order_acquire);
  for (int c = 0; c < kControls; ++c) Values[c] = instance.Shown[c].load(std::memory_order_relaxed);
  return runs;
}

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(uint32_t Index) {
  return Index == 0 ? &kDescriptor : nullptr;
}
