// Our declarations of the CLAP plug-in interface (version 1.2), written from its public
// documentation: the entry point and plug-in factory, the plug-in object and its process call,
// the events, and the extensions ZUL-5 offers (audio ports, note ports, parameters, state,
// latency, tail, render) or asks of the host (thread check, parameters). Every structure is the
// C layout the format defines; names are ours.
#pragma once

#include <cstddef>
#include <cstdint>

namespace clap {

using Id = std::uint32_t;
// Marks an absent id, such as an audio port with no in-place partner.
inline constexpr Id kInvalidId = 0xFFFFFFFFu;
// Size of the fixed name buffers, terminator included; kPathSize is for the parameter module path.
inline constexpr std::size_t kNameSize = 256;
inline constexpr std::size_t kPathSize = 1024;

struct VersionTriple {
  std::uint32_t Major, Minor, Revision;
};
// The CLAP version these declarations follow; descriptors, the entry, the host and the indexer
// each carry one so both sides can check compatibility.
inline constexpr VersionTriple kVersion = {1, 2, 2};

struct Host;
struct Plugin;

// Id is the string CreatePlugin is asked for; Features ends with a null pointer.
struct PluginDescriptor {
  VersionTriple ClapVersion;
  const char* Id;
  const char* Name;
  const char* Vendor;
  const char* Url;
  const char* ManualUrl;
  const char* SupportUrl;
  const char* Version;
  const char* Description;
  const char* const* Features;  // null-terminated
};

// The table a CLAP module exports as clap_entry: Init runs once before any factory is asked for
// and Deinit once at the end; GetFactory answers null for an id it does not know.
struct PluginEntry {
  VersionTriple ClapVersion;
  bool (*Init)(const char* PluginPath);
  void (*Deinit)();
  const void* (*GetFactory)(const char* FactoryId);
};

inline constexpr const char* kPluginFactoryId = "clap.plugin-factory";
// CreatePlugin returns a plug-in the host must still Init, or null for an unknown id.
struct PluginFactory {
  std::uint32_t (*GetPluginCount)(const PluginFactory* Factory);
  const PluginDescriptor* (*GetPluginDescriptor)(const PluginFactory* Factory, std::uint32_t Index);
  const Plugin* (*CreatePlugin)(const PluginFactory* Factory, const Host* Host, const char* PluginId);
};

// The host's side, handed to CreatePlugin; HostData belongs to the host. RequestRestart asks for
// deactivation and reactivation, RequestProcess for activation and processing, and RequestCallback
// for a later OnMainThread call on the main thread.
struct Host {
  VersionTriple ClapVersion;
  void* HostData;
  const char* Name;
  const char* Vendor;
  const char* Url;
  const char* Version;
  const void* (*GetExtension)(const Host* Host, const char* ExtensionId);
  void (*RequestRestart)(const Host* Host);
  void (*RequestProcess)(const Host* Host);
  void (*RequestCallback)(const Host* Host);
};

// --- Events ---
inline constexpr std::uint16_t kCoreEventSpace = 0;
// Values fixed by the format for events in kCoreEventSpace; events are told apart by SpaceId
// before Type.
enum EventType : std::uint16_t {
  kEventNoteOn = 0,
  kEventNoteOff = 1,
  kEventNoteChoke = 2,
  kEventNoteEnd = 3,
  kEventNoteExpression = 4,
  kEventParamValue = 5,
  kEventParamMod = 6,
  kEventParamGestureBegin = 7,
  kEventParamGestureEnd = 8,
  kEventTransport = 9,
  kEventMidi = 10,
  kEventMidiSysex = 11,
  kEventMidi2 = 12,
};
// Set on events that come from live input rather than from playback.
inline constexpr std::uint32_t kEventIsLive = 1u << 0;

// Size lets a reader step over event types it does not know; Time counts frames from the start of
// the block, and events arrive in time order.
struct EventHeader {
  std::uint32_t Size;  // of the whole event, header included
  std::uint32_t Time;  // frame within the block
  std::uint16_t SpaceId;
  std::uint16_t Type;
  std::uint32_t Flags;
};

// -1 in NoteId, PortIndex, Channel or Key stands for any; otherwise Channel is 0..15 and Key
// 0..127.
struct EventNote {
  EventHeader Header;
  std::int32_t NoteId;
  std::int16_t PortIndex;
  std::int16_t Channel;
  std::int16_t Key;
  double Velocity;  // 0..1
};

// Cookie is the one the plug-in put in ParamInfo, so it can find the parameter without a lookup;
// the note fields are -1 for a change that applies to all notes.
struct EventParamValue {
  EventHeader Header;
  Id ParamId;
  void* Cookie;
  std::int32_t NoteId;
  std::int16_t PortIndex;
  std::int16_t Channel;
  std::int16_t Key;
  double Value;
};

struct EventParamGesture {
  EventHeader Header;
  Id ParamId;
};

// A MIDI 1.0 message of up to three bytes, for note ports that accept the MIDI dialect.
struct EventMidi {
  EventHeader Header;
  std::uint16_t PortIndex;
  std::uint8_t Data[3];
};

// Get takes indexes 0..Size-1, in time order.
struct InputEvents {
  void* Context;
  std::uint32_t (*Size)(const InputEvents* List);
  const EventHeader* (*Get)(const InputEvents* List, std::uint32_t Index);
};

// TryPush copies the event and answers false when the host cannot take it.
struct OutputEvents {
  void* Context;
  bool (*TryPush)(const OutputEvents* List, const EventHeader* Event);
};

// --- Processing ---
struct AudioBuffer {
  // Only one of Data32 and Data64 is used per buffer, each an array of ChannelCount channel
  // pointers.
  float** Data32;
  double** Data64;
  std::uint32_t ChannelCount;
  // Frames between this buffer and the audio interface.
  std::uint32_t Latency;
  // Bit n set means channel n holds one value over the whole block, its first sample.
  std::uint64_t ConstantMask;
};

struct EventTransport;

struct ProcessData {
  // A frame counter that grows from block to block, or -1 when the host has none.
  std::int64_t SteadyTime;
  std::uint32_t FramesCount;
  const EventTransport* Transport;
  const AudioBuffer* AudioInputs;
  AudioBuffer* AudioOutputs;
  std::uint32_t AudioInputsCount;
  std::uint32_t AudioOutputsCount;
  const InputEvents* InEvents;
  const OutputEvents* OutEvents;
};

// Continue keeps processing; ContinueIfNotQuiet lets the host stop once output and input are
// silent; Tail defers to the tail extension; Sleep stops until new input or events arrive; Error
// reports a failed block.
enum ProcessStatus : std::int32_t {
  kProcessError = 0,
  kProcessContinue = 1,
  kProcessContinueIfNotQuiet = 2,
  kProcessTail = 3,
  kProcessSleep = 4,
};

// The host calls Init once on the main thread, then Activate with the sample rate and the frame
// bounds of later blocks, then StartProcessing and Process on the audio thread; StopProcessing,
// Deactivate and Destroy undo these in reverse order. OnMainThread answers RequestCallback.
struct Plugin {
  const PluginDescriptor* Desc;
  void* PluginData;
  bool (*Init)(const Plugin* Plugin);
  void (*Destroy)(const Plugin* Plugin);
  bool (*Activate)(const Plugin* Plugin, double SampleRate, std::uint32_t MinFrames, std::uint32_t MaxFrames);
  void (*Deactivate)(const Plugin* Plugin);
  bool (*StartProcessing)(const Plugin* Plugin);
  void (*StopProcessing)(const Plugin* Plugin);
  void (*Reset)(const Plugin* Plugin);
  ProcessStatus (*Process)(const Plugin* Plugin, const ProcessData* Data);
  const void* (*GetExtension)(const Plugin* Plugin, const char* Id);
  void (*OnMainThread)(const Plugin* Plugin);
};

// --- Extensions of the plug-in ---
inline constexpr const char* kExtAudioPorts = "clap.audio-ports";
// Marks the port the host should connect first.
inline constexpr std::uint32_t kAudioPortIsMain = 1u << 0;
inline constexpr const char* kPortMono = "mono";
inline constexpr const char* kPortStereo = "stereo";
struct AudioPortInfo {
  Id PortId;
  char Name[kNameSize];
  std::uint32_t Flags;
  std::uint32_t ChannelCount;
  const char* PortType;
  // The port of the other direction whose buffers may be shared with this one, or kInvalidId.
  Id InPlacePair;
};
struct PluginAudioPorts {
  std::uint32_t (*Count)(const Plugin* Plugin, bool IsInput);
  bool (*Get)(const Plugin* Plugin, std::uint32_t Index, bool IsInput, AudioPortInfo* Info);
};

inline constexpr const char* kExtNotePorts = "clap.note-ports";
// Dialects form a bit set; PreferredDialect is one of its bits.
inline constexpr std::uint32_t kNoteDialectClap = 1u << 0;
inline constexpr std::uint32_t kNoteDialectMidi = 1u << 1;
struct NotePortInfo {
  Id PortId;
  std::uint32_t SupportedDialects;
  std::uint32_t PreferredDialect;
  char Name[kNameSize];
};
struct PluginNotePorts {
  std::uint32_t (*Count)(const Plugin* Plugin, bool IsInput);
  bool (*Get)(const Plugin* Plugin, std::uint32_t Index, bool IsInput, NotePortInfo* Info);
};

inline constexpr const char* kExtParams = "clap.params";
// Enum parameters are also stepped; automatable ones accept value events from the host's
// automation.
inline constexpr std::uint32_t kParamIsStepped = 1u << 0;
inline constexpr std::uint32_t kParamIsAutomatable = 1u << 5;
inline constexpr std::uint32_t kParamIsEnum = 1u << 16;
struct ParamInfo {
  Id ParamId;
  std::uint32_t Flags;
  void* Cookie;
  char Name[kNameSize];
  // A slash-separated path the host may use to group parameters.
  char Module[kPathSize];
  double MinValue;
  double MaxValue;
  double DefaultValue;
};
struct PluginParams {
  std::uint32_t (*Count)(const Plugin* Plugin);
  bool (*GetInfo)(const Plugin* Plugin, std::uint32_t ParamIndex, ParamInfo* Info);
  bool (*GetValue)(const Plugin* Plugin, Id ParamId, double* Value);
  // ValueToText and TextToValue convert between a value and its display text, answering false when
  // they cannot.
  bool (*ValueToText)(const Plugin* Plugin, Id ParamId, double Value, char* Text, std::uint32_t Capacity);
  bool (*TextToValue)(const Plugin* Plugin, Id ParamId, const char* Text, double* Value);
  // Flush carries parameter events while Process is not running: on the main thread while
  // inactive, otherwise on the audio thread.
  void (*Flush)(const Plugin* Plugin, const InputEvents* In, const OutputEvents* Out);
};

inline constexpr const char* kExtState = "clap.state";
// Write may take fewer bytes than asked and answers the count written, or -1 on error; Read
// answers the count read, 0 at the end, or -1, so both are called in a loop.
struct OutputStream {
  void* Context;
  std::int64_t (*Write)(const OutputStream* Stream, const void* Buffer, std::uint64_t Size);
};
struct InputStream {
  void* Context;
  std::int64_t (*Read)(const InputStream* Stream, void* Buffer, std::uint64_t Size);
};
struct PluginState {
  bool (*Save)(const Plugin* Plugin, const OutputStream* Stream);
  bool (*Load)(const Plugin* Plugin, const InputStream* Stream);
};

inline constexpr const char* kExtLatency = "clap.latency";
struct PluginLatency {
  // Latency in frames that the plug-in adds to its output.
  std::uint32_t (*Get)(const Plugin* Plugin);
};

inline constexpr const char* kExtTail = "clap.tail";
struct PluginTail {
  // Frames of output that may follow after the input falls silent.
  std::uint32_t (*Get)(const Plugin* Plugin);
};

inline constexpr const char* kExtRender = "clap.render";
enum RenderMode : std::int32_t { kRenderRealtime = 0, kRenderOffline = 1 };
struct PluginRender {
  // True when the plug-in cannot render faster than real time; Set switches the mode and answers
  // whether it was accepted.
  bool (*HasHardRealtimeRequirement)(const Plugin* Plugin);
  bool (*Set)(const Plugin* Plugin, RenderMode Mode);
};

inline constexpr const char* kExtPresetLoad = "clap.preset-load";
enum PresetLocationKind : std::uint32_t { kPresetLocationFile = 0, kPresetLocationPlugin = 1 };
struct PluginPresetLoad {
  // Location is a file path for kPresetLocationFile and null for presets inside the plug-in;
  // LoadKey tells presets apart within one location.
  bool (*FromLocation)(const Plugin* Plugin, std::uint32_t LocationKind, const char* Location, const char* LoadKey);
};

inline constexpr const char* kExtGui = "clap.gui";
inline constexpr const char* kWindowApiX11 = "x11";
inline constexpr const char* kWindowApiWin32 = "win32";
struct HostWindowRef {
  const char* Api;
  // X11 holds a window id and Win32 a window handle; Api says which member is valid.
  union {
    unsigned long X11;
    void* Win32;
    void* Pointer;
  };
};
// The aspect values apply only when PreserveAspectRatio is set.
struct GuiResizeHints {
  bool CanResizeHorizontally;
  bool CanResizeVertically;
  bool PreserveAspectRatio;
  std::uint32_t AspectRatioWidth;
  std::uint32_t AspectRatioHeight;
};
// Create makes the GUI for one window API, embedded or floating; SetParent embeds it in a host
// window, and SetTransient ties a floating one to a host window.
struct PluginGui {
  bool (*IsApiSupported)(const Plugin* Plugin, const char* Api, bool IsFloating);
  bool (*GetPreferredApi)(const Plugin* Plugin, const char** Api, bool* IsFloating);
  bool (*Create)(const Plugin* Plugin, const char* Api, bool IsFloating);
  void (*Destroy)(const Plugin* Plugin);
  bool (*SetScale)(const Plugin* Plugin, double Scale);
  bool (*GetSize)(const Plugin* Plugin, std::uint32_t* Width, std::uint32_t* Height);
  bool (*CanResize)(const Plugin* Plugin);
  bool (*GetResizeHints)(const Plugin* Plugin, GuiResizeHints* Hints);
  bool (*AdjustSize)(const Plugin* Plugin, std::uint32_t* Width, std::uint32_t* Height);
  bool (*SetSize)(const Plugin* Plugin, std::uint32_t Width, std::uint32_t Height);
  bool (*SetParent)(const Plugin* Plugin, const HostWindowRef* Window);
  bool (*SetTransient)(const Plugin* Plugin, const HostWindowRef* Window);
  void (*SuggestTitle)(const Plugin* Plugin, const char* Title);
  bool (*Show)(const Plugin* Plugin);
  bool (*Hide)(const Plugin* Plugin);
};

inline constexpr const char* kExtTimerSupport = "clap.timer-support";
struct PluginTimerSupport {
  // Called on the main thread for each timer the plug-in registered through HostTimerSupport, with
  // that timer's id.
  void (*OnTimer)(const Plugin* Plugin, Id TimerId);
};

// --- Preset discovery: a factory of providers that list presets without a plug-in instance ---
inline constexpr const char* kPresetDiscoveryFactoryId = "clap.preset-discovery-factory/2";
// An older name of the same factory, for hosts that still ask for it.
inline constexpr const char* kPresetDiscoveryFactoryIdCompat = "clap.preset-discovery-factory/draft-2";
// Preset flag for content shipped with the plug-in.
inline constexpr std::uint32_t kPresetIsFactoryContent = 1u << 0;

struct UniversalPluginId {
  const char* Abi;  // "clap"
  const char* Id;
};

struct PresetFiletype {
  const char* Name;
  const char* Description;
  const char* FileExtension;
};

struct PresetLocation {
  std::uint32_t Flags;
  const char* Name;
  std::uint32_t Kind;
  const char* Location;  // null for presets inside the plug-in
};

// Given by the host to a provider: the provider declares its file types and locations through it,
// and each call answers whether the host accepted it.
struct PresetIndexer {
  VersionTriple ClapVersion;
  const char* Name;
  const char* Vendor;
  const char* Url;
  const char* Version;
  void* IndexerData;
  bool (*DeclareFiletype)(const PresetIndexer* Indexer, const PresetFiletype* Filetype);
  bool (*DeclareLocation)(const PresetIndexer* Indexer, const PresetLocation* Location);
  bool (*DeclareSoundpack)(const PresetIndexer* Indexer, const void* Soundpack);
  const void* (*GetExtension)(const PresetIndexer* Indexer, const char* ExtensionId);
};

// For each preset the provider calls BeginPreset with its name and load key, and the setters that
// follow describe that preset; OnError reports a failure to read a location.
struct PresetMetadataReceiver {
  void* ReceiverData;
  void (*OnError)(const PresetMetadataReceiver* Receiver, std::int32_t OsError, const char* Message);
  bool (*BeginPreset)(const PresetMetadataReceiver* Receiver, const char* Name, const char* LoadKey);
  void (*AddPluginId)(const PresetMetadataReceiver* Receiver, const UniversalPluginId* PluginId);
  void (*SetSoundpackId)(const PresetMetadataReceiver* Receiver, const char* SoundpackId);
  void (*SetFlags)(const PresetMetadataReceiver* Receiver, std::uint32_t Flags);
  void (*AddCreator)(const PresetMetadataReceiver* Receiver, const char* Creator);
  void (*SetDescription)(const PresetMetadataReceiver* Receiver, const char* Description);
  void (*SetTimestamps)(const PresetMetadataReceiver* Receiver, std::uint64_t Creation, std::uint64_t Modification);
  void (*AddFeature)(const PresetMetadataReceiver* Receiver, const char* Feature);
  void (*AddExtraInfo)(const PresetMetadataReceiver* Receiver, const char* Key, const char* Value);
};

struct PresetProviderDescriptor {
  VersionTriple ClapVersion;
  const char* Id;
  const char* Name;
  const char* Vendor;
};

// Init is where the provider declares its locations to the indexer; GetMetadata then reads one
// location into the receiver.
struct PresetProvider {
  const PresetProviderDescriptor* Desc;
  void* ProviderData;
  bool (*Init)(const PresetProvider* Provider);
  void (*Destroy)(const PresetProvider* Provider);
  bool (*GetMetadata)(const PresetProvider* Provider, std::uint32_t LocationKind, const char* Location,
                      const PresetMetadataReceiver* Receiver);
  const void* (*GetExtension)(const PresetProvider* Provider, const char* ExtensionId);
};

struct PresetDiscoveryFactory {
  std::uint32_t (*Count)(const PresetDiscoveryFactory* Factory);
  const PresetProviderDescriptor* (*GetDescriptor)(const PresetDiscoveryFactory* Factory, std::uint32_t Index);
  // Creates the provider with the given id for one indexer, or answers null for an unknown id.
  const PresetProvider* (*Create)(const PresetDiscoveryFactory* Factory, const PresetIndexer* Indexer,
                                  const char* ProviderId);
};

// --- Extensions of the host ---

struct HostGui {
  void (*ResizeHintsChanged)(const Host* Host);
  // Answers whether the host took the new size.
  bool (*RequestResize)(const Host* Host, std::uint32_t Width, std::uint32_t Height);
  bool (*RequestShow)(const Host* Host);
  bool (*RequestHide)(const Host* Host);
  // Reports a floating window closed by the user; WasDestroyed says whether the GUI is gone too.
  void (*Closed)(const Host* Host, bool WasDestroyed);
};

struct HostTimerSupport {
  // Period in milliseconds; the host writes the new timer's id to TimerId.
  bool (*RegisterTimer)(const Host* Host, std::uint32_t PeriodMs, Id* TimerId);
  bool (*UnregisterTimer)(const Host* Host, Id TimerId);
};

inline constexpr const char* kExtThreadCheck = "clap.thread-check";
struct HostThreadCheck {
  bool (*IsMainThread)(const Host* Host);
  bool (*IsAudioThread)(const Host* Host);
};

// The same string as kExtParams: one id names both sides of the extension, asked of the host here
// and of the plug-in there.
inline constexpr const char* kExtHostParams = "clap.params";
// Rescan flag: values have changed and must be read again.
inline constexpr std::uint32_t kParamRescanValues = 1u << 0;
struct HostParams {
  void (*Rescan)(const Host* Host, std::uint32_t Flags);
  // Asks the host to drop what it holds about one parameter.
  void (*Clear)(const Host* Host, Id ParamId, std::uint32_t Flags);
  // Asks the host to call Flush or Process soon, so parameter changes from the plug-in get
  // delivered.
  void (*RequestFlush)(const Host* Host);
};

}  // namespace clap
