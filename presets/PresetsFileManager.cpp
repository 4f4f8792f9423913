/*
 * Reads and writes the preset files through one pair of routines driven by a TPresetFileFormat,
 * which the four public methods choose. A read checks existence, header, length, exact file size,
 * and an inflate to exactly the record size into a temporary, then copies the result to the
 * caller. A write refuses a file whose owner-write bit is clear, asks before overwriting, and
 * builds the whole file in memory for ReplaceFileContents. Each failure ends in a dialog-service
 * message and false.
 */
#include "presets/PresetsFileManager.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/dialogs/DialogService.h"
#include "files/FileReplace.h"
#include "files/LittleEndian.h"
#include "files/ZlibCodec.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileNotFound = "File not found!";
constexpr const char* kWriteProtected = "The selected file is write protected!";
constexpr const char* kOverwriteQuestion = "Do you want to overwrite the existing file?";
constexpr const char* kSaveFailed = "The file could not be saved!";

constexpr std::string_view kProductName = "ZUL-5";
constexpr std::size_t kProductFieldSize = 51;
constexpr std::size_t kLengthFieldSize = 4;

// The two file kinds differ only in signature, header size, record size and message.
struct TPresetFileFormat {
  std::string_view Signature;        // without its terminating 0 byte
  std::size_t SignatureFieldSize;    // signature and terminator
  std::size_t HeaderSize;            // signature, product, alignment (program only), length
  std::size_t DataSize;              // uncompressed body
  const char* InvalidMessage;

  // The length field is the header's last four bytes: offset 72 for a program, 76 for a bank.
  std::size_t LengthOffset() const { return HeaderSize - kLengthFieldSize; }
};

// 20 is the 19 signature characters plus the terminator; 76 = 20 + 51 product bytes + 1 alignment
// byte + 4 length bytes.
constexpr TPresetFileFormat kProgramFormat{"Quelvorn Patch File", 20, 76,
                                           TPresetsFileManager::kProgramSize,
                                           "The file is not a valid ZUL-5 program!"};
// 80 = 25 + 51 + 4, with no alignment byte. DataSize is 16 × 212 = 3392.
constexpr TPresetFileFormat kBankFormat{"Quelvorn Patch Bank File", 25, 80,
                                        TPresetsFileManager::kBankSize,
                                        "The file is not a valid ZUL-5 bank!"};

// The characters of a fixed-size field up to its first 0 byte (all of them without one).
std::string_view FieldText(const std::uint8_t* Field, std::size_t Size) {
  const char* text = reinterpret_cast<const char*>(Field);
  const void* zero = std::memchr(text, 0, Size);
  return {text, zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : Size};
}

// Bytes after a field's first zero are not compared, so nonzero padding after the terminator is
// accepted.
bool HeaderIsValid(const std::uint8_t* Header, const TPresetFileFormat& Format) {
  return FieldText(Header, Format.SignatureFieldSize) == Format.Signature &&
         FieldText(Header + Format.SignatureFieldSize, kProductFieldSize) == kProductName;
}

// Reads and checks a whole preset file into Data (Format.DataSize bytes). Data is written only
// when the answer is true.
bool ReadValidFile(const fs::path& Path, const TPresetFileFormat& Format, std::uint8_t* Data) {
  std::ifstream file(Path, std::ios::binary);
  if (!file.is_open()) return false;

  // 80 bytes holds the larger, bank header. A short read means the file is smaller than its
  // header.
  std::array<std::uint8_t, 80> header{};
  file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(Format.HeaderSize));
  if (static_cast<std::size_t>(file.gcount()) != Format.HeaderSize) return false;
  if (!HeaderIsValid(header.data(), Format)) return false;

  const std::int32_t bodyLength = ReadInt32LE(header.data() + Format.LengthOffset());
  // A negative length, or one over 1 MiB, is refused before the body buffer is allocated.
  if (bodyLength < 0 || bodyLength > TPresetsFileManager::kMaxBodyLength) return false;

  std::vector<std::uint8_t> body(static_cast<std::size_t>(bodyLength));
  file.read(reinterpret_cast<char*>(body.data()), bodyLength);
  if (file.gcount() != bodyLength) return false;            // shorter than header + body
  if (file.peek() != std::ifstream::traits_type::eof()) return false;  // longer

  // Inflating into a temporary leaves Data untouched when InflateExactly fails, since it may write
  // partly.
  std::vector<std::uint8_t> data(Format.DataSize);
  if (!InflateExactly(body.data(), body.size(), data.data(), data.size())) return false;
  std::memcpy(Data, data.data(), data.size());
  return true;
}

