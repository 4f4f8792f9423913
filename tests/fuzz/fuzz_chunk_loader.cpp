// libFuzzer entry point: effSetChunk with program and bank data.
#include <cstdio>
#include <cstdlib>

#include "PluginFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string fault = fuzz::RunChunkLoader(Data, Size);
  if (!fault.empty()) {
    std::fprintf(stderr, "broken rule: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
