/*
 * Adapts the plug-in core held in FCore to a VST 2.x effect. Host opcodes arrive through the
 * AudioEffectX virtuals and are passed on to the core, and the core's and editor's reports return
 * as host callbacks through the private listener and editable-plugin overrides. Construction
 * creates the editor, wraps it in a VstEditorAdapter that the base class registers, sets the
 * identity flags and asks the host for its vendor. That answer decides whether editor-thread call
 * batches start with a time query. Index checks here guard only the static name tables; everything
 * else is checked by the core.
 */
#include "formats/vst2/CustomVSTMidiPlugin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "formats/vst2/HostText.h"
#include "formats/vst2/VstEditorAdapter.h"
#include "model/ParameterTable.h"
#include "platform/locale/DecimalSeparator.h"

using vst::Int32;

namespace {

// Half-open range check: with a Count of 4, indices 0 to 3 pass, while -1 and 4 fail.
bool ValidIndex(Int32 Index, int Count) { return Index >= 0 && Index < Count; }

// What Ardour and the hosts built on it answer for their vendor, whichever version.
constexpr std::string_view kArdourVendor = "Linux Audio Systems";

// Fills the label with a number that counts from 1, so index 0 becomes 1. Every pin in range is
// reported as active and stereo. An index outside 0..Count-1 writes nothing and answers false.
bool DescribePin(Int32 Index, Int32 Count, vst::VstPinProperties* Properties) {
  if (Index < 0 || Index >= Count) return false;
  char label[16];
  std::snprintf(label, sizeof label, "ZUL-5 %d", static_cast<int>(Index) + 1);
  vst::CopyHostText(Properties->label, label, vst::kVstMaxLabelLen - 1);
  Properties->flags = vst::kVstPinIsActive | vst::kVstPinIsStereo;
  return true;
}

}  // namespace

TCustomVSTMidiPlugin::TCustomVSTMidiPlugin(vst::HostCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams), FCore(this) {
  // The order matters: the adapter holds a reference to the editor, so the editor must exist
  // first, and the base class gets the adapter only once it is built.
  FEditor = CreatePluginEditor(this);
  FEditorAdapter = std::make_unique<VstEditorAdapter>(this, *FEditor);
  setEditor(FEditorAdapter.get());
  SetupIdentity();
  // Compares the vendor once, at construction; a host that gives no vendor yields an empty string
  // and leaves the flag false.
  FHostNeedsTimeFirst = AskHostVendor() == kArdourVendor;
}

// Teardown runs in reverse: the base class drops its pointer before the adapter is freed, and the
// adapter goes before the editor it refers to.
TCustomVSTMidiPlugin::~TCustomVSTMidiPlugin() {
  setEditor(nullptr);
  FEditorAdapter.reset();
  FEditor.reset();
}

void TCustomVSTMidiPlugin::SetupIdentity() {
  setUniqueID(variant::kUniqueID);
  setNumInputs(variant::kNumInputs);
  setNumOutputs(variant::kNumOutputs);
  hasVu(false);
  hasClip(false);
  canMono(true);
  setInitialDelay(0);
  isSynth(false);
  canProcessReplacing(true);
  programsAreChunks(true);
  // No AudioEffect helper exists for this flag, so it is set directly.
  SetFlag(vst::effFlagsHasEditor, true);
}

std::string TCustomVSTMidiPlugin::AskHostVendor() {
  // Room beyond the 64 characters a host may write, and a terminating zero in any case.
  char vendor[vst::kVstMaxVendorStrLen + 64] = {};
  CallHost(vst::audioMasterGetVendorString, 0, 0, vendor);
  // Forces a terminator even when the host fills every byte.
  vendor[sizeof vendor - 1] = '\0';
  return vendor;
}

