// The CLAP plug-in of each build: one adapter source compiled once per build, each in its
// build's own namespace, so that the one CLAP file can hold all three.
#pragma once

#include <cstdint>

#include "formats/clap/ClapApi.h"

struct ClapVariant {
  const clap::PluginDescriptor* Descriptor;
  const clap::Plugin* (*Create)(const clap::Host* Host);
};

// Our own extension: seeds the key noise at the start of the next block, so that renders
// repeat bit for bit, as the VST build's vendor call does.
inline constexpr const char* kClapKeyNoiseSeedId = "audio.quelvorn.zul-5.key-noise-seed";
struct ClapKeyNoiseSeed {
  void (*Seed)(const clap::Plugin* Plugin, std::uint64_t Seed);
};

// Each build's ClapVariantOfBuild() lies in its build's namespace (ZUL5_VARIANT_SPACE); the entry
// names all three.
