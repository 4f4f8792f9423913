// zul5-host-check: drives the three built plug-ins through their entry point, as a host does,
// on Linux and as a 64-bit Windows program under Wine.
//
//   zul5-host-check TRANSCRIPT SCRATCH [--dialogs]
//
// It writes TRANSCRIPT, everything the plug-ins tell a host (identity, pins, canDo answers,
// parameter names, labels and display texts over a grid of values, program names, chunk
// sizes and checksums); the test script compares the Windows transcript with the Linux one
// line for line. It also checks, and reports as failures, what has a known outcome on its own:
// a host that refuses the version query gets no instance, chunks survive a round trip into a
// fresh instance, program and bank files written with the project's own writer load through
// the entry point, and (Windows) the settings come from the registry key the check creates and
// removes again. SCRATCH is a folder for the files it writes.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "presets/PresetsFileManager.h"
#include "model/FactoryPrograms.h"
#include "model/ProgramRecord.h"
#include "formats/vst2/VstInterface.h"
#include "support/PluginHost.h"
#include "windows/CheckSupport.h"

namespace {

using testhost::TPluginInstance;
using testhost::TPluginLibrary;

struct TVariant {
  const char* Name;
  int Inputs;
  int Outputs;
};
constexpr TVariant kVariants[] = {{"ZUL5_Mono_SC", 2, 1}, {"ZUL5_Stereo_SC", 4, 2}, {"ZUL5_Stereo", 2, 2}};
constexpr float kGrid[] = {0.0f, 0.05f, 0.1f, 0.2f, 0.25f, 1.0f / 3.0f, 0.5f, 0.6f, 0.75f, 0.9f, 0.99f, 1.0f};

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// The chunk the plug-in hands out: its size and a CRC-32 of its bytes.
std::string ChunkSummary(TPluginInstance& plugin, bool isPreset) {
  void* data = nullptr;
  const auto size = plugin.Dispatch(vst::effGetChunk, isPreset ? 1 : 0, 0, &data);
  if (size <= 0 || data == nullptr) return "none";
  const auto crc = crc32(0, static_cast<const Bytef*>(data), static_cast<uInt>(size));
  return std::to_string(size) + " " + Hex(static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> Chunk(TPluginInstance& plugin, bool isPreset) {
  void* data = nullptr;
  const auto size = plugin.Dispatch(vst::effGetChunk, isPreset ? 1 : 0, 0, &data);
  if (size <= 0 || data == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + size};
}

void WriteIdentity(std::ostream& out, TPluginInstance& plugin) {
  const vst::AEffect& effect = *plugin.Effect();
  out << "uniqueID " << Hex(static_cast<std::uint32_t>(effect.uniqueID)) << " inputs " << effect.numInputs
      << " outputs " << effect.numOutputs << " programs " << effect.numPrograms << " params " << effect.numParams
      << " flags " << effect.flags << " delay " << effect.initialDelay << " version " << effect.version << "\n";
  out << "effect '" << plugin.Text(vst::effGetEffectName) << "' vendor '" << plugin.Text(vst::effGetVendorString)
      << "' product '" << plugin.Text(vst::effGetProductString) << "' vendorVersion "
      << plugin.Dispatch(vst::effGetVendorVersion) << " category " << plugin.Dispatch(vst::effGetPlugCategory)
      << " vstVersion " << plugin.Dispatch(vst::effGetVstVersion) << "\n";
  for (const char* question : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvenT", "sendVstEvents"}) {
    out << "canDo " << question << " " << plugin.Dispatch(vst::effCanDo, 0, 0, const_cast<char*>(question)) << "\n";
  }
  for (int pin = 0; pin < 5; ++pin) {
    for (const auto opcode : {vst::effGetInputProperties, vst::effGetOutputProperties}) {
      vst::VstPinProperties properties{};
      const auto answer = plugin.Dispatch(opcode, pin, 0, &properties);
      out << (opcode == vst::effGetInputProperties ? "input " : "output ") << pin << " " << answer << " '"
          << properties.label << "' " << properties.flags << "\n";
    }
  }
}

void WriteParametersAndPrograms(std::ostream& out, TPluginInstance& plugin) {
  for (int index = 0; index < kNumParams; ++index) {
    out << "param " << index << " '" << plugin.Text(vst::effGetParamName, index) << "' '"
        << plugin.Text(vst::effGetParamLabel, index) << "'";
    for (const float value : kGrid) {
      plugin.SetParameter(index, value);
      out << " [" << plugin.ParameterDisplay(index) << "]";
    }
    out << "\n";
  }
  for (int program = 0; program < kNumPrograms; ++program) {
    plugin.Dispatch(vst::effSetProgram, 0, program);
    out << "program " << program << " '" << plugin.Text(vst::effGetProgramNameIndexed, program) << "'";
    for (int index = 0; index < kNumParams; ++index) out << " [" << plugin.ParameterDisplay(index) << "]";
    out << "\n";
  }
  out << "programChunk " << ChunkSummary(plugin, true) << " bankChunk " << ChunkSummary(plugin, false) << "\n";
}

// A host that answers 0 to the version query gets no instance.
void CheckRefusingHost(const TPluginLibrary& library, const std::string& name) {
  TPluginInstance refused(library, 0);
  CHECK(refused.Effect() == nullptr, name + ": entry point answered an instance to a host of version 0");
}

// Bank and program chunks load into a fresh instance and give back the same state.
void CheckChunkRoundTrip(const TPluginLibrary& library, const std::string& name) {
  TPluginInstance source(library);
  source.Start();
  source.Dispatch(vst::effSetProgram, 0, 7);
  source.SetParameter(2, 0.125f);
  char programName[] = "Round Trip";
  source.Dispatch(vst::effSetProgramName, 0, 0, programName);
  for (const bool isPreset : {false, true}) {
    std::vector<std::uint8_t> chunk = Chunk(source, isPreset);
    CHECK(!chunk.empty(), name + ": no chunk");
    TPluginInstance target(library);
    target.Start();
    if (isPreset) target.Dispatch(vst::effSetProgram, 0, 3);
    CHECK(target.Dispatch(vst::effSetChunk, isPreset ? 1 : 0, static_cast<vst::IntPtr>(chunk.size()), chunk.data()) == 1,
          name + ": setChunk refused its own chunk");
    CHECK(target.Text(vst::effGetProgramName) == "Round Trip", name + ": program name lost in the chunk");
    for (int index = 0; index < kNumParams; ++index) {
      CHECK(target.GetParameter(index) == source.GetParameter(index),
            name + ": parameter " + std::to_string(index) + " differs after the chunk round trip");
    }
    CHECK(Chunk(target, isPreset) == chunk, name + ": the reloaded instance hands out another chunk");
  }
}

// Files written by the project's own writer load through the entry point's preset-file call.
void CheckPresetFiles(const TPluginLibrary& library, const std::string& name, const std::filesystem::path& scratch) {
  TProgramRecord records[kNumPrograms]{};
  for (int i = 0; i < kNumPrograms; ++i) {
    FillFactoryProgram(records[i], i);
    std::snprintf(records[i].Name, sizeof records[i].Name, "Saved %d", i);
    for (int index = 0; index < kNumParams; ++index) records[i].Values[index] = static_cast<float>((i + index) % 7) / 8.0f;
  }
  TPresetsFileManager files;
  const std::string programFile = (scratch / (name + ".qvp")).string();
  const std::string bankFile = (scratch / (name + ".qvb")).string();
  // An existing file would make the writer ask before overwriting it.
  std::filesystem::remove(programFile);
  std::filesystem::remove(bankFile);
  std::uint8_t program[TPresetsFileManager::kProgramSize];
  std::uint8_t bank[TPresetsFileManager::kBankSize];
  std::memcpy(program, &records[5], sizeof program);
  std::memcpy(bank, records, sizeof bank);
  CHECK(files.WriteProgramFile(programFile, program), name + ": program file not written");
  CHECK(files.WriteBankFile(bankFile, bank), name + ": bank file not written");

  TPluginInstance plugin(library);
  plugin.Start();
  plugin.Dispatch(vst::effSetProgram, 0, 2);
  CHECK(plugin.Dispatch(vst::effVendorSpecific, vst::FourCC('Q', 'v', 'L', 'd'), 0, const_cast<char*>(programFile.c_str())) == 1,
        name + ": program file refused");
  CHECK(plugin.Text(vst::effGetProgramName) == "Saved 5", name + ": program file did not set the program name");
  for (int index = 0; index < kNumParams; ++index)
    CHECK(plugin.GetParameter(index) == records[5].Values[index], name + ": program file value " + std::to_string(index));
  CHECK(plugin.Dispatch(vst::effVendorSpecific, vst::FourCC('Q', 'v', 'L', 'd'), 0, const_cast<char*>(bankFile.c_str())) == 1,
        name + ": bank file refused");
  for (int i = 0; i < kNumPrograms; ++i) {
    CHECK(plugin.Text(vst::effGetProgramNameIndexed, i) == records[i].Name, name + ": bank program name " + std::to_string(i));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool withDialogs = argc == 4 && std::string(argv[3]) == "--dialogs";
  if (argc != 3 && !withDialogs) {
    std::fprintf(stderr, "usage: zul5-host-check TRANSCRIPT SCRATCH [--dialogs]\n");
    return 2;
  }
  const std::filesystem::path scratch(argv[2]);
  std::filesystem::create_directories(scratch);
  std::ostringstream transcript;
  for (const TVariant& variant : kVariants) {
    const std::string name = variant.Name;
    TPluginLibrary library(testhost::PluginPath(name));
    CHECK(library.Loaded(), name + ": library does not load from " + testhost::PluginPath(name));
    if (!library.Loaded()) continue;
    CHECK(library.Symbol("main") != nullptr && library.Symbol("VSTPluginMain") != nullptr, name + ": entry points missing");
    {
      TPluginInstance plugin(library);
      CHECK(plugin.Effect() != nullptr, name + ": no instance");
      if (plugin.Effect() == nullptr) continue;
      CHECK(plugin.Effect()->numInputs == variant.Inputs && plugin.Effect()->numOutputs == variant.Outputs,
            name + ": pin counts");
      plugin.Start();
      transcript << "== " << name << "\n";
      WriteIdentity(transcript, plugin);
      WriteParametersAndPrograms(transcript, plugin);
    }
    CheckRefusingHost(library, name);
    CheckChunkRoundTrip(library, name);
    CheckPresetFiles(library, name, scratch);
  }
  RunPlatformChecks(scratch, withDialogs);
  std::ofstream(argv[1], std::ios::binary) << transcript.str();
  return ReportChecks("zul5-host-check");
}
