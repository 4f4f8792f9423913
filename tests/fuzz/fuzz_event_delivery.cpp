// libFuzzer entry point: effProcessEvents with arbitrary event lists between blocks.
#include <cstdio>
#include <cstdlib>

#include "PluginFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string fault = fuzz::RunEventDelivery(Data, Size);
  if (!fault.empty()) {
    std::fprintf(stderr, "broken rule: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
