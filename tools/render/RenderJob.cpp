/*
 * Renders one audio file through an effect library, or times the effect on it. RenderFile opens
 * the input, the optional side-chain and the MIDI file, and checks the preset. It then loads the
 * plug-in, matches its pins to the channels, configures it and sizes the chunk buffers. Between
 * Resume and Suspend it runs either RenderStream, which writes the output, meters the levels and
 * may draw a plot, or RenderBench, which replays the input from memory. ListPlugin loads and
 * configures the plug-in the same way for a listing. FormatSummary turns the TRenderSummary into
 * the printed report.
 */
#include "tools/render/RenderJob.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "tools/render/AudioFile.h"
#include "tools/render/LevelMeter.h"
#include "tools/render/LevelPlot.h"
#include "tools/render/MidiFile.h"
#include "tools/render/ParameterValue.h"
#include "tools/render/PluginLocator.h"
#include "tools/render/RenderError.h"
#include "tools/render/VstHost.h"
#include "tools/render/Zul5Plugin.h"

namespace zul5::render {

namespace {

using TClock = std::chrono::steady_clock;

// Level-meter window length; at 48000 Hz, lround(480.0) gives 480 frames per window in
// RenderStream.
constexpr double kWindowSeconds = 0.010;
// Passed to AttenuatedShare; FormatSummary's text states 6 dB and 10 ms itself, so changing either
// constant also means changing that text.
constexpr double kAttenuationDb = 6.0;
// A --bench run stops after this much plug-in time, or after kBenchMaximumPasses passes, whichever
// comes first.
constexpr double kBenchMinimumSeconds = 0.5;  // plug-in time a --bench run gathers at least
constexpr int kBenchMaximumPasses = 1000;
// RenderFile rounds this down to whole blocks: block 512 gives 16 blocks of 8192 frames, block
// 1000 gives 8000, and a block larger than 8192 gives one block per chunk.
constexpr int kChunkFrames = 8192;  // frames read and written at once, rounded to whole blocks

double Seconds(TClock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::string FileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// How a plug-in's pins split into main and side-chain inputs: the main inputs are as many as
// the outputs (a 1-in/2-out effect has one), the rest take the side-chain.
struct TChannelLayout {
  int Main = 0;
  int SideChain = 0;
  int Outputs = 0;
};

// Example: 2 inputs and 2 outputs give Main 2 and SideChain 0; 4 inputs and 2 outputs give Main 2
// and SideChain 2; 1 input and 2 outputs give Main 1. The input file must have exactly Main
// channels, and a side-chain file needs at least one side-chain pin.
TChannelLayout MatchChannels(TPluginInstance& plugin, const std::string& pluginPath, int inputChannels, int sideChainChannels) {
  TChannelLayout layout;
  layout.Outputs = plugin.NumOutputs();
  layout.Main = std::min(plugin.NumInputs(), plugin.NumOutputs());
  layout.SideChain = plugin.NumInputs() - layout.Main;
  const std::string name = FileName(pluginPath);
  if (layout.Main <= 0 || layout.Outputs <= 0) {
    throw TRenderError("plug-in " + name + " has " + std::to_string(plugin.NumInputs()) + " inputs and " +
                       std::to_string(plugin.NumOutputs()) + " outputs; it cannot process a file");
  }
  if (inputChannels != layout.Main) {
    throw TRenderError("the input has " + std::to_string(inputChannels) + " channel" + (inputChannels == 1 ? "" : "s") + " but " +
                       name + " takes " + std::to_string(layout.Main) + " (it has " + std::to_string(plugin.NumInputs()) +
                       " inputs, " + std::to_string(plugin.NumOutputs()) + " outputs)");
  }
  if (sideChainChannels > 0) {
    if (layout.SideChain == 0) throw TRenderError("plug-in " + name + " has no side-chain inputs for --sidechain");
    // A one-channel file is accepted for any number of side-chain pins, because TBlockBuffers
    // wires it to all of them; any other count must equal the pins.
    if (sideChainChannels != 1 && sideChainChannels != layout.SideChain) {
      throw TRenderError("the side-chain file has " + std::to_string(sideChainChannels) + " channels but " + name + " takes " +
                         std::to_string(layout.SideChain) + " side-chain channel" + (layout.SideChain == 1 ? "" : "s") +
                         " (a mono side-chain file feeds them all)");
    }
  }
  return layout;
}

// Gives "3 \"Name\"", or just "3" when the plug-in reports an empty name.
std::string DescribeProgram(TPluginInstance& plugin, int index) {
  const std::string name = plugin.ProgramName(index);
  return std::to_string(index) + (name.empty() ? "" : " \"" + name + "\"");
}

// An empty request leaves the current program untouched, without calling SetProgram. Otherwise the
// request is read as an index if it is wholly a number, and as a name if it is not.
std::string SelectProgram(TPluginInstance& plugin, const std::string& request) {
  if (request.empty()) return DescribeProgram(plugin, plugin.CurrentProgram());
  int chosen = -1;
  char* end = nullptr;
  const long number = std::strtol(request.c_str(), &end, 10);
  // The whole text must be consumed and must not be empty, so "2x" is treated as a name; strtol
  // still accepts a leading sign or spaces, so "-1" reaches the range check.
  if (*end == '\0' && end != request.c_str()) {
    if (number < 0 || number >= plugin.NumPrograms()) {
      throw TRenderError("--program " + request + ": the plug-in has programs 0 to " + std::to_string(plugin.NumPrograms() - 1));
    }
    chosen = static_cast<int>(number);
  } else {
    std::string names;
    // The loop stops at the first name that matches without regard to case, so with duplicate
    // names the lowest index wins. The names list is complete only when nothing matched, which is
    // the only case in which it is used.
    for (int index = 0; index < plugin.NumPrograms() && chosen < 0; ++index) {
      const std::string name = plugin.ProgramName(index);
      const bool same = name.size() == request.size() && std::equal(name.begin(), name.end(), request.begin(), [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                        });
      if (same) chosen = index;
      names += (names.empty() ? "\"" : ", \"") + name + "\"";
    }
    if (chosen < 0) throw TRenderError("--program: the plug-in has no program named \"" + request + "\"; its programs are " + names);
  }
  plugin.SetProgram(chosen);
  return DescribeProgram(plugin, chosen);
}

enum class TPresetKind { None, Program, Bank };

// The plug-in reports a file it cannot read in a message of its own; a file that is plainly not
// a ZUL-5 preset is refused here first, with the renderer's one-line error. Program files start
// with "Quelvorn Patch File", banks with "Quelvorn Patch Bank File"; then "ZUL-5" and the length
// of the compressed body, which ends the file.
void CheckPresetHeader(const std::string& preset, TPresetKind kind) {
  // The fixed layout: a signature ending in a zero byte at offset 0, a product name starting one
  // byte after the signature, and a four-byte body length at lengthAt. The header read covers
  // everything up to and including that length.
  const bool bank = kind == TPresetKind::Bank;
  const std::string signature = bank ? "Quelvorn Patch Bank File" : "Quelvorn Patch File";
  const std::size_t productAt = signature.size() + 1;
  const std::size_t lengthAt = bank ? 76 : 72;
  std::ifstream file(preset, std::ios::binary);
  std::vector<char> header(lengthAt + 4);
  // A file shorter than the header leaves complete false, so bodyLength stays 0 and the check
  // below throws.
  const bool complete = static_cast<bool>(file.read(header.data(), static_cast<std::streamsize>(header.size())));
  std::uint32_t bodyLength = 0;
  // Least significant byte first: the bytes 10 00 00 00 give 16.
  for (int i = 3; complete && i >= 0; --i) bodyLength = (bodyLength << 8) | static_cast<unsigned char>(header[lengthAt + i]);
  std::error_code error;
  const auto size = std::filesystem::file_size(preset, error);
  // Reads a field up to its first zero byte within the given length, so the signature must be
  // followed by a zero and the product field must hold exactly "ZUL-5" before its padding.
  const auto text = [&header](std::size_t at, std::size_t length) { return std::string(header.data() + at, strnlen(header.data() + at, length)); };
  if (!complete || text(0, productAt) != signature || text(productAt, lengthAt - productAt) != "ZUL-5" ||
      size != header.size() + bodyLength) {
    throw TRenderError("--preset " + preset + ": not a ZUL-5 " + (bank ? "bank" : "program") + " file, or a damaged one");
  }
}

// Checks the --preset file before any plug-in is loaded.
TPresetKind CheckPresetFile(const std::string& preset) {
  // No --preset gives None, and nothing is read.
  if (preset.empty()) return TPresetKind::None;
  std::string extension = std::filesystem::path(preset).extension().string();
  // The extension is lower-cased first, so ".QVB" is accepted too.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".qvp" && extension != ".qvb") {
    throw TRenderError("--preset " + preset + ": give a program file (.qvp) or a bank file (.qvb)");
  }
  std::error_code error;
  // The error_code form keeps a filesystem failure from throwing; such a failure is reported as a
  // missing file.
  if (!std::filesystem::is_regular_file(preset, error)) throw TRenderError("--preset " + preset + ": the file does not exist");
  const TPresetKind kind = extension == ".qvb" ? TPresetKind::Bank : TPresetKind::Program;
  CheckPresetHeader(preset, kind);
  return kind;
}

// What ConfigurePlugin set up: the program, the settings as displayed (each parameter once,
// with its last value) and, for ZUL-5, what keys the gate.
struct TConfiguration {
  std::string Program;
  // The last value given for each parameter, in the order the parameters were first set.
  std::vector<std::string> Settings;  // "Thrshold -30.0 dB"
  bool Zul5 = false;
  // Filled only when Zul5 is set; otherwise it stays Internal.
  TKeySource KeySource = TKeySource::Internal;
};

// ZUL-5 with a side-chain file: the file keys the gate only with the external key source. With
// the default plug-in and no SideChn setting the renderer selects it; otherwise it warns.
void MatchKeySourceToSideChain(TPluginInstance& plugin, const TRenderOptions& options, bool sideChainSet,
                               TConfiguration& configuration, std::vector<std::string>& warnings, std::vector<std::string>& notes) {
  // Nothing to do without a side-chain file, or when the external key is already in use.
  if (options.SideChainPath.empty() || configuration.KeySource == TKeySource::External) return;
  // Captured before any change, so the note can name the previous source.
  const char* current = KeySourceName(configuration.KeySource);
  // The setting is changed only when both the plug-in and the SideChn value were left to the
  // defaults; an explicit choice is never overridden, and only a warning follows.
  if (!sideChainSet && options.PluginPath.empty()) {
    plugin.SetParameter(FindParameter(plugin, "SideChn"), KeySourceValue(TKeySource::External));
    configuration.KeySource = TKeySource::External;
    notes.push_back(std::string("SideChn set to Ext (was ") + current + ") so that the --sidechain file keys the gate");
    configuration.Settings.push_back("SideChn Ext");
    return;
  }
  warnings.push_back(std::string("SideChn is ") + current + ", so the --sidechain file does not key the gate (--set SideChn=Ext uses it)");
}

// ApplyParameterSetting, with the names the manual gives to the ZUL-5 stepped values in its
// error text.
TAppliedParameter ApplyZul5Aware(TPluginInstance& plugin, const TParameterSetting& setting, bool zul5) {
  // On failure for a Zul5 plug-in, a non-normalised setting is reported with the value names that
  // Zul5ValueNames gives. When there are no names, the original error is rethrown unchanged.
  try {
    return ApplyParameterSetting(plugin, setting);
  } catch (const TRenderError&) {
    const std::string names = zul5 && !setting.Normalised ? Zul5ValueNames(setting.Name) : "";
    if (names.empty()) throw;
    throw TRenderError("--set " + setting.Name + "=" + setting.Value + ": " + setting.Name + " takes " + names);
  }
}

// Sets preset, program and parameters. A bank replaces all programs and selects program 0, so
// --program picks among them afterwards; a program file goes into the program --program selected.
TConfiguration ConfigurePlugin(TPluginInstance& plugin, const TRenderOptions& options, std::vector<std::string>& warnings,
                               std::vector<std::string>& notes) {
  // The order matters. A bank loads before SelectProgram, so --program chooses among the bank's
  // programs. A program file loads after it, into the program just chosen, and its description
  // replaces the one SelectProgram returned.
  TConfiguration configuration;
  configuration.Zul5 = IsZul5(plugin);
  const TPresetKind preset = CheckPresetFile(options.Preset);
  if (preset == TPresetKind::Bank) LoadZul5Preset(plugin, options.Preset);
  configuration.Program = SelectProgram(plugin, options.Program);
  if (preset == TPresetKind::Program) {
    LoadZul5Preset(plugin, options.Preset);
    configuration.Program = DescribeProgram(plugin, plugin.CurrentProgram()) + " from " + std::filesystem::path(options.Preset).filename().string();
  }
  std::vector<int> order;  // parameters in the order first set; the last value counts
  std::vector<std::string> shown(static_cast<std::size_t>(std::max(plugin.NumParams(), 0)));
  // The loop variable is a copy, so TranslateZul5Value rewrites only this copy and never
  // options.Settings.
  for (TParameterSetting setting : options.Settings) {
    if (configuration.Zul5 && !setting.Normalised) setting.Value = TranslateZul5Value(setting.Name, setting.Value);
    const TAppliedParameter applied = ApplyZul5Aware(plugin, setting, configuration.Zul5);
    // shown is indexed by applied.Index, which must lie in [0, NumParams). Setting Thrshold, then
    // Range, then Thrshold again gives the order [Thrshold, Range] with Thrshold's second value
    // displayed.
    if (shown[applied.Index].empty()) order.push_back(applied.Index);
    shown[applied.Index] = plugin.ParamName(applied.Index) + " " + applied.Display;
  }
  for (const int index : order) configuration.Settings.push_back(shown[index]);
  if (configuration.Zul5) {
    const int sideChannel = FindParameter(plugin, "SideChn");
    configuration.KeySource = Zul5KeySource(plugin);
    // Whether SideChn was set explicitly by --set decides whether MatchKeySourceToSideChain may
    // change it.
    const bool sideChainSet = std::find(order.begin(), order.end(), sideChannel) != order.end();
    MatchKeySourceToSideChain(plugin, options, sideChainSet, configuration, warnings, notes);
    // MIDI still reaches the plug-in with any key source; only the gate's keying depends on the
    // source being Midi.
    if (!options.MidiPath.empty() && configuration.KeySource != TKeySource::Midi) {
      notes.push_back(std::string("SideChn is ") + KeySourceName(configuration.KeySource) +
                      ": the --midi notes do not key the gate (controllers still apply; --set SideChn=MIDI keys by notes)");
    }
  }
  return configuration;
}

// MIDI messages cut into per-block VstEvents deliveries, in file order within a block.
class TMidiDelivery {
 public:
  // Holds one VstMidiEvent per message and a header with room for one pointer per message, so even
  // a block that holds every message fits. FMessages is a reference, so the message vector must
  // outlive this object; in RenderFile it does.
  explicit TMidiDelivery(const std::vector<TTimedMidiMessage>& messages)
      : FMessages(messages),
        FEvents(messages.size(), vst::VstMidiEvent{}),
        FHeader(sizeof(vst::VstEvents) + messages.size() * sizeof(vst::VstEvent*)) {}

