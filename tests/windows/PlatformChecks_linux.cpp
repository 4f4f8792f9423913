// Linux has no registry and no Windows dialogs; its settings file and dialogs are tested by
// the unit tests.
#include "windows/CheckSupport.h"

void RunPlatformChecks(const std::filesystem::path&, bool) {}