bool ReadPresetFile(const std::string& FileName, const TPresetFileFormat& Format,
                    std::uint8_t* Data) {
  try {
    const fs::path path(FileName);
    std::error_code error;
    // A missing path, a directory or a failed status query all land here.
    if (!fs::is_regular_file(path, error)) {
      Dialogs().ShowMessage(kFileNotFound);
      return false;
    }
    if (!ReadValidFile(path, Format, Data)) {
      Dialogs().ShowMessage(Format.InvalidMessage);
      return false;
    }
    return true;
  } catch (...) {
    // Out of memory, or a name the platform cannot represent.
    Dialogs().ShowMessage(Format.InvalidMessage);
    return false;
  }
}

// Header and compressed body of a preset file, ready to be written.
bool BuildFileImage(const TPresetFileFormat& Format, const std::uint8_t* Data,
                    std::vector<std::uint8_t>& Image) {
  // Zeros reserve the header so the stream lands at HeaderSize. The body length is the growth
  // beyond it, and the header fields are filled in afterwards.
  Image.assign(Format.HeaderSize, 0);
  if (!CompressAppend(Data, Format.DataSize, Image)) return false;
  const std::size_t bodyLength = Image.size() - Format.HeaderSize;
  // Signature, product and alignment byte stay zero-padded.
  std::memcpy(Image.data(), Format.Signature.data(), Format.Signature.size());
  std::memcpy(Image.data() + Format.SignatureFieldSize, kProductName.data(), kProductName.size());
  WriteInt32LE(Image.data() + Format.LengthOffset(), static_cast<std::int32_t>(bodyLength));
  return true;
}

bool WritePresetFile(const std::string& FileName, const TPresetFileFormat& Format,
                     const std::uint8_t* Data) {
  try {
    const fs::path path(FileName);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A path that does not exist, or whose status cannot be read, is neither checked nor asked
    // about.
    if (fs::is_regular_file(status)) {
      if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        Dialogs().ShowMessage(kWriteProtected);
        return false;
      }
      // Cancel returns false without the failure message.
      if (Dialogs().AskYesCancel(kOverwriteQuestion) != TQuestionAnswer::Yes) return false;
    }
    std::vector<std::uint8_t> image;
    // A false from building or replacing falls through to the one failure message, as an exception
    // does.
    if (BuildFileImage(Format, Data, image) && ReplaceFileContents(FileName, image.data(), image.size()))
      return true;
  } catch (...) {
    // Out of memory, or a name the platform cannot represent: reported below.
  }
  Dialogs().ShowMessage(kSaveFailed);
  return false;
}

}  // namespace

bool TPresetsFileManager::ReadProgramFile(const std::string& FileName,
                                          std::uint8_t (&Record)[kProgramSize]) {
  // Each public method pairs its fixed-size array with the matching format, so DataSize equals the
  // array's size.
  return ReadPresetFile(FileName, kProgramFormat, Record);
}

bool TPresetsFileManager::WriteProgramFile(const std::string& FileName,
                                           const std::uint8_t (&Record)[kProgramSize]) {
  return WritePresetFile(FileName, kProgramFormat, Record);
}

bool TPresetsFileManager::ReadBankFile(const std::string& FileName,
                                       std::uint8_t (&Records)[kBankSize]) {
  return ReadPresetFile(FileName, kBankFormat, Records);
}

bool TPresetsFileManager::WriteBankFile(const std::string& FileName,
                                        const std::uint8_t (&Records)[kBankSize]) {
  return WritePresetFile(FileName, kBankFormat, Records);
}
