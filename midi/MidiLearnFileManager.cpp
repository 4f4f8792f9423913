/*
 * Reads and writes the controller assignment file and passes learnt tables from the audio thread
 * to the user-interface thread. ReadAssignments first flushes any pending snapshot, then picks the
 * custom file or else the factory file, and ReadAssignmentFile checks signature, version and
 * length before decoding. WriteAssignments only publishes the table into the atomic snapshot under
 * a sequence counter. FlushPendingWrites takes a consistent copy with TakeSnapshot, writes it with
 * WriteAssignmentFile, and keeps the sequences last written and last failed so each snapshot is
 * written or reported at most once.
 */
#include "midi/MidiLearnFileManager.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/dialogs/DialogService.h"
#include "platform/settings/Settings.h"
#include "files/FileReplace.h"
#include "files/LittleEndian.h"
#include "files/ZlibCodec.h"

namespace {

constexpr std::string_view kSignature = "Quelvorn Midi Assignment File";
constexpr std::size_t kSignatureFieldSize = 30;
constexpr std::size_t kVersionOffset = 30;
// The 128 four-byte entries start at offset 31 and end at 31 + 512 = 543, which is kFileSize.
constexpr std::size_t kTableOffset = 31;
constexpr std::uint8_t kFileVersion = 1;
// Bounds the retries so a flush never spins while the audio thread keeps writing.
constexpr int kSnapshotAttempts = 64;

constexpr const char* kCorruptedMessage = "The Midi Assignment File is corrupted and can not be read";
constexpr const char* kNewerVersionMessage =
    "The Midi Assignment File is a newer version and can not be read.";
constexpr const char* kResetQuestion =
    "Your Custom Midi Learn Assignments will be lost and the\rfactory defaults reinstated.\r\r"
    "Do you wish to continue?";
constexpr const char* kWriteFailedMessage = "The Midi Assignment File could not be written:\r";

enum class TFileVerdict { Accepted, Corrupted, NewerVersion };

bool IsFile(const std::string& FileName) {
  std::error_code error;
  return std::filesystem::is_regular_file(FileName, error);
}

// Checks the file and decodes its table. Table is written only when the file is accepted.
TFileVerdict ReadAssignmentFile(const std::string& FileName, std::int32_t (&Table)[128]) {
  // Sized to the full file: a longer file is read only up to 543 bytes and the rest is ignored.
  std::uint8_t bytes[TMidiLearnFileManager::kFileSize];
  std::size_t count = 0;
  {
    std::ifstream file(FileName, std::ios::binary);
    if (!file.is_open()) return TFileVerdict::Corrupted;
    file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    count = static_cast<std::size_t>(file.gcount());
  }
  if (count < kSignatureFieldSize) return TFileVerdict::Corrupted;
  // The signature ends at the first zero byte in its 30-byte field; a field with no zero byte is
  // compared whole and so never matches the 29-character signature.
  const void* zero = std::memchr(bytes, 0, kSignatureFieldSize);
  const std::size_t signatureLength =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes)
                      : kSignatureFieldSize;
  if (std::string_view(reinterpret_cast<const char*>(bytes), signatureLength) != kSignature)
    return TFileVerdict::Corrupted;
  if (count <= kVersionOffset) return TFileVerdict::Corrupted;
  // Checked before the length, so a short file of a newer version is reported as newer rather than
  // corrupted.
  if (bytes[kVersionOffset] > kFileVersion) return TFileVerdict::NewerVersion;
  if (count < TMidiLearnFileManager::kFileSize) return TFileVerdict::Corrupted;

  for (int controller = 0; controller < 128; ++controller) {
    // Entry n is read from offset 31 + 4n, so controller 2 occupies bytes 39..42.
    const std::int32_t entry = ReadInt32LE(bytes + kTableOffset + 4 * controller);
    // No such parameter: the controller counts as unassigned.
    Table[controller] = entry >= 0 && entry < TMidiHandler::ParameterCount ? entry : -1;
  }
  return TFileVerdict::Accepted;
}

}  // namespace

bool WriteAssignmentFile(const std::string& FileName, const std::int32_t (&Table)[128]) {
  // Zero-filled, so byte 29 after the 29-character signature is the terminating zero, and unused
  // bytes are zero.
  std::uint8_t bytes[TMidiLearnFileManager::kFileSize] = {};
  std::memcpy(bytes, kSignature.data(), kSignature.size());
  bytes[kVersionOffset] = kFileVersion;
  for (int controller = 0; controller < 128; ++controller) {
    WriteInt32LE(bytes + kTableOffset + 4 * controller, Table[controller]);
  }
  return ReplaceFileContents(FileName, bytes, sizeof bytes);
}

TMidiLearnFileManager::TMidiLearnFileManager() {
  // With sequence 0 equal to FWrittenSequence 0, nothing counts as pending until the first
  // WriteAssignments.
  for (auto& entry : FSnapshot) entry.store(-1, std::memory_order_relaxed);
  ReadSetting("InstallFolder", FInstallFolder);
}

