// zul5-clap-check: the CLAP file through its entry, built natively and as a 64-bit Windows
// program. "render FILE.clap OUT" renders a fixed signal through each of its plug-ins (seeded
// key noise, a Threshold event at an odd frame of every third block, MIDI keying in the second
// half) and writes the outputs as raw 32-bit floats; "compare A B TOLERANCE" (native) checks
// two such files sample by sample. scripts/run-windows-tests.sh renders on both sides.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "formats/clap/ClapApi.h"
#include "formats/clap/ClapPlugin.h"
#include "model/Parameters.h"
#include "model/Variants.h"

namespace {

// Each plug-in renders 200 blocks of 256 frames, which is 51200 frames. Per block, the output file
// gets each output channel's 256 floats in turn.
constexpr std::uint32_t kBlock = 256, kBlocks = 200;

// Looks up the symbol "clap_entry" in the library at Path. It answers null when the library does
// not load or does not export that symbol.
const clap::PluginEntry* OpenEntry(const char* Path) {
#if defined(_WIN32)
  HMODULE library = LoadLibraryA(Path);
  return library != nullptr ? reinterpret_cast<const clap::PluginEntry*>(GetProcAddress(library, "clap_entry")) : nullptr;
#else
  void* library = dlopen(Path, RTLD_NOW | RTLD_LOCAL);
  return library != nullptr ? static_cast<const clap::PluginEntry*>(dlsym(library, "clap_entry")) : nullptr;
#endif
}

// The host answers null to every extension query, and its three request callbacks do nothing.
const clap::Host kHost = {clap::kVersion, nullptr, "zul5-clap-check", "Quelvorn Audio", "", "1",
                          [](const clap::Host*, const char*) -> const void* { return nullptr; },
                          [](const clap::Host*) {}, [](const clap::Host*) {}, [](const clap::Host*) {}};

// The events of one block, kept whole.
struct TEvents {
  // Each event is copied into its own byte buffer of exactly its size, so events of different
  // types and sizes can sit in one list.
  std::vector<std::vector<std::uint8_t>> Items;
  // T must be an event struct that begins with its EventHeader, because the list hands the buffer
  // out as that header.
  template <class T>
  void Add(const T& Event) {
    Items.emplace_back(sizeof Event);
    std::memcpy(Items.back().data(), &Event, sizeof Event);
  }
  // List's context is this object, so a copy of a TEvents would still point back at the original.
  // The size callback answers Items.size(), and the get callback answers the Ith buffer read as a
  // header.
  clap::InputEvents List{this,
                         [](const clap::InputEvents* L) { return static_cast<std::uint32_t>(Self(L).Items.size()); },
                         [](const clap::InputEvents* L, std::uint32_t I) {
                           return reinterpret_cast<const clap::EventHeader*>(Self(L).Items[I].data());
                         }};
  static TEvents& Self(const clap::InputEvents* L) { return *static_cast<TEvents*>(L->Context); }
};

// The value depends only on frame and channel, so both builds feed identical input. The state's
// top 24 bits are scaled into [-0.5, 0.5). The level switches every 4000 frames: frame 5000 gives
// 5000/4000 = 1, which is odd, so 0.8; frame 100 gives 0, so 0.002.
float Sample(std::uint32_t Frame, int Channel) {
  std::uint32_t state = (Frame + 1) * 2654435761u ^ static_cast<std::uint32_t>(Channel + 1) * 40503u;
  state ^= state >> 15;
  state *= 2246822519u;
  state ^= state >> 13;
  const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
  return noise * ((Frame / 4000) % 2 == 1 ? 0.8f : 0.002f);
}

bool RenderOne(const clap::PluginFactory& Factory, const VariantDescription& Variant, std::FILE* Out) {
  const clap::Plugin* plugin = Factory.CreatePlugin(&Factory, &kHost, Variant.ClapId);
  // Activation allows block sizes from 1 to 256 at 48 kHz.
  if (plugin == nullptr || !plugin->Init(plugin) || !plugin->Activate(plugin, 48000.0, 1, kBlock)) return false;
  plugin->StartProcessing(plugin);
  // A fixed seed of 5 makes the plug-in's own key noise repeatable between renders.
  static_cast<const ClapKeyNoiseSeed*>(plugin->GetExtension(plugin, kClapKeyNoiseSeedId))->Seed(plugin, 5);
  const int main = Variant.Channels.MainInputs, sides = Variant.Channels.SideInputs, outputs = Variant.Channels.Outputs;
  std::vector<std::vector<float>> in(static_cast<std::size_t>(main + sides), std::vector<float>(kBlock));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(outputs), std::vector<float>(kBlock));
  std::vector<float*> mainPointers, sidePointers, outPointers;
  // The first `main` channels go to the main bus and the rest to the side bus. For example, with 2
  // and 2, in[2] and in[3] become the side pointers.
  for (int c = 0; c < main + sides; ++c) (c < main ? mainPointers : sidePointers).push_back(in[static_cast<std::size_t>(c)].data());
  for (auto& channel : out) outPointers.push_back(channel.data());
  // Both buses are always built. The bus count in ProcessData decides whether the side bus is seen
  // at all.
  const clap::AudioBuffer inputs[2] = {{mainPointers.data(), nullptr, static_cast<std::uint32_t>(main), 0, 0},
                                       {sidePointers.data(), nullptr, static_cast<std::uint32_t>(sides), 0, 0}};
  clap::AudioBuffer output = {outPointers.data(), nullptr, static_cast<std::uint32_t>(outputs), 0, 0};
  const clap::OutputEvents none = {nullptr, [](const clap::OutputEvents*, const clap::EventHeader*) { return true; }};
  for (std::uint32_t block = 0; block < kBlocks; ++block) {
    for (int c = 0; c < main + sides; ++c)
      for (std::uint32_t i = 0; i < kBlock; ++i) in[static_cast<std::size_t>(c)][i] = Sample(block * kBlock + i, c);
    TEvents events;
    // Only at block 100 is the side-chain parameter set to 2.0, at frame 0.
    if (block == kBlocks / 2) {
      clap::EventParamValue source{};
      source.Header = {sizeof source, 0, clap::kCoreEventSpace, clap::kEventParamValue, 0};
      source.ParamId = kParamSideChain;
      source.Value = 2.0;
      events.Add(source);
    }
    // MIDI goes out in blocks 105, 115 and so on, at frame 3. Block 105 gives 105/10 = 10, which
    // is even, so 0x90; block 115 gives 11, so 0x80. Events are added in time order: frame 0, then
    // 3, then 37 or later.
    if (block >= kBlocks / 2 && block % 10 == 5) {
      clap::EventMidi midi{};
      midi.Header = {sizeof midi, 3, clap::kCoreEventSpace, clap::kEventMidi, 0};
      midi.Data[0] = static_cast<std::uint8_t>((block / 10) % 2 == 0 ? 0x90 : 0x80);
      midi.Data[1] = 60;
      midi.Data[2] = 100;
      events.Add(midi);
    }
    // Threshold events fall at frame 37 + block % 11, which lies in 37..47. Block 12 gives frame
    // 38 and a value of -60 + 2.4 = -57.6.
    if (block % 3 == 0) {
      clap::EventParamValue threshold{};
      threshold.Header = {sizeof threshold, 37 + block % 11, clap::kCoreEventSpace, clap::kEventParamValue, 0};
      threshold.ParamId = kParamThreshold;
      threshold.Value = -60.0 + 0.2 * block;
      events.Add(threshold);
    }
    // The steady time is -1 and there is no transport. There are two input buses when side inputs
    // exist, otherwise one.
    const clap::ProcessData data = {-1, kBlock, nullptr, inputs, &output, sides > 0 ? 2u : 1u, 1, &events.List, &none};
    if (plugin->Process(plugin, &data) != clap::kProcessContinue) return false;
    for (auto& channel : out) std::fwrite(channel.data(), sizeof(float), kBlock, Out);
  }
  plugin->StopProcessing(plugin);
  plugin->Deactivate(plugin);
  plugin->Destroy(plugin);
  return true;
}

