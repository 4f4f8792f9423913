// Replacing a file's contents without ever leaving a half-written file behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes Size bytes to a new temporary file beside FileName and renames it over FileName once
// it is complete. An existing file keeps its permissions; a symbolic link is followed, so the
// file it points to is replaced. On any failure the temporary file is removed, FileName is left
// as it was and the answer is false. Never throws.
bool ReplaceFileContents(const std::string& FileName, const std::uint8_t* Data, std::size_t Size);
