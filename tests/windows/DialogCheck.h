// The Windows dialogs of the dialog service, answered by a second thread that finds them on
// screen and presses their buttons as a user would.
#pragma once

#include <filesystem>

void RunDialogChecks(const std::filesystem::path& scratch);
