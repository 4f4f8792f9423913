#include "VSTMidiPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "model/FactoryPrograms.h"
#include "model/ParameterTable.h"
#include "model/StateCodec.h"
#include "midi/CustomMidiHandler.h"
#include "midi/MidiLearnFileManager.h"
#include "platform/fpu/FloatingPointGuard.h"
#include "platform/locale/DecimalSeparator.h"
#include "platform/vst/HostText.h"
#include "presets/PresetsFileManager.h"

using vst::Int32;

namespace {

bool ValidIndex(Int32 index, int count) { return index >= 0 && index < count; }

// A ramp re-armed by the control thread while the audio thread advances it starts from a value
// read a moment earlier, so it can overshoot. An attack, threshold or knee pushed past its range
// would leave the gate's state non-finite, so ramping values stay within the parameter's
// processing range, where every target lies.
float KeepWithinRamp(int index, float value) {
  const TParameterInfo& info = ParameterInfo[index];
  return std::clamp(value, std::min(info.DspMin, info.DspMax), std::max(info.DspMin, info.DspMax));
}

// A ramp's value Frames frames on from Current, with Countdown frames of it left: Frames steps
// further, or the target once the ramp ends.
float RampValueAfter(int Index, Int32 Countdown, double Current, double Step, float Target, Int32 Frames) {
  return Countdown - Frames > 1 ? KeepWithinRamp(Index, static_cast<float>(Current + Frames * Step)) : Target;
}

// RampValueAfter(..., 1) frame by frame for Frames frames (the value stays once the countdown
// is out), each frame's value into Values. The range limit seldom binds: the values are first
// computed without it, which keeps it out of the chain from one frame to the next, and again
// with it only where one of them left the range. The step is a float (it is stored as one), and
// a sum of two floats rounded to double and then to float is their float sum (double holds more
// than twice float's precision), so the first pass adds in float.
void RampStepValues(int Index, Int32 Countdown, float Current, float Step, float Target, Int32 Frames,
                    float* Values) {
  const TParameterInfo& info = ParameterInfo[Index];
  const float low = std::min(info.DspMin, info.DspMax);
  const float high = std::max(info.DspMin, info.DspMax);
  bool inRange = true;
  Int32 countdown = Countdown;
  float current = Current;
  for (Int32 i = 0; i < Frames; ++i) {
    if (countdown > 0) {
      if (countdown-- - 1 > 1) {
        current += Step;
        inRange = inRange && current >= low && current <= high;
      } else {
        current = Target;
      }
    }
    Values[i] = current;
  }
  if (inRange) return;
  countdown = Countdown;
  current = Current;
  for (Int32 i = 0; i < Frames; ++i) {
    if (countdown > 0) current = RampValueAfter(Index, countdown--, current, Step, Target, 1);
    Values[i] = current;
  }
}

// The countdown after Frames frames.
Int32 CountdownAfter(Int32 Countdown, Int32 Frames) {
  return Countdown > 0 ? std::max<Int32>(Countdown - Frames, 0) : Countdown;
}

// What Ardour and the hosts built on it answer for their vendor, whichever version.
constexpr std::string_view kArdourVendor = "Linux Audio Systems";

}  // namespace

std::string TVSTMidiPlugin::AskHostVendor() {
  // Room beyond the 64 characters a host may write, and a terminating zero in any case.
  char vendor[vst::kVstMaxVendorStrLen + 64] = {};
  CallHost(vst::audioMasterGetVendorString, 0, 0, vendor);
  vendor[sizeof vendor - 1] = '\0';
  return vendor;
}

