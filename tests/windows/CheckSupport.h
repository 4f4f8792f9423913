// The small check harness of the Windows test programs (no GoogleTest is built for MinGW): a
// failed CHECK prints its message and makes the program's exit status 1.
#pragma once

#include <filesystem>
#include <string>

void RecordCheck(bool passed, const std::string& message, const char* file, int line);
// Prints the outcome; answers the exit status (0 only when no check failed).
int ReportChecks(const char* program);

#define CHECK(condition, message) RecordCheck(static_cast<bool>(condition), (message), __FILE__, __LINE__)

// The checks only the platform can run: on Windows the registry settings and, when asked for
// (they need a display), the dialogs.
void RunPlatformChecks(const std::filesystem::path& scratch, bool withDialogs);