  // Called by RenderBench before each pass, because Block only moves forward.
  void Restart() { FNext = 0; }

  // The events of frames [start, start + frames), or null when there are none.
  vst::VstEvents* Block(std::int64_t start, int frames) {
    // Block assumes messages sorted by Frame: the scan stops at the first message at or beyond the
    // block's end. A message before start is consumed without being sent.
    auto* header = reinterpret_cast<vst::VstEvents*>(FHeader.data());
    int count = 0;
    while (FNext < FMessages.size() && FMessages[FNext].Frame < start + frames) {
      const TTimedMidiMessage& message = FMessages[FNext];
      if (message.Frame >= start) {
        vst::VstMidiEvent& event = FEvents[FNext];
        event = vst::VstMidiEvent{};
        event.type = vst::kVstMidiType;
        event.byteSize = sizeof(vst::VstMidiEvent);
        // The offset within the block: a message at frame 1000, in a block starting at 512, gets
        // deltaFrames 488.
        event.deltaFrames = static_cast<vst::Int32>(message.Frame - start);
        for (int i = 0; i < 3; ++i) event.midiData[i] = static_cast<char>(message.Bytes[i]);
        // The pointers refer to FEvents, which lives as long as this object, so the header stays
        // valid until the next call to Block.
        header->events[count++] = reinterpret_cast<vst::VstEvent*>(&event);
      }
      ++FNext;
    }
    // A null result tells the caller to skip ProcessEvents for this block.
    if (count == 0) return nullptr;
    header->numEvents = count;
    header->reserved = 0;
    return header;
  }