TMidiLearnFileManager::~TMidiLearnFileManager() { FlushPendingWrites(); }

std::string TMidiLearnFileManager::CustomFileName() const {
  return JoinPath(FInstallFolder, {"Data", "custom.qvm"});
}

std::string TMidiLearnFileManager::FactoryFileName() const {
  return JoinPath(FInstallFolder, {"Data", "factory.qvm"});
}

bool TMidiLearnFileManager::ReadAssignments(std::int32_t (&Table)[kControllerCount]) {
  std::fill(std::begin(Table), std::end(Table), -1);
  try {
    // A reload must see what was learnt but not written yet.
    FlushPendingWrites();
    std::string fileName = CustomFileName();
    // The custom file takes precedence; the factory file is used only when no custom file exists.
    if (!IsFile(fileName)) fileName = FactoryFileName();
    if (!IsFile(fileName)) return false;

    switch (ReadAssignmentFile(fileName, Table)) {
      case TFileVerdict::Accepted:
        return true;
      case TFileVerdict::NewerVersion:
        Dialogs().ShowMessage(kNewerVersionMessage);
        return false;
      case TFileVerdict::Corrupted:
        break;
    }
  } catch (...) {
    // Out of memory or a name the platform cannot represent: the file cannot be read.
  }
  // Reached for a Corrupted verdict, which includes a file that exists but cannot be opened, and
  // for any exception.
  Dialogs().ShowMessage(kCorruptedMessage);
  return false;
}

void TMidiLearnFileManager::WriteAssignments(const std::int32_t (&Table)[kControllerCount]) noexcept {
  // Sequence lock without fences: each entry is stored with release, so a reader that sees a
  // new entry (acquire) also sees the odd sequence stored before it and discards its copy.
  const std::uint32_t sequence = FSnapshotSequence.load(std::memory_order_relaxed);
  // An odd value tells readers a write is in progress.
  FSnapshotSequence.store(sequence + 1, std::memory_order_relaxed);
  for (int controller = 0; controller < kControllerCount; ++controller)
    FSnapshot[controller].store(Table[controller], std::memory_order_release);
  FSnapshotSequence.store(sequence + 2, std::memory_order_release);
}

bool TMidiLearnFileManager::TakeSnapshot(std::int32_t (&Table)[kControllerCount],
                                         std::uint32_t& Sequence) const {
  for (int attempt = 0; attempt < kSnapshotAttempts; ++attempt) {
    const std::uint32_t before = FSnapshotSequence.load(std::memory_order_acquire);
    // The audio thread is mid-write: yield and spend an attempt.
    if ((before & 1U) != 0) {
      std::this_thread::yield();
      continue;
    }
    for (int controller = 0; controller < kControllerCount; ++controller)
      Table[controller] = FSnapshot[controller].load(std::memory_order_acquire);
    // An unchanged even sequence means no write began during the copy. For example, if before is 4
    // and the writer moves it to 5 while the entries are being copied, the copy is discarded and
    // retried.
    if (FSnapshotSequence.load(std::memory_order_relaxed) == before) {
      Sequence = before;
      return true;
    }
  }
  return false;
}

bool TMidiLearnFileManager::HasPendingWrite() const {
  // Also true while a write is in progress, because the odd value differs from any written
  // sequence.
  return FSnapshotSequence.load(std::memory_order_acquire) != FWrittenSequence;
}

bool TMidiLearnFileManager::FlushPendingWrites() noexcept {
  try {
    std::int32_t table[kControllerCount];
    std::uint32_t sequence = 0;
    // The audio thread is writing a newer snapshot right now: the next call takes it.
    if (!TakeSnapshot(table, sequence)) return true;
    // Both sequences start at 0, so before any snapshot this returns true and writes nothing.
    if (sequence == FWrittenSequence) return true;
    // A snapshot that already failed is not retried and not reported again; only a new sequence
    // from WriteAssignments leads to another attempt.
    if (sequence == FFailedSequence) return false;
    if (WriteAssignmentFile(CustomFileName(), table)) {
      FWrittenSequence = sequence;
      return true;
    }
    FFailedSequence = sequence;
    // The message ends in a carriage return, so the path appears on its own line.
    Dialogs().ShowMessage(kWriteFailedMessage + CustomFileName());
  } catch (...) {
    // Out of memory while reporting: nothing more can be done here.
  }
  return false;
}

void TMidiLearnFileManager::DeleteCustomAssignments() {
  try {
    // Any answer but Yes leaves both the file and the pending snapshot alone.
    if (Dialogs().AskYesCancel(kResetQuestion) != TQuestionAnswer::Yes) return;
    // A snapshot not written yet would bring the deleted file back.
    FWrittenSequence = FSnapshotSequence.load(std::memory_order_acquire);
    std::error_code error;
    // The error_code overload reports failure, including a missing file, only through error, which
    // is not checked.
    std::filesystem::remove(CustomFileName(), error);
  } catch (...) {
    // The deletion's result is not reported.
  }
}