TVSTMidiPlugin::TVSTMidiPlugin(vst::HostCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
  // Number texts use "." throughout (see FormatParameterDisplay); nothing to load here.
  FEditorObject = CreatePluginEditor(this, this);
  setEditor(FEditorObject.get());
  FMidiHandler = std::make_unique<TCustomMidiHandler>(this, std::make_unique<TMidiLearnFileManager>());
  FPresetFiles = std::make_unique<TPresetsFileManager>();
  FCurProgram.store(0, std::memory_order_relaxed);
  FProgramPending.store(true, std::memory_order_release);
  SetupIdentity();
  FHostNeedsTimeFirst = AskHostVendor() == kArdourVendor;
  // The processing relies on IEEE results, never on traps.
  fpu::MaskFloatingPointExceptions();
  for (int i = 0; i < kNumPrograms; ++i) InitProgram(FPrograms[i], i);
}

TVSTMidiPlugin::~TVSTMidiPlugin() {
  FPresetFiles.reset();
  FMidiHandler.reset();
  setEditor(nullptr);
  FEditorObject.reset();
}

void TVSTMidiPlugin::SetupIdentity() {
  hasVu(false);
  hasClip(false);
  canMono(true);
  setInitialDelay(0);
  isSynth(false);
  canProcessReplacing(true);
  programsAreChunks(true);
  SetFlag(vst::effFlagsHasEditor, true);
}

vst::IntPtr TVSTMidiPlugin::dispatcher(Int32 opcode, Int32 index, vst::IntPtr value, void* ptr, float opt) {
  // Our own offline host loads preset files through the same operations as the panel's Load
  // button: index kVendorLoadPresetFile, ptr the file name, ".qvp" or ".qvb".
  if (opcode == vst::effVendorSpecific && index == kVendorLoadPresetFile && ptr != nullptr) {
    const std::string fileName(static_cast<const char*>(ptr));
    const auto ends = [&](const char* ext) {
      return fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ext) == 0;
    };
    if (ends(".qvp")) return LoadProgramFile(fileName) ? 1 : 0;
    if (ends(".qvb")) return LoadBankFile(fileName) ? 1 : 0;
    return 0;
  }
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// ---------------------------------------------------------------------------------------------
// Sample rate, resume and the generic audio entries

void TVSTMidiPlugin::setSampleRate(float sampleRate) {
  // A rate the processing cannot work with is not taken over.
  if (!(sampleRate > 0.0f) || !std::isfinite(sampleRate)) return;
  AudioEffectX::setSampleRate(sampleRate);
  const double length = std::nearbyint(static_cast<double>(sampleRate) * 0.1);
  FRampLength.store(length < 1.0 ? 1 : static_cast<Int32>(length), std::memory_order_relaxed);
  ApplyAllNow();
}

void TVSTMidiPlugin::resume() { wantEvents(1); }

void TVSTMidiPlugin::process(float** inputs, float** outputs, Int32 sampleFrames) {
  if (inputs == nullptr || outputs == nullptr || sampleFrames <= 0) return;
  ProcessBlock(inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames, true);
}

void TVSTMidiPlugin::processReplacing(float** inputs, float** outputs, Int32 sampleFrames) {
  if (inputs == nullptr || outputs == nullptr || sampleFrames <= 0) return;
  ProcessBlock(inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames, false);
}

void TVSTMidiPlugin::ProcessBlock(float*, float*, float*, float*, Int32, bool) {}

void TVSTMidiPlugin::GetGainMeters(float& Left, float& Right) {
  Left = 0.0f;
  Right = 0.0f;
}

TMidiHandler* TVSTMidiPlugin::LearnHandler() { return FMidiHandler.get(); }

bool TVSTMidiPlugin::EditorOpen() const { return FEditorObject != nullptr && FEditorObject->isOpen(); }

void TVSTMidiPlugin::NotifyHost(THostNotice notice, Int32 index, float value) {
  switch (notice) {
    case THostNotice::Automate: CallHost(vst::audioMasterAutomate, index, 0, nullptr, value); break;
    case THostNotice::BeginEdit: CallHost(vst::audioMasterBeginEdit, index); break;
    case THostNotice::EndEdit: CallHost(vst::audioMasterEndEdit, index); break;
    case THostNotice::UpdateDisplay: updateDisplay(); break;
  }
}