 private:
  const std::vector<TTimedMidiMessage>& FMessages;
  std::vector<vst::VstMidiEvent> FEvents;
  std::vector<std::byte> FHeader;  // VstEvents with room for every pointer
  std::size_t FNext = 0;
};

// Channel buffers of one chunk (whole blocks) and the pointer arrays the plug-in is handed.
struct TBlockBuffers {
  std::vector<std::vector<float>> Main, SideChain, Outputs;
  std::vector<float> Silence;
  std::vector<float*> MainPointers, SideChainPointers, InputPointers, OutputPointers;

  // Every buffer holds chunkFrames samples. InputPointers lists the main pins first, then one
  // entry for each side-chain pin. The side-chain buffers follow the file's channel count, not the
  // pin count. The outer vectors are filled before any data pointer is taken, and they are not
  // resized afterwards, so the stored pointers stay valid.
  TBlockBuffers(const TChannelLayout& layout, int sideChainFileChannels, int chunkFrames) {
    const auto size = static_cast<std::size_t>(chunkFrames);
    Main.assign(layout.Main, std::vector<float>(size));
    SideChain.assign(std::max(sideChainFileChannels, 0), std::vector<float>(size));
    Outputs.assign(layout.Outputs, std::vector<float>(size));
    Silence.assign(size, 0.0f);
    for (auto& channel : Main) MainPointers.push_back(channel.data());
    for (auto& channel : SideChain) SideChainPointers.push_back(channel.data());
    for (auto& channel : Outputs) OutputPointers.push_back(channel.data());
    InputPointers = MainPointers;
    for (int i = 0; i < layout.SideChain; ++i) {
      // A mono side-chain file feeds every side-chain pin; without one they hear silence.
      if (SideChain.empty()) {
        InputPointers.push_back(Silence.data());
      } else {
        // With two pins and a one-channel file, both pins get channel 0; with matching counts, pin
        // i gets channel i.
        InputPointers.push_back(SideChainPointers[std::min<std::size_t>(i, SideChain.size() - 1)]);
      }
    }
  }
};

struct TOpenedSideChain {
  std::unique_ptr<TAudioReader> Reader;
  int Channels = 0;
};

// Gives Channels 0 and a null Reader when there is no --sidechain; TBlockBuffers then feeds the
// side-chain pins with silence. Differing sample rates are an error, differing lengths only a
// warning.
TOpenedSideChain OpenSideChain(const TRenderOptions& options, const TAudioFormat& input, std::vector<std::string>& warnings) {
  TOpenedSideChain opened;
  if (options.SideChainPath.empty()) return opened;
  opened.Reader = std::make_unique<TAudioReader>(options.SideChainPath, "side-chain");
  const TAudioFormat& format = opened.Reader->Format();
  opened.Channels = format.Channels;
  if (format.SampleRate != input.SampleRate) {
    throw TRenderError("side-chain file " + options.SideChainPath + " runs at " + std::to_string(format.SampleRate) +
                       " Hz but the input at " + std::to_string(input.SampleRate) + " Hz; resample one of them");
  }
  char text[160];
  // 24000 side-chain frames against 48000 input frames at 48000 Hz give 0.500 s.
  const double difference = std::fabs(static_cast<double>(format.Frames - input.Frames)) / input.SampleRate;
  if (format.Frames < input.Frames) {
    std::snprintf(text, sizeof text, "side-chain file is %.3f s shorter than the input; its end is padded with silence", difference);
    warnings.emplace_back(text);
  } else if (format.Frames > input.Frames) {
    std::snprintf(text, sizeof text, "side-chain file is %.3f s longer than the input; its last %.3f s are not used", difference, difference);
    warnings.emplace_back(text);
  }
  return opened;
}

struct TRenderContext {
  TPluginInstance& Plugin;
  TAudioReader& Input;
  // Null without a side-chain file; Midi is null without MIDI messages.
  TAudioReader* SideChain;
  TMidiDelivery* Midi;
  TBlockBuffers& Buffers;
  const TConfiguration& Configuration;
};

// Samples a plug-in answered that are not numbers or not finite: how many, and where first.
struct TNonFiniteCount {
  std::int64_t Count = 0;
  std::int64_t FirstFrame = -1;
  int FirstChannel = 0;

