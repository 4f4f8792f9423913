// The readers of program, bank and assignment files run on arbitrary bytes. Each function writes
// the input to a file in a private temporary folder, calls the real reader with a silent dialog
// service and checks what must hold whatever the input: a refusal shows exactly one message and
// leaves the destination untouched, a success shows none, and an accepted assignment table holds
// only parameter indices or -1. The answer describes the first broken rule, empty when none.
//
// The libFuzzer targets abort on a non-empty answer; the unit tests replay the stored inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

std::string RunProgramReader(const std::uint8_t* Data, std::size_t Size);
std::string RunBankReader(const std::uint8_t* Data, std::size_t Size);
std::string RunAssignmentReader(const std::uint8_t* Data, std::size_t Size);

}  // namespace fuzz