// Ardour hands the editor's calls from its own editor thread, which lacks the session's tempo
// map: recording them into an automation list kept in beat time (plug-ins on MIDI tracks and
// busses, or added by scripts) would reach a null map. Asking for the time first makes Ardour
// fetch its map for the asking thread. Only the pointer's side effect matters here.
void TVSTMidiPlugin::BeginHostCallBatch() {
  if (FHostNeedsTimeFirst) CallHost(vst::audioMasterGetTime, 0, vst::kVstTempoValid);
}

void TVSTMidiPlugin::RequestRefresh(int Level) {
  if (FEditorObject) FEditorObject->RequestRefresh(Level);
}

// ---------------------------------------------------------------------------------------------
// Parameters and ramps

void TVSTMidiPlugin::setParameter(Int32 index, float value) {
  if (!ValidIndex(index, kNumParams)) return;
  if (value > 1.0f) value = 1.0f;
  if (!(value >= 0.0f)) value = 0.0f;  // negative values and NaN
  StoreValue(CurrentRecord(), index, value);
  ComputeTarget(index);
  RequestRefresh(1);
}

float TVSTMidiPlugin::getParameter(Int32 index) {
  if (!ValidIndex(index, kNumParams)) return 0.0f;
  return LoadValue(CurrentRecord(), index);
}

void TVSTMidiPlugin::setParameterAutomated(Int32 index, float value) {
  AudioEffectX::setParameterAutomated(index, value);
}

void TVSTMidiPlugin::getParameterLabel(Int32 index, char* label) {
  if (ValidIndex(index, kNumParams)) vst::CopyHostText(label, ParameterLabels[index], vst::kVstMaxParamStrLen);
}

void TVSTMidiPlugin::getParameterName(Int32 index, char* text) {
  if (ValidIndex(index, kNumParams)) vst::CopyHostText(text, ParameterNames[index], vst::kVstMaxParamStrLen);
}

void TVSTMidiPlugin::ComputeTarget(int Index) {
  const TParameterInfo& info = ParameterInfo[Index];
  // Every stored value reaches the processing through here, and only as a usable one.
  const float usable = UsableValue(Index, LoadValue(CurrentRecord(), Index));
  const float target = MapValue(info.DspCurve, info.DspMin, info.DspMax, usable);
  const Int32 length = FRampLength.load(std::memory_order_relaxed);
  FTarget[Index].store(target, std::memory_order_relaxed);
  FCountdown[Index].store(info.Ramped != 0.0f ? length : 1, std::memory_order_relaxed);
  FRampCountdown.store(length, std::memory_order_relaxed);
  const double current = FCurrent[Index].load(std::memory_order_relaxed);
  FStep[Index].store(static_cast<float>((static_cast<double>(target) - current) / length), std::memory_order_relaxed);
}

void TVSTMidiPlugin::AdvanceRamps(Int32 SampleFrames) { AdvanceRampsExcept(-1, SampleFrames); }

void TVSTMidiPlugin::AdvanceRampsExcept(int Except, Int32 SampleFrames) {
  if (FRampCountdown.load(std::memory_order_relaxed) <= 0) return;
  for (int i = 0; i < kNumParams; ++i) {
    if (i != Except) AdvanceRamp(i, SampleFrames);
  }
  FRampCountdown.fetch_sub(SampleFrames, std::memory_order_relaxed);
}