  // Every non-finite sample is counted. The first keeps the lowest frame, and on a tie the lower
  // channel, because the comparison is strict. In one scan, channel 0 bad at frame 20 and channel
  // 1 bad at frame 10 leave FirstFrame 10 and FirstChannel 1.
  void Scan(float* const* outputs, std::size_t channels, int frames, std::int64_t position) {
    for (std::size_t c = 0; c < channels; ++c) {
      for (int i = 0; i < frames; ++i) {
        if (std::isfinite(outputs[c][i])) continue;
        if (Count++ == 0 || position + i < FirstFrame) {
          FirstFrame = position + i;
          FirstChannel = static_cast<int>(c);
        }
      }
    }
  }
};

void ThrowNonFinite(const TNonFiniteCount& bad, int sampleRate) {
  char text[256];
  // The channel is shown counted from 1, and the time is frame / rate: frame 96000 at 48000 Hz
  // prints 2.000 s.
  std::snprintf(text, sizeof text,
                "the plug-in returned %lld samples that are not finite numbers (NaN or infinity), the first at frame %lld "
                "(%.3f s) in channel %d; no output was written",
                static_cast<long long>(bad.Count), static_cast<long long>(bad.FirstFrame),
                static_cast<double>(bad.FirstFrame) / sampleRate, bad.FirstChannel + 1);
  throw TRenderError(text);
}

// Warnings about the input itself: samples that are not numbers, and a file that holds fewer
// frames than its header promises (which makes the run fail unless allowed).
void ReportInputDamage(const TAudioFormat& format, std::int64_t framesRead, const TNonFiniteCount& nonFinite, bool allowTruncated,
                       TRenderSummary& summary) {
  if (nonFinite.Count > 0) {
    summary.Warnings.push_back("the input holds " + std::to_string(nonFinite.Count) +
                               " samples that are not finite numbers (NaN or infinity), the first at frame " +
                               std::to_string(nonFinite.FirstFrame) + "; the input's level figures are not meaningful");
  }
  // The larger of the two header figures counts, so a file is truncated when fewer frames were
  // read than either figure promises.
  const std::int64_t promised = std::max(format.PromisedFrames, format.Frames);
  if (framesRead < promised) {
    // Only the flag and the warning are set here; this function does not decide the exit status.
    summary.Truncated = true;
    summary.Warnings.push_back("the input is truncated: its header promises " + std::to_string(promised) + " frames but it holds " +
                               std::to_string(framesRead) + "; rendered those" +
                               (allowTruncated ? "" : ", exit status 1 (--allow-truncated accepts such a file)"));
  }
}

// The curves the plot draws: the side-chain and the MIDI notes only when they key the gate
// (any plug-in but ZUL-5 is assumed to use what it is given).
void DrawPlot(const TRenderContext& context, const TRenderJob& job, const TRenderSummary& summary, const TLevelMeter& input,
              const TLevelMeter& output, const TLevelMeter* sideChain, const std::vector<TTimedMidiMessage>& midi) {
  const TConfiguration& configuration = context.Configuration;
  TPlotContent plot;
  plot.Title = FileName(job.Input) + "  \u2192  " + FileName(job.Output) + "     " + FileName(summary.Plugin);
  plot.Settings = "program " + summary.Program;
  for (const auto& setting : summary.Settings) plot.Settings += ",  " + setting;
  plot.SampleRate = context.Input.Format().SampleRate;
  plot.Input = &input;
  plot.Output = &output;
  const bool zul5 = configuration.Zul5;
  // A side-chain curve is drawn for other plug-ins whenever a side-chain file is metered; for Zul5
  // it is drawn only with the External source. The MIDI curve follows the same rule with the Midi
  // source.
  plot.SideChain = !zul5 || configuration.KeySource == TKeySource::External ? sideChain : nullptr;
  plot.Midi = !midi.empty() && (!zul5 || configuration.KeySource == TKeySource::Midi) ? &midi : nullptr;
  if (zul5) {
    // The threshold is drawn against audio levels only; a MIDI key is a note's velocity.
    if (configuration.KeySource != TKeySource::Midi) plot.ThresholdDb = Zul5ThresholdDb(context.Plugin);
    // The range is drawn for every Zul5 key source.
    plot.RangeDb = Zul5RangeDb(context.Plugin);
  }
  WriteLevelPlot(plot, job.PlotPath);
}

// The normal render: file to file, block by block, with the level meters.
void RenderStream(TRenderContext& context, const TRenderJob& job, TRenderSummary& summary, const TProgressFn& progress,
                  const std::vector<TTimedMidiMessage>& midi) {
  const TAudioFormat& format = context.Input.Format();
  // Each chunk is cut into blocks of this size, and the last block may be shorter: 8000 frames in
  // blocks of 512 give 15 full blocks and one of 320.
  const int block = context.Plugin.BlockSize();
  const int window = std::max(1, static_cast<int>(std::lround(format.SampleRate * kWindowSeconds)));
  TLevelMeter inputMeter(format.Channels, window);
  TLevelMeter outputMeter(static_cast<int>(context.Buffers.Outputs.size()), window);
  std::unique_ptr<TLevelMeter> sideChainMeter;
  // A side-chain meter exists only with a side-chain file, and its channels follow the file, not
  // the plug-in's pins.
  if (context.SideChain) sideChainMeter = std::make_unique<TLevelMeter>(static_cast<int>(context.Buffers.SideChain.size()), window);

  TAudioFormat outputFormat = format;
  // The output has as many channels as the plug-in has outputs, which may differ from the input's
  // count.
  outputFormat.Channels = static_cast<int>(context.Buffers.Outputs.size());
  outputFormat.Format = ChooseOutputFormat(job.Output, outputFormat, job.Options->SampleFormat);
  TAudioWriter writer(job.Output, outputFormat);
  summary.Format = DescribeFormat(outputFormat.Format);

  // Files are read and written a chunk of whole blocks at a time; the plug-in still sees blocks
  // of the chosen size, so small blocks do not multiply the file calls.
  const int chunk = static_cast<int>(context.Buffers.Outputs.front().size());
  std::vector<float*> inputs(context.Buffers.InputPointers.size());
  std::vector<float*> outputs(context.Buffers.OutputPointers.size());
  TNonFiniteCount nonFinite, nonFiniteInput;
  std::int64_t position = 0;
  std::int64_t sinceReport = 0;
  while (position < format.Frames) {
    const int wanted = static_cast<int>(std::min<std::int64_t>(chunk, format.Frames - position));
    const int frames = context.Input.Read(context.Buffers.MainPointers.data(), wanted);
    if (frames == 0) break;  // the file ended before the frames its header gave
    // The side-chain is read in step with the main input, the same number of frames per chunk.
    if (context.SideChain) context.SideChain->Read(context.Buffers.SideChainPointers.data(), frames);
    nonFiniteInput.Scan(context.Buffers.MainPointers.data(), context.Buffers.MainPointers.size(), frames, position);
    for (int offset = 0; offset < frames; offset += block) {
      const int length = std::min(block, frames - offset);
      // The pointers are moved to this block's offset in every pin's buffer; pins fed silence
      // point into Silence, which is as long as a chunk.
      for (std::size_t pin = 0; pin < inputs.size(); ++pin) inputs[pin] = context.Buffers.InputPointers[pin] + offset;
      for (std::size_t pin = 0; pin < outputs.size(); ++pin) outputs[pin] = context.Buffers.OutputPointers[pin] + offset;
      if (context.Midi) {
        // Messages are placed by absolute frame, position + offset, so they stay at their file
        // time whatever the chunk and block sizes.
        if (vst::VstEvents* events = context.Midi->Block(position + offset, length)) context.Plugin.ProcessEvents(events);
      }
      // Only Process is timed; reading, metering and writing are left out of PluginSeconds.
      const auto start = TClock::now();
      context.Plugin.Process(inputs.data(), outputs.data(), length);
      summary.PluginSeconds += Seconds(TClock::now() - start);
      nonFinite.Scan(outputs.data(), outputs.size(), length, position + offset);
    }
    inputMeter.Add(context.Buffers.MainPointers.data(), frames);
    outputMeter.Add(context.Buffers.OutputPointers.data(), frames);
    if (sideChainMeter) sideChainMeter->Add(context.Buffers.SideChainPointers.data(), frames);
    // Once a non-finite output sample appears, no further chunk is written; the run then throws
    // below, before writer.Commit is reached.
    if (nonFinite.Count == 0) writer.Write(context.Buffers.OutputPointers.data(), frames);
    position += frames;
    sinceReport += frames;
    // Progress is reported in steps of at least 65536 frames, every 8 chunks of 8192; the rest is
    // reported after the loop.
    if (progress && sinceReport >= 65536) {
      progress(sinceReport);
      sinceReport = 0;
    }
  }
  if (progress && sinceReport > 0) progress(sinceReport);
  // This throws before ReportInputDamage and Commit, so a damaged output produces no summary and
  // no committed file.
  if (nonFinite.Count > 0) ThrowNonFinite(nonFinite, format.SampleRate);
  ReportInputDamage(format, position, nonFiniteInput, job.Options->AllowTruncated, summary);
  inputMeter.Finish();
  outputMeter.Finish();
  if (sideChainMeter) sideChainMeter->Finish();
  writer.Commit();

  // When the file ended early, position is less than format.Frames, and the figures cover only the
  // frames rendered.
  summary.Frames = position;
  summary.PluginFrames = position;
  summary.InputPeakDb = inputMeter.PeakDb();
  summary.InputRmsDb = inputMeter.RmsDb();
  summary.OutputPeakDb = outputMeter.PeakDb();
  summary.OutputRmsDb = outputMeter.RmsDb();
  summary.AttenuatedShare = AttenuatedShare(inputMeter, outputMeter, kAttenuationDb);
  summary.MaxAttenuationDb = MaxAttenuationDb(inputMeter, outputMeter);
  if (!job.PlotPath.empty()) DrawPlot(context, job, summary, inputMeter, outputMeter, sideChainMeter.get(), midi);
}

// --bench: the whole input in memory, played through the plug-in until enough time is gathered;
// only the processing calls (with the automation's setParameter before each) are timed.
void RenderBench(TRenderContext& context, const std::string& automate, TRenderSummary& summary) {
  // The automated parameter glides by a step of 0.002 every block, over 100 blocks and back.
  const int automated = automate.empty() ? -1 : FindParameter(context.Plugin, automate);
  // Counts blocks across all passes, so the automated value keeps cycling from one pass to the
  // next.
  int blocks = 0;
  const TAudioFormat& format = context.Input.Format();
  const int block = context.Plugin.BlockSize();
  const auto frames = static_cast<std::size_t>(std::max<std::int64_t>(format.Frames, 0));
  // The whole input is held in memory, one vector per channel, and is read only once; the passes
  // replay these samples.
  std::vector<std::vector<float>> main(format.Channels, std::vector<float>(frames));
  // Sized by the side-chain file's channels, which is zero without a side-chain file.
  std::vector<std::vector<float>> side(context.Buffers.SideChain.size(), std::vector<float>(frames));
  std::vector<float*> mainPointers, sidePointers;
  for (auto& channel : main) mainPointers.push_back(channel.data());
  for (auto& channel : side) sidePointers.push_back(channel.data());
  const auto read = static_cast<std::size_t>(context.Input.Read(mainPointers.data(), static_cast<int>(frames)));
  if (context.SideChain) context.SideChain->Read(sidePointers.data(), static_cast<int>(frames));
  if (read == 0) throw TRenderError("input " + context.Input.Path() + " holds no audio to time the plug-in with");

  std::vector<float*> inputs(context.Buffers.InputPointers.size());
  // The outputs are written into the chunk buffers and never read; a block is never longer than a
  // chunk, so they are large enough.
  std::vector<float*> outputs = context.Buffers.OutputPointers;
  // Stops at the first of kBenchMaximumPasses passes or kBenchMinimumSeconds of plug-in time: if a
  // 1 s input takes 0.05 s per pass, 10 passes are made.
  for (int pass = 0; pass < kBenchMaximumPasses && summary.PluginSeconds < kBenchMinimumSeconds; ++pass) {
    if (context.Midi) context.Midi->Restart();
    for (std::size_t position = 0; position < read; position += block) {
      const int length = static_cast<int>(std::min<std::size_t>(block, read - position));
      for (std::size_t pin = 0; pin < inputs.size(); ++pin) {
        // Main pins point into the file, side-chain pins into the side-chain file or silence.
        if (pin < main.size()) {
          inputs[pin] = main[pin].data() + position;
        } else if (!side.empty()) {
          inputs[pin] = side[std::min(pin - main.size(), side.size() - 1)].data() + position;
        } else {
          // Silence holds a whole chunk of zeros, enough for any block.
          inputs[pin] = context.Buffers.Silence.data();
        }
      }
      if (context.Midi) {
        if (vst::VstEvents* events = context.Midi->Block(static_cast<std::int64_t>(position), length)) context.Plugin.ProcessEvents(events);
      }
      const auto start = TClock::now();
      // Block 0 sets 0.300 and block 99 sets 0.498; block 100 starts again at 0.300. The call
      // falls inside the timed interval.
      if (automated >= 0) context.Plugin.SetParameter(automated, 0.3f + 0.002f * static_cast<float>(blocks++ % 100));
      context.Plugin.Process(inputs.data(), outputs.data(), length);
      summary.PluginSeconds += Seconds(TClock::now() - start);
    }
    // PluginFrames counts every pass, while Frames below counts the input once; FormatSummary
    // divides the time by PluginFrames.
    summary.PluginFrames += static_cast<std::int64_t>(read);
  }
  summary.Frames = static_cast<std::int64_t>(read);
}

std::string PluginDescription(TPluginInstance& plugin, const std::string& path) {
  std::string text = FileName(path);
  const std::string effect = plugin.EffectName();
  const std::string vendor = plugin.VendorString();
  // Gives "file (Effect, Vendor)" when both are known, "file (Vendor)" or "file (Effect)" when
  // only one is, and just "file" when neither is.
  if (!effect.empty() || !vendor.empty()) text += " (" + effect + (effect.empty() || vendor.empty() ? "" : ", ") + vendor + ")";
  return text;
}

std::string FormatDb(double db) {
  // NaN becomes "undefined" and infinities become "-inf" or "+inf"; any other value is printed
  // with one decimal.
  if (std::isnan(db)) return "undefined";
  if (std::isinf(db)) return db < 0 ? "-inf" : "+inf";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", db);
  return text;
}

}  // namespace

// Reads only the frame count from the header through libsndfile; a file that cannot be opened
// gives 0.
std::int64_t CountFrames(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return 0;
  sf_close(file);
  return info.frames;
}

TRenderSummary RenderFile(const TRenderJob& job, const TProgressFn& progress) {
  const auto started = TClock::now();
  const TRenderOptions& options = *job.Options;
  TRenderSummary summary;
  summary.Input = job.Input;
  summary.Output = job.Output;

  TAudioReader input(job.Input, "input");
  const TAudioFormat& format = input.Format();
  summary.SampleRate = format.SampleRate;
  summary.Channels = format.Channels;
  summary.Format = DescribeFormat(format.Format);
  // The side-chain is opened before the plug-in is chosen, because whether it exists decides the
  // default build.
  TOpenedSideChain sideChain = OpenSideChain(options, format, summary.Warnings);
  const std::vector<TTimedMidiMessage> midi = options.MidiPath.empty() ? std::vector<TTimedMidiMessage>{}
                                                                        : ReadMidiFile(options.MidiPath, format.SampleRate);
  // Checked here so that a bad preset fails before any library is loaded; ConfigurePlugin checks
  // it again to learn the kind.
  CheckPresetFile(options.Preset);

  summary.Plugin = options.PluginPath.empty() ? LocatePlugin(DefaultPluginName(format.Channels, sideChain.Reader != nullptr))
                                              : options.PluginPath;
  TPluginLibrary library(summary.Plugin);
  TPluginInstance plugin(library, format.SampleRate, options.BlockSize);
  summary.PluginName = PluginDescription(plugin, summary.Plugin);
  // Matching happens before Open, so a mismatch is reported without opening the plug-in.
  const TChannelLayout layout = MatchChannels(plugin, summary.Plugin, format.Channels, sideChain.Channels);
  plugin.Open();
  const TConfiguration configuration = ConfigurePlugin(plugin, options, summary.Warnings, summary.Notes);
  summary.Program = configuration.Program;
  summary.Settings = configuration.Settings;
  // The ZUL-5 key noise is seeded, so that equal commands give equal bytes.
  if (configuration.Zul5) SeedZul5KeyNoise(plugin, options.Seed);

  // The block size times the number of whole blocks that fit in kChunkFrames, with at least one
  // block.
  TBlockBuffers buffers(layout, sideChain.Channels, options.BlockSize * std::max(1, kChunkFrames / options.BlockSize));
  std::optional<TMidiDelivery> delivery;
  // Delivery exists only when there are messages, so an empty MIDI file leaves context.Midi null.
  if (!midi.empty()) delivery.emplace(midi);
  TRenderContext context{plugin, input, sideChain.Reader.get(), delivery ? &*delivery : nullptr, buffers, configuration};
  // Resume comes before any processing and Suspend after it, in both modes.
  plugin.Resume();
  if (options.Bench) {
    RenderBench(context, options.BenchAutomate, summary);
  } else {
    RenderStream(context, job, summary, progress, midi);
  }
  plugin.Suspend();
  summary.WallSeconds = Seconds(TClock::now() - started);
  return summary;
}

std::string ListPlugin(const TRenderOptions& options, const std::string& input) {
  // Without an input file, the listing assumes 2 channels at 44100 Hz. The default build then
  // depends only on whether --sidechain was given.
  int channels = 2;
  double sampleRate = 44100;
  if (!input.empty()) {
    TAudioReader reader(input, "input");
    channels = reader.Format().Channels;
    sampleRate = reader.Format().SampleRate;
  }
  const std::string path = options.PluginPath.empty() ? LocatePlugin(DefaultPluginName(channels, !options.SideChainPath.empty()))
                                                      : options.PluginPath;
  TPluginLibrary library(path);
  TPluginInstance plugin(library, sampleRate, options.BlockSize);
  plugin.Open();
  std::vector<std::string> warnings, notes;
  // Configuring first makes the listing show the values after the preset, the program and the
  // settings; warnings and notes are dropped here.
  const std::string program = ConfigurePlugin(plugin, options, warnings, notes).Program;

  std::ostringstream out;
  out << PluginDescription(plugin, path) << "\n  " << plugin.ProductString() << ", " << plugin.NumInputs() << " inputs, "
      << plugin.NumOutputs() << " outputs, unique ID 0x" << std::hex << static_cast<std::uint32_t>(plugin.UniqueID()) << std::dec
      << "\n\nprograms (current: " << program << "):\n";
  for (int index = 0; index < plugin.NumPrograms(); ++index) {
    char line[96];
    // snprintf cuts a line that is longer than the buffer.
    std::snprintf(line, sizeof line, "  %3d  %s\n", index, plugin.ProgramName(index).c_str());
    out << line;
  }
  out << "\nparameters:\n";
  for (int index = 0; index < plugin.NumParams(); ++index) {
    char line[160];
    std::snprintf(line, sizeof line, "  %3d  %-10s %10s %-6s (%.4f)\n", index, plugin.ParamName(index).c_str(),
                  plugin.ParamDisplay(index).c_str(), plugin.ParamLabel(index).c_str(), static_cast<double>(plugin.GetParameter(index)));
    out << line;
  }
  return out.str();
}

std::string FormatSummary(const TRenderSummary& summary, bool bench) {
  char line[256];
  std::ostringstream out;
  const double audioSeconds = summary.SampleRate > 0 ? static_cast<double>(summary.PluginFrames) / summary.SampleRate : 0;
  if (bench) {
    // 0.5 s of plug-in time over 10,000,000 timed frames gives 50.00 ns per frame. The real-time
    // factor divides the audio of all passes by the plug-in time.
    const double nanoseconds = summary.PluginFrames > 0 ? summary.PluginSeconds * 1e9 / static_cast<double>(summary.PluginFrames) : 0;
    std::snprintf(line, sizeof line, "%s: %.2f ns per frame in the plug-in's processing, %.0fx real time (%s, %d Hz, %d ch, %lld frames timed)\n",
                  FileName(summary.Plugin).c_str(), nanoseconds, summary.PluginSeconds > 0 ? audioSeconds / summary.PluginSeconds : 0.0,
                  FileName(summary.Input).c_str(), summary.SampleRate, summary.Channels, static_cast<long long>(summary.PluginFrames));
    return line;
  }
  out << FileName(summary.Input) << " -> " << summary.Output << "\n";
  out << "  plug-in   " << summary.PluginName << ", program " << summary.Program << "\n";
  if (!summary.Settings.empty()) {
    out << "  settings ";
    for (std::size_t i = 0; i < summary.Settings.size(); ++i) out << (i ? ", " : " ") << summary.Settings[i];
    out << "\n";
  }
  // The audio length comes from Frames, the frames actually rendered, not from the header.
  const double seconds = summary.SampleRate > 0 ? static_cast<double>(summary.Frames) / summary.SampleRate : 0;
  std::snprintf(line, sizeof line, "  audio     %.2f s, %d Hz, %d channel%s, %s\n", seconds, summary.SampleRate, summary.Channels,
                summary.Channels == 1 ? "" : "s", summary.Format.c_str());
  out << line;
  out << "  input     peak " << FormatDb(summary.InputPeakDb) << " dBFS, RMS " << FormatDb(summary.InputRmsDb) << " dBFS\n";
  out << "  output    peak " << FormatDb(summary.OutputPeakDb) << " dBFS, RMS " << FormatDb(summary.OutputRmsDb) << " dBFS\n";
  std::snprintf(line, sizeof line, "  gating    output more than 6 dB below the input %.1f%% of the time (10 ms windows)\n",
                100.0 * summary.AttenuatedShare);
  out << line;
  // A non-finite maximum is reported as silencing rather than as a number.
  if (std::isfinite(summary.MaxAttenuationDb)) {
    std::snprintf(line, sizeof line, "            at most %.1f dB below the input\n", summary.MaxAttenuationDb);
  } else {
    std::snprintf(line, sizeof line, "            at most: silenced (the output fell to digital silence under a signal)\n");
  }
  out << line;
  // Both ratios divide by the wall time and fall back to 0 when it is zero: 10 s of audio rendered
  // in 0.5 s prints 20x.
  std::snprintf(line, sizeof line, "  speed     %.2f s, %.0fx real time; the plug-in took %.0f%% of it\n", summary.WallSeconds,
                summary.WallSeconds > 0 ? seconds / summary.WallSeconds : 0.0,
                summary.WallSeconds > 0 ? 100.0 * summary.PluginSeconds / summary.WallSeconds : 0.0);
  out << line;
  return out.str();
}

}  // namespace zul5::render
