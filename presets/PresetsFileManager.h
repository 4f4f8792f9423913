// Program files (.qvp) and bank files (.qvb): a fixed header followed by one zlib stream that
// holds the 212-byte program record or the 16 records of a bank.
//
// Program file: signature "Quelvorn Patch File\0" (20 bytes), product "ZUL-5" padded with zeros
// to 51 bytes, one alignment byte (written as 0), body length (int32, little-endian), body.
// Bank file: signature "Quelvorn Patch Bank File\0" (25 bytes), product (51 bytes), body length,
// body. A file is exactly header plus body.
//
// Every refusal and error is shown to the user through the dialog service and answered with
// false; a read changes the destination only when it succeeds, and a failed save leaves any
// previous file as it was. Runs on the user-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class TPresetsFileManager {
 public:
  static constexpr std::size_t kProgramSize = 212;
  static constexpr std::size_t kBankSize = 16 * kProgramSize;
  // Bodies larger than this are refused unread; real ones are a few hundred bytes (program) or
  // a few kilobytes (bank).
  static constexpr std::int32_t kMaxBodyLength = 1 << 20;

  bool ReadProgramFile(const std::string& FileName, std::uint8_t (&Record)[kProgramSize]);
  bool WriteProgramFile(const std::string& FileName, const std::uint8_t (&Record)[kProgramSize]);
  bool ReadBankFile(const std::string& FileName, std::uint8_t (&Records)[kBankSize]);
  bool WriteBankFile(const std::string& FileName, const std::uint8_t (&Records)[kBankSize]);
};