Int32 TVSTMidiPlugin::AdvanceRampFrames(int Index, Int32 Frames, float* Values) {
  if (Frames <= 0) return 0;
  const Int32 countdown = FCountdown[Index].load(std::memory_order_relaxed);
  RampStepValues(Index, countdown, FCurrent[Index].load(std::memory_order_relaxed),
                 FStep[Index].load(std::memory_order_relaxed), FTarget[Index].load(std::memory_order_relaxed), Frames,
                 Values);
  Int32 done = 0;
  while (done < Frames && Values[done] > 0.0f) ++done;
  if (done < Frames) ++done;  // the first value not above 0 ends the frames
  FCurrent[Index].store(Values[done - 1], std::memory_order_relaxed);
  FCountdown[Index].store(CountdownAfter(countdown, done), std::memory_order_relaxed);
  ApplyParameter(Index);
  return done;
}

void TVSTMidiPlugin::RampValues(int Index, Int32 Frames, float* Values) {
  if (Frames <= 0) return;
  const Int32 countdown = FCountdown[Index].load(std::memory_order_relaxed);
  RampStepValues(Index, countdown, FCurrent[Index].load(std::memory_order_relaxed),
                 FStep[Index].load(std::memory_order_relaxed), FTarget[Index].load(std::memory_order_relaxed), Frames,
                 Values);
  FCurrent[Index].store(Values[Frames - 1], std::memory_order_relaxed);
  FCountdown[Index].store(CountdownAfter(countdown, Frames), std::memory_order_relaxed);
}

void TVSTMidiPlugin::AdvanceRamp(int Index, Int32 SampleFrames) {
  const Int32 countdown = FCountdown[Index].load(std::memory_order_relaxed);
  if (countdown <= 0) return;
  FCurrent[Index].store(RampValueAfter(Index, countdown, FCurrent[Index].load(std::memory_order_relaxed),
                                       FStep[Index].load(std::memory_order_relaxed),
                                       FTarget[Index].load(std::memory_order_relaxed), SampleFrames),
                        std::memory_order_relaxed);
  FCountdown[Index].store(countdown - SampleFrames, std::memory_order_relaxed);
  ApplyParameter(Index);
}

std::uint32_t TVSTMidiPlugin::MovingParameters() const {
  static_assert(kNumParams <= 32, "one bit per parameter");
  std::uint32_t moving = 0;
  for (int i = 0; i < kNumParams; ++i) {
    if (FCountdown[i].load(std::memory_order_relaxed) <= 0) continue;
    // A ramp with a zero step that has reached its target re-applies one value, frame by frame.
    const bool still = FStep[i].load(std::memory_order_relaxed) == 0.0f &&
                       FCurrent[i].load(std::memory_order_relaxed) == FTarget[i].load(std::memory_order_relaxed);
    if (!(still && ReapplyChangesNothing(i))) moving |= ParameterBit(i);
  }
  return moving;
}

int TVSTMidiPlugin::ActiveRamps(int* Active) const {
  int count = 0;
  for (int i = 0; i < kNumParams; ++i) {
    if (FCountdown[i].load(std::memory_order_relaxed) > 0) Active[count++] = i;
  }
  return count;
}

void TVSTMidiPlugin::AdvanceActiveRamps(const int* Active, int Count) {
  for (int i = 0; i < Count; ++i) AdvanceRamp(Active[i], 1);
}

void TVSTMidiPlugin::ApplyAllNow() {
  for (int i = 0; i < kNumParams; ++i) {
    ComputeTarget(i);
    FCountdown[i].store(1, std::memory_order_relaxed);
  }
  FRampCountdown.store(1, std::memory_order_relaxed);
  AdvanceRamps(1);
}

void TVSTMidiPlugin::ApplyParameter(int) {}

// ---------------------------------------------------------------------------------------------
// Programs

int TVSTMidiPlugin::CurrentProgramIndex() const {
  const Int32 index = FCurProgram.load(std::memory_order_relaxed);
  return ValidIndex(index, kNumPrograms) ? index : 0;
}

void TVSTMidiPlugin::setProgram(Int32 program) {
  if (!ValidIndex(program, kNumPrograms) || program == CurrentProgramIndex()) return;
  FCurProgram.store(program, std::memory_order_relaxed);
  FProgramPending.store(true, std::memory_order_release);
  // The panel shows the new program at its next idle, also while no audio runs to apply it.
  RequestRefresh(2);
}

