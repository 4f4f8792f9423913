// The MIDI assignment files: InstallFolder/Data/custom.qvm (written when a controller is learnt
// or unlearnt) and InstallFolder/Data/factory.qvm (installed, only read).
//
// File layout, 543 bytes, little-endian: signature "Quelvorn Midi Assignment File\0" (30 bytes),
// version byte (1), then 128 int32 entries, entry n the parameter that controller n drives,
// -1 = not assigned.
//
// Threads: WriteAssignments is called on the audio thread. It only copies the table into a
// preallocated snapshot (a sequence lock over atomic entries, the audio thread being its only
// writer) and marks it pending; FlushPendingWrites, called from the user-interface thread,
// writes the file. Everything else runs on the user-interface thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "midi/MidiHandler.h"

class TMidiLearnFileManager final : public TAssignmentStore {
 public:
  static constexpr int kControllerCount = 128;
  static constexpr std::size_t kFileSize = 543;

  // Reads InstallFolder from the settings once (a missing value leaves it empty).
  TMidiLearnFileManager();
  // Writes what is still pending, so that nothing learnt is lost.
  ~TMidiLearnFileManager() override;

  TMidiLearnFileManager(const TMidiLearnFileManager&) = delete;
  TMidiLearnFileManager& operator=(const TMidiLearnFileManager&) = delete;

  // Fills Table from the custom file if it exists, else from the factory file. A refused or
  // unreadable file is reported and gives a table of -1; no file at all gives -1 silently.
  // Entries outside 0..18 are read as -1. Answers whether a file was accepted.
  bool ReadAssignments(std::int32_t (&Table)[kControllerCount]) override;
  // Audio thread: stores a snapshot of Table to be written by FlushPendingWrites. Never blocks,
  // allocates or touches a file.
  void WriteAssignments(const std::int32_t (&Table)[kControllerCount]) noexcept override;
  // Asks the user; only Yes deletes the custom file (and drops a snapshot not yet written).
  void DeleteCustomAssignments() override;

  // User-interface thread: writes the latest snapshot to the custom file if it has not been
  // written yet. A failed write is reported once (the table stays in memory) and not retried
  // until the table changes again. Answers false when the latest snapshot could not be written.
  bool FlushPendingWrites() noexcept override;
  bool HasPendingWrite() const;

  const std::string& InstallFolder() const { return FInstallFolder; }
  std::string CustomFileName() const;
  std::string FactoryFileName() const;

 private:
  // Copies a consistent snapshot; false when the audio thread kept writing meanwhile.
  bool TakeSnapshot(std::int32_t (&Table)[kControllerCount], std::uint32_t& Sequence) const;

  std::string FInstallFolder;
  // Odd while the audio thread is writing the snapshot; grows by 2 with each snapshot.
  std::atomic<std::uint32_t> FSnapshotSequence{0};
  std::atomic<std::int32_t> FSnapshot[kControllerCount];
  // User-interface thread only: the snapshot last written, and the one whose write failed.
  std::uint32_t FWrittenSequence = 0;
  std::uint32_t FFailedSequence = 0;
};

// Writes a complete assignment file (version 1) safely: a temporary file beside it is renamed
// over it when complete. Answers whether it was written.
bool WriteAssignmentFile(const std::string& FileName, const std::int32_t (&Table)[128]);
