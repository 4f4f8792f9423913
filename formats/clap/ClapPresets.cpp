/*
 * Exposes a CLAP preset-discovery factory with a single provider, and maps load keys back to
 * factory programs. The host reads the factory's count and descriptor, then creates the provider
 * by id. The provider keeps the indexer as its data so that Init can declare the program and bank
 * file types and the plug-in location. GetMetadata lists each factory program under its number as
 * load key, and FactoryProgramOfLoadKey turns that key back into the program.
 */
#include "formats/clap/ClapPresets.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "model/FactoryPrograms.h"
#include "model/Variants.h"

namespace {

const clap::PresetProviderDescriptor kProvider = {clap::kVersion, "audio.quelvorn.zul-5.factory-programs",
                                                  "ZUL-5 factory programs", "Quelvorn Audio"};

// Declaring the file types is skipped if the indexer lacks that call, but Init fails when the
// location cannot be declared.
bool Init(const clap::PresetProvider* Provider) {
  const auto* indexer = static_cast<const clap::PresetIndexer*>(Provider->ProviderData);
  const clap::PresetFiletype program = {"ZUL-5 program", "One program of ZUL-5", "qvp"};
  const clap::PresetFiletype bank = {"ZUL-5 bank", "The sixteen programs of ZUL-5", "qvb"};
  if (indexer->DeclareFiletype != nullptr) {
    indexer->DeclareFiletype(indexer, &program);
    indexer->DeclareFiletype(indexer, &bank);
  }
  const clap::PresetLocation factory = {clap::kPresetIsFactoryContent, "ZUL-5 factory programs",
                                        clap::kPresetLocationPlugin, nullptr};
  return indexer->DeclareLocation != nullptr && indexer->DeclareLocation(indexer, &factory);
}

void Destroy(const clap::PresetProvider* Provider) { delete Provider; }

// The presets inside the plug-in: the factory programs, each for all three plug-ins.
bool GetMetadata(const clap::PresetProvider*, std::uint32_t Kind, const char*, const clap::PresetMetadataReceiver* Receiver) {
  // Only the inside-plug-in location is answered; the location string is ignored.
  if (Kind != clap::kPresetLocationPlugin || Receiver == nullptr || Receiver->BeginPreset == nullptr) return false;
  for (int program = 0; program < kNumPrograms; ++program) {
    const std::string key = std::to_string(program);
    // A false from BeginPreset ends the listing early, yet the call still reports success.
    if (!Receiver->BeginPreset(Receiver, FactoryProgramNames[program], key.c_str())) break;
    // Every variant's CLAP id is added, so each preset applies to all plug-ins.
    for (const VariantDescription& variant : kVariantTable) {
      const clap::UniversalPluginId id = {"clap", variant.ClapId};
      if (Receiver->AddPluginId != nullptr) Receiver->AddPluginId(Receiver, &id);
    }
    if (Receiver->SetFlags != nullptr) Receiver->SetFlags(Receiver, clap::kPresetIsFactoryContent);
    if (Receiver->AddCreator != nullptr) Receiver->AddCreator(Receiver, "Quelvorn Audio");
  }
  return true;
}

const void* Extension(const clap::PresetProvider*, const char*) { return nullptr; }

std::uint32_t Count(const clap::PresetDiscoveryFactory*) { return 1; }

const clap::PresetProviderDescriptor* Descriptor(const clap::PresetDiscoveryFactory*, std::uint32_t Index) {
  return Index == 0 ? &kProvider : nullptr;
}

const clap::PresetProvider* Create(const clap::PresetDiscoveryFactory*, const clap::PresetIndexer* Indexer, const char* Id) {
  // Only the one provider id is made; allocation failure yields null rather than an exception
  // crossing the C interface.
  if (Indexer == nullptr || Id == nullptr || std::strcmp(Id, kProvider.Id) != 0) return nullptr;
  try {
    return new clap::PresetProvider{&kProvider, const_cast<clap::PresetIndexer*>(Indexer), Init, Destroy, GetMetadata,
                                    Extension};
  } catch (...) {
    return nullptr;
  }
}

const clap::PresetDiscoveryFactory kFactory = {Count, Descriptor, Create};

}  // namespace

const clap::PresetDiscoveryFactory* ClapPresetDiscoveryFactory() { return &kFactory; }

int FactoryProgramOfLoadKey(const char* LoadKey) {
  // Keys over two characters are refused before parsing: "3" gives 3, while "3a" leaves end on 'a'
  // and "-1" fails the range check, both giving -1.
  if (LoadKey == nullptr || *LoadKey == '\0' || std::strlen(LoadKey) > 2) return -1;
  char* end = nullptr;
  const long program = std::strtol(LoadKey, &end, 10);
  return *end == '\0' && program >= 0 && program < kNumPrograms ? static_cast<int>(program) : -1;
}
