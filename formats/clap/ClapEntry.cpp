// The CLAP file's entry: one factory with the three plug-ins (Stereo, Stereo SC, Mono SC).
#include <cstring>

#include "formats/clap/ClapApi.h"
#include "formats/clap/ClapPlugin.h"
#include "formats/clap/ClapPresets.h"

// The three builds' adapters (each compiled in its build's namespace).
namespace zul5_stereo {
ClapVariant ClapVariantOfBuild();
}
namespace zul5_stereo_sc {
ClapVariant ClapVariantOfBuild();
}
namespace zul5_mono_sc {
ClapVariant ClapVariantOfBuild();
}

namespace {

// Filled during static initialisation, in the order the factory reports the builds, by calling
// each build's own adapter.
const ClapVariant kVariants[] = {zul5_stereo::ClapVariantOfBuild(), zul5_stereo_sc::ClapVariantOfBuild(),
                                 zul5_mono_sc::ClapVariantOfBuild()};
// Three entries, so descriptor indices 0 to 2 are valid.
constexpr std::uint32_t kVariantCount = sizeof kVariants / sizeof kVariants[0];

std::uint32_t PluginCount(const clap::PluginFactory*) { return kVariantCount; }

const clap::PluginDescriptor* PluginDescriptor(const clap::PluginFactory*, std::uint32_t Index) {
  // An index past the last build gives null rather than reading beyond the array.
  return Index < kVariantCount ? kVariants[Index].Descriptor : nullptr;
}

const clap::Plugin* CreatePlugin(const clap::PluginFactory*, const clap::Host* Host, const char* PluginId) {
  if (Host == nullptr || PluginId == nullptr) return nullptr;
  // The requested id is compared with each build's descriptor id in turn. The first exact match
  // builds the instance, and an unknown id gives null.
  for (const ClapVariant& variant : kVariants)
    if (std::strcmp(PluginId, variant.Descriptor->Id) == 0) return variant.Create(Host);
  return nullptr;
}

const clap::PluginFactory kFactory = {PluginCount, PluginDescriptor, CreatePlugin};

bool Init(const char*) { return true; }
void Deinit() {}
const void* Factory(const char* Id) {
  if (Id == nullptr) return nullptr;
  if (std::strcmp(Id, clap::kPluginFactoryId) == 0) return &kFactory;
  // The preset-discovery factory answers both to its id and to the compatibility id, so hosts
  // using either name find it.
  if (std::strcmp(Id, clap::kPresetDiscoveryFactoryId) == 0 || std::strcmp(Id, clap::kPresetDiscoveryFactoryIdCompat) == 0)
    return ClapPresetDiscoveryFactory();
  return nullptr;
}

}  // namespace

#if defined(_WIN32)
#define ZUL5_CLAP_EXPORT __declspec(dllexport)
#else
#define ZUL5_CLAP_EXPORT __attribute__((visibility("default")))
#endif

// Hosts look up this exported symbol by name in the loaded library. Init always succeeds, and
// Deinit has nothing to release.
extern "C" ZUL5_CLAP_EXPORT const clap::PluginEntry clap_entry = {clap::kVersion, Init, Deinit, Factory};
