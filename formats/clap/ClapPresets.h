// The factory programs for CLAP hosts' preset browsers: a preset-discovery factory with one
// provider, which lists the sixteen factory programs as presets inside the plug-in (load key:
// the program's number), for all three plug-ins; our program and bank files are declared as
// the plug-ins' file types. The plug-ins' preset-load extension loads them.
#pragma once

#include "formats/clap/ClapApi.h"

const clap::PresetDiscoveryFactory* ClapPresetDiscoveryFactory();

// The factory program a load key names (0..15), or -1.
int FactoryProgramOfLoadKey(const char* LoadKey);