void TVSTMidiPlugin::setProgramName(const char* name) {
  vst::CopyHostText(CurrentRecord().Name, name, kProgramNameLength);
  RequestRefresh(3);
}

void TVSTMidiPlugin::getProgramName(char* name) {
  vst::CopyHostText(name, CurrentRecord().Name, kProgramNameLength);
}

bool TVSTMidiPlugin::getProgramNameIndexed(Int32, Int32 index, char* text) {
  if (!ValidIndex(index, kNumPrograms)) return false;
  vst::CopyHostText(text, FPrograms[index].Name, kProgramNameLength);
  return true;
}

void TVSTMidiPlugin::LoadProgram(int) {
  ApplyAllNow();
  suspend();
  RequestRefresh(2);
}

void TVSTMidiPlugin::ApplyPendingProgram() {
  if (FProgramPending.load(std::memory_order_relaxed) && FProgramPending.exchange(false, std::memory_order_acquire)) {
    LoadProgram(CurrentProgramIndex());
  }
}

void TVSTMidiPlugin::InitProgram(TProgramRecord& record, int i) { FillFactoryProgram(record, i); }

void TVSTMidiPlugin::ResetProgram() {
  ResetCurrentProgram();
  updateDisplay();
}

void TVSTMidiPlugin::ResetCurrentProgram() {
  const int current = CurrentProgramIndex();
  InitProgram(FPrograms[current], current);
  FProgramPending.store(true, std::memory_order_release);
  RequestRefresh(3);
}

void TVSTMidiPlugin::GetCurrentProgram(TProgramRecord& record) const { CopyRecord(record, CurrentRecord()); }

void TVSTMidiPlugin::StampProgram(int i) { FPrograms[i].Version = kProgramVersion; }

bool TVSTMidiPlugin::LoadProgramFile(const std::string& fileName) {
  std::uint8_t bytes[kProgramRecordSize];
  const bool loaded = FPresetFiles->ReadProgramFile(fileName, bytes);
  if (loaded) {
    RecordFromBytes(CurrentRecord(), bytes);
    FProgramPending.store(true, std::memory_order_release);
  }
  RequestRefresh(3);
  return loaded;
}

bool TVSTMidiPlugin::SaveProgramFile(const std::string& fileName) {
  const int current = CurrentProgramIndex();
  StampProgram(current);
  std::uint8_t bytes[kProgramRecordSize];
  RecordToBytes(FPrograms[current], bytes);
  return FPresetFiles->WriteProgramFile(fileName, bytes);
}

bool TVSTMidiPlugin::LoadBankFile(const std::string& fileName) {
  const bool loaded = ReadBankFile(fileName);
  if (loaded) updateDisplay();
  return loaded;
}

bool TVSTMidiPlugin::ReadBankFile(const std::string& fileName) {
  std::uint8_t bytes[kBankRecordsSize];
  const bool loaded = FPresetFiles->ReadBankFile(fileName, bytes);
  if (loaded) {
    FCurProgram.store(0, std::memory_order_relaxed);
    for (int i = 0; i < kNumPrograms; ++i) RecordFromBytes(FPrograms[i], bytes + i * kProgramRecordSize);
    FProgramPending.store(true, std::memory_order_release);
  }
  RequestRefresh(3);
  return loaded;
}

bool TVSTMidiPlugin::SaveBankFile(const std::string& fileName) {
  std::uint8_t bytes[kBankRecordsSize];
  for (int i = 0; i < kNumPrograms; ++i) {
    StampProgram(i);
    RecordToBytes(FPrograms[i], bytes + i * kProgramRecordSize);
  }
  return FPresetFiles->WriteBankFile(fileName, bytes);
}

// ---------------------------------------------------------------------------------------------
// State chunks