// Only the two vendor indices are answered here. A load with a null ptr, or any other opcode,
// falls through to AudioEffectX, which answers 0 for whatever it does not handle.
vst::IntPtr TCustomVSTMidiPlugin::dispatcher(Int32 opcode, Int32 index, vst::IntPtr value, void* ptr, float opt) {
  if (opcode == vst::effVendorSpecific) {
    // Our own offline host loads preset files through the same operations as the panel's Load
    // button: ptr the file name, ".qvp" or ".qvb".
    if (index == kVendorLoadPresetFile && ptr != nullptr)
      return FCore.LoadPresetFile(static_cast<const char*>(ptr)) ? 1 : 0;
    if (index == kVendorSeedKeyNoise) {
      // The IntPtr value is reinterpreted as unsigned, so a value of -1 becomes the all-ones
      // 64-bit seed.
      FCore.SeedKeyNoise(static_cast<std::uint64_t>(value));
      return 1;
    }
  }
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// ---------------------------------------------------------------------------------------------
// Set-up and audio

void TCustomVSTMidiPlugin::setSampleRate(float sampleRate) {
  // A rate the processing cannot work with is not taken over.
  if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
  // Reached only for a positive finite rate: NaN fails the comparison and infinity fails isfinite.
  // The base copy is stored first so that getSampleRate agrees with the core.
  AudioEffectX::setSampleRate(sampleRate);
  FCore.SetSampleRate(sampleRate);
}

void TCustomVSTMidiPlugin::setBlockSize(Int32 blockSize) {
  // The block size is passed on unchecked and becomes the core's largest block.
  AudioEffectX::setBlockSize(blockSize);
  FCore.SetMaxBlockFrames(blockSize);
}

void TCustomVSTMidiPlugin::suspend() { FCore.Reset(); }

// MIDI is requested again on every resume.
void TCustomVSTMidiPlugin::resume() { wantEvents(1); }

void TCustomVSTMidiPlugin::process(float** inputs, float** outputs, Int32 sampleFrames) {
  // True marks the accumulating entry point, false the replacing one.
  FCore.Process(inputs, outputs, sampleFrames, true);
}

void TCustomVSTMidiPlugin::processReplacing(float** inputs, float** outputs, Int32 sampleFrames) {
  FCore.Process(inputs, outputs, sampleFrames, false);
}

Int32 TCustomVSTMidiPlugin::processEvents(vst::VstEvents* events) {
  // An empty or missing delivery still answers 1.
  if (events == nullptr || events->numEvents <= 0) return 1;
  // The host's list runs on past the two entries the record declares.
  vst::VstEvent* const* list = &events->events[0];
  FCore.ReceiveMidi(events->numEvents, [list](int I, MidiEvent& Event) {
    const vst::VstEvent* event = list[I];
    // Null entries and non-MIDI events answer false, so only MIDI events are filled in.
    if (event == nullptr || event->type != vst::kVstMidiType) return false;
    const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
    Event.Frame = midi->deltaFrames;
    // All four data bytes are copied; the cast keeps the bit pattern of bytes above 127 when char
    // is signed.
    for (int b = 0; b < 4; ++b) Event.Bytes[b] = static_cast<std::uint8_t>(midi->midiData[b]);
    return true;
  });
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Parameters, programs and state

void TCustomVSTMidiPlugin::setParameter(Int32 index, float value) { FCore.SetParameter(index, value); }

float TCustomVSTMidiPlugin::getParameter(Int32 index) { return FCore.Parameter(index); }

void TCustomVSTMidiPlugin::getParameterLabel(Int32 index, char* label) {
  // An out-of-range index leaves the host's buffer untouched; at most kVstMaxParamStrLen
  // characters are copied.
  if (ValidIndex(index, kNumParams)) vst::CopyHostText(label, ParameterLabels[index], vst::kVstMaxParamStrLen);
}

void TCustomVSTMidiPlugin::getParameterName(Int32 index, char* text) {
  if (ValidIndex(index, kNumParams)) vst::CopyHostText(text, ParameterNames[index], vst::kVstMaxParamStrLen);
}

void TCustomVSTMidiPlugin::getParameterDisplay(Int32 index, char* text) { FCore.ParameterDisplay(index, text); }

bool TCustomVSTMidiPlugin::canParameterBeAutomated(Int32 index) {
  // Requires an index in range and one that is not reserved.
  return ValidIndex(index, kNumParams) && !IsReservedParameter(index);
}

Int32 TCustomVSTMidiPlugin::getProgram() { return FCore.CurrentProgram(); }

void TCustomVSTMidiPlugin::setProgram(Int32 program) { FCore.SelectProgram(program); }

void TCustomVSTMidiPlugin::setProgramName(const char* name) { FCore.RenameCurrentProgram(name); }

void TCustomVSTMidiPlugin::getProgramName(char* name) {
  vst::CopyHostText(name, FCore.ProgramName(FCore.CurrentProgram()), kProgramNameLength);
}

// The category argument is ignored; only the index selects the name.
bool TCustomVSTMidiPlugin::getProgramNameIndexed(Int32, Int32 index, char* text) {
  if (!ValidIndex(index, kNumPrograms)) return false;
  vst::CopyHostText(text, FCore.ProgramName(index), kProgramNameLength);
  return true;
}

void TCustomVSTMidiPlugin::ResetProgram() {
  FCore.ResetCurrentProgram();
  // The host is told afterwards so that it rereads the names and values.
  updateDisplay();
}

bool TCustomVSTMidiPlugin::LoadBankFile(const std::string& fileName) { return FCore.LoadBankFile(fileName); }

Int32 TCustomVSTMidiPlugin::getChunk(void** data, bool isPreset) {
  const std::uint8_t* bytes = nullptr;
  const Int32 size = FCore.SaveState(isPreset, &bytes);
  *data = const_cast<std::uint8_t*>(bytes);
  return size;
}

Int32 TCustomVSTMidiPlugin::setChunk(void* data, Int32 byteSize, bool isPreset) {
  // Maps the core's success to 1 and its failure to 0.
  return FCore.LoadState(static_cast<const std::uint8_t*>(data), byteSize, isPreset) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Identity

bool TCustomVSTMidiPlugin::getInputProperties(Int32 index, vst::VstPinProperties* properties) {
  return DescribePin(index, variant::kNumInputs, properties);
}

bool TCustomVSTMidiPlugin::getOutputProperties(Int32 index, vst::VstPinProperties* properties) {
  return DescribePin(index, variant::kNumOutputs, properties);
}

bool TCustomVSTMidiPlugin::getEffectName(char* name) {
  vst::CopyHostText(name, variant::kEffectName, vst::kVstMaxEffectNameLen);
  return true;
}

bool TCustomVSTMidiPlugin::getVendorString(char* text) {
  vst::CopyHostText(text, "Quelvorn Audio", vst::kVstMaxVendorStrLen);
  return true;
}

bool TCustomVSTMidiPlugin::getProductString(char* text) {
  char product[vst::kVstMaxProductStrLen + 1];
  // The separator comes from the user's locale, so a locale that uses a comma shows a comma in the
  // version number.
  std::snprintf(product, sizeof product, "ZUL-5 Version: 1%c02", locale_settings::UserDecimalSeparator());
  vst::CopyHostText(text, product, vst::kVstMaxProductStrLen);
  return true;
}

Int32 TCustomVSTMidiPlugin::canDo(const char* text) {
  // Follows the canDo convention: 1 means yes and -1 means no, so every other query is refused.
  if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// The plug-in's reports and the editor

void TCustomVSTMidiPlugin::ParameterChangedByPlugin(int Index, float Value) {
  // The new value travels in opt, as audioMasterAutomate expects.
  CallHost(vst::audioMasterAutomate, Index, 0, nullptr, Value);
}

void TCustomVSTMidiPlugin::EditorOutOfDate(int Level) {
  if (FEditor) FEditor->RequestRefresh(Level);
}

bool TCustomVSTMidiPlugin::EditorOpen() const { return FEditor != nullptr && FEditor->IsOpen(); }

void TCustomVSTMidiPlugin::GetCurrentProgram(TProgramRecord& Record) const { FCore.GetCurrentProgram(Record); }

void TCustomVSTMidiPlugin::NotifyHost(THostNotice Notice, Int32 Index, float Value) {
  switch (Notice) {
    // BeginEdit and EndEdit bracket a user gesture; Automate carries each value in between.
    case THostNotice::Automate: CallHost(vst::audioMasterAutomate, Index, 0, nullptr, Value); break;
    case THostNotice::BeginEdit: CallHost(vst::audioMasterBeginEdit, Index); break;
    case THostNotice::EndEdit: CallHost(vst::audioMasterEndEdit, Index); break;
    case THostNotice::UpdateDisplay: updateDisplay(); break;
  }
}

// Ardour hands the editor's calls from its own editor thread, which lacks the session's tempo
// map: recording them into an automation list kept in beat time (plug-ins on MIDI tracks and
// busses, or added by scripts) would reach a null map. Asking for the time first makes Ardour
// fetch its map for the asking thread. Only the pointer's side effect matters here.
void TCustomVSTMidiPlugin::BeginHostCallBatch() {
  // The value asks only for tempo information, and the answer is discarded.
  if (FHostNeedsTimeFirst) CallHost(vst::audioMasterGetTime, 0, vst::kVstTempoValid);
}

// True only when the host accepted the new size.
bool TCustomVSTMidiPlugin::RequestWindowSize(int Width, int Height) { return sizeWindow(Width, Height); }