int Render(const char* Path, const char* OutPath) {
  const clap::PluginEntry* entry = OpenEntry(Path);
  if (entry == nullptr || !entry->Init(Path)) {
    std::fprintf(stderr, "zul5-clap-check: cannot open %s\n", Path);
    return 1;
  }
  const auto* factory = static_cast<const clap::PluginFactory*>(entry->GetFactory(clap::kPluginFactoryId));
  std::FILE* out = std::fopen(OutPath, "wb");
  if (factory == nullptr || out == nullptr) return 1;
  for (const VariantDescription& variant : kVariantTable) {
    if (!RenderOne(*factory, variant, out)) {
      std::fprintf(stderr, "zul5-clap-check: %s does not render\n", variant.ClapId);
      std::fclose(out);
      return 1;
    }
  }
  std::fclose(out);
  entry->Deinit();
  return 0;
}

// Reading stops at the first short read, so a trailing partial float is dropped. A missing file
// yields an empty vector.
std::vector<float> ReadFloats(const char* Path) {
  std::vector<float> values;
  if (std::FILE* file = std::fopen(Path, "rb")) {
    float value;
    while (std::fread(&value, sizeof value, 1, file) == 1) values.push_back(value);
    std::fclose(file);
  }
  return values;
}

int Compare(const char* A, const char* B, double Tolerance) {
  const std::vector<float> a = ReadFloats(A), b = ReadFloats(B);
  // Empty input fails, so two missing files do not compare as equal.
  if (a.empty() || a.size() != b.size()) {
    std::fprintf(stderr, "zul5-clap-check: %s and %s differ in length (%zu, %zu)\n", A, B, a.size(), b.size());
    return 1;
  }
  std::size_t differing = 0;
  double largest = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double difference = std::fabs(static_cast<double>(a[i]) - static_cast<double>(b[i]));
    // The negated test also catches NaN, which is recorded as 1e30 so it always fails. With
    // tolerance 1e-6, a difference of 2e-6 makes largest 2e-6 and the exit code 1.
    if (!(difference <= Tolerance)) largest = std::max(largest, std::isnan(difference) ? 1e30 : difference);
    // Every inexact sample is counted here, even those within tolerance; the count is only
    // reported.
    differing += a[i] != b[i];
  }
  std::printf("CLAP renders: %zu of %zu samples differ, largest difference beyond the bound %g\n", differing, a.size(), largest);
  return largest > 0.0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "render") == 0) return Render(argv[2], argv[3]);
  // atof turns a non-numeric tolerance into 0, which then demands exact equality.
  if (argc == 5 && std::strcmp(argv[1], "compare") == 0) return Compare(argv[2], argv[3], std::atof(argv[4]));
  std::fputs("usage: zul5-clap-check render FILE.clap OUT | compare A B TOLERANCE\n", stderr);
  return 2;
}