Int32 TVSTMidiPlugin::getChunk(void** data, bool isPreset) {
  std::vector<std::uint8_t> plain;
  if (isPreset) {
    const int current = CurrentProgramIndex();
    StampProgram(current);
    plain.resize(kProgramRecordSize);
    RecordToBytes(FPrograms[current], plain.data());
  } else {
    for (int i = 0; i < kNumPrograms; ++i) StampProgram(i);
    FBankCurrent = CurrentProgramIndex();
    FBankVersion = kProgramVersion;
    plain.resize(kBankChunkSize);
    EncodeBankChunk(FPrograms, FBankVersion, FBankCurrent, plain.data());
  }
  if (!CompressBuffer(plain, FChunk)) {
    FChunk.clear();
    *data = nullptr;
    return 0;
  }
  *data = FChunk.data();
  return static_cast<Int32>(FChunk.size());
}

Int32 TVSTMidiPlugin::setChunk(void* data, Int32 byteSize, bool isPreset) {
  const std::size_t expected = isPreset ? kProgramRecordSize : kBankChunkSize;
  std::vector<std::uint8_t> plain;
  if (!DecompressExactly(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(byteSize), expected,
                         plain)) {
    return 0;
  }
  if (isPreset) {
    RecordFromBytes(CurrentRecord(), plain.data());
  } else {
    Int32 current = 0;
    DecodeBankChunk(plain.data(), FPrograms, FBankVersion, FBankCurrent);
    current = ValidIndex(FBankCurrent, kNumPrograms) ? FBankCurrent : 0;
    FCurProgram.store(current, std::memory_order_relaxed);
  }
  // The loaded program reaches the gate and filters at the start of the next audio block, on
  // the audio thread, so a chunk arriving while audio runs never races the processing.
  FProgramPending.store(true, std::memory_order_release);
  RequestRefresh(3);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// MIDI intake and identity

Int32 TVSTMidiPlugin::processEvents(vst::VstEvents* events) {
  if (events == nullptr || events->numEvents <= 0) return 1;
  // The host's list runs on past the two entries the record declares.
  vst::VstEvent* const* list = &events->events[0];
  FMidiHandler->BeginDelivery();
  for (Int32 i = events->numEvents - 1; i >= 0; --i) {
    const vst::VstEvent* event = list[i];
    if (event == nullptr || event->type != vst::kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const vst::VstMidiEvent*>(event);
    FMidiHandler->QueueEvent(midi->deltaFrames, static_cast<std::uint8_t>(midi->midiData[0]),
                             static_cast<std::uint8_t>(midi->midiData[1]), static_cast<std::uint8_t>(midi->midiData[2]),
                             static_cast<std::uint8_t>(midi->midiData[3]), static_cast<std::uint8_t>(midi->detune));
  }
  return 1;
}

bool TVSTMidiPlugin::canParameterBeAutomated(Int32 index) {
  return ValidIndex(index, kNumParams) && index != kParamReserved1 && index != kParamReserved2;
}

bool TVSTMidiPlugin::getEffectName(char* name) {
  vst::CopyHostText(name, "ZUL-5", vst::kVstMaxEffectNameLen);
  return true;
}

bool TVSTMidiPlugin::getVendorString(char* text) {
  vst::CopyHostText(text, "Quelvorn Audio", vst::kVstMaxVendorStrLen);
  return true;
}

bool TVSTMidiPlugin::getProductString(char* text) {
  char product[vst::kVstMaxProductStrLen + 1];
  std::snprintf(product, sizeof product, "ZUL-5 Version: 1%c02", locale_settings::UserDecimalSeparator());
  vst::CopyHostText(text, product, vst::kVstMaxProductStrLen);
  return true;
}

Int32 TVSTMidiPlugin::canDo(const char* text) {
  if (std::strcmp(text, "receiveVstEvents") == 0 || std::strcmp(text, "receiveVstMidiEvent") == 0) return 1;
  return -1;
}
