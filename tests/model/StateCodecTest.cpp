/*
 * Checks the zlib helpers and the bank chunk encoder that the plug-in's saved state rests on. Each
 * program record is deflated at zlib level nine, and `DecompressExactly` accepts only an intact
 * stream whose inflated size is exactly the size the caller asks for. A bank chunk holds sixteen
 * records back to back, followed by a 12-byte trailer of version, current program and a reserved
 * word. `DecodeBankChunk` gives back byte-identical records.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "model/FactoryPrograms.h"
#include "model/StateCodec.h"

namespace {

// EXPECT_TRUE records a failure but carries on, so a failed compression hands an empty vector to
// the caller's checks.
std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& plain) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(CompressBuffer(plain, out));
  return out;
}

TEST(StateCodec, CompressedChunksAreLevelNineZlibStreams) {
  std::vector<std::uint8_t> plain(kProgramRecordSize, 7);
  const auto stream = Deflate(plain);
  // Six bytes is the smallest zlib stream: a 2-byte header plus the 4-byte Adler-32 trailer, so
  // the indexing below stays in range.
  ASSERT_GE(stream.size(), 6u);
  // RFC 1950 header: deflate, and FLEVEL 3 (maximum compression).
  EXPECT_EQ(stream[0] & 0x0F, 8);
  EXPECT_EQ(stream[1] >> 6, 3);
  std::vector<std::uint8_t> back;
  // The expected size has to be given up front; the refusal test below shows that one byte more or
  // less is rejected.
  ASSERT_TRUE(DecompressExactly(stream.data(), stream.size(), kProgramRecordSize, back));
  EXPECT_EQ(back, plain);
}

TEST(StateCodec, RefusesAnythingButAStreamOfExactlyTheExpectedSize) {
  struct TCase {
    const char* What;
    std::vector<std::uint8_t> Data;
  };
  // This stream is never a case on its own; it is only the base for the truncated and damaged
  // copies.
  const auto exact = Deflate(std::vector<std::uint8_t>(212, 1));
  auto truncated = exact;
  truncated.resize(truncated.size() - 3);
  auto damaged = exact;
  // Flipping a byte in the middle may still inflate to 212 bytes, so the trailer byte is broken as
  // well to make the failure certain.
  damaged[damaged.size() / 2] ^= 0x55;
  damaged.back() ^= 0xFF;  // the Adler-32 no longer matches
  const TCase cases[] = {
      {"211 bytes", Deflate(std::vector<std::uint8_t>(211, 1))},
      {"213 bytes", Deflate(std::vector<std::uint8_t>(213, 1))},
      {"a bank file's 3392 bytes", Deflate(std::vector<std::uint8_t>(3392, 1))},
      {"truncated stream", truncated},
      {"damaged stream", damaged},
      {"random bytes", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}},
      {"empty", {}},
  };
  for (const TCase& c : cases) {
    // The output starts non-empty, so the check below proves that every refusal clears it instead
    // of leaving old bytes behind.
    std::vector<std::uint8_t> plain{9, 9};
    EXPECT_FALSE(DecompressExactly(c.Data.data(), c.Data.size(), 212, plain)) << c.What;
    EXPECT_TRUE(plain.empty()) << c.What;
  }
}

TEST(StateCodec, BankChunkLayoutHasTrailerAfterTheSixteenRecords) {
  TProgramRecord programs[kNumPrograms]{};
  for (int i = 0; i < kNumPrograms; ++i) FillFactoryProgram(programs[i], i);
  // Filling with 0xEE shows any byte the encoder fails to write; the reserved word must come out
  // as zero.
  std::vector<std::uint8_t> bytes(kBankChunkSize, 0xEE);
  EncodeBankChunk(programs, kProgramVersion, 7, bytes.data());
  // 3404 is 16 × 212 = 3392 record bytes, plus three 4-byte trailer fields at 3392, 3396 and 3400.
  ASSERT_EQ(bytes.size(), 3404u);
  // Program index 5 starts at 5 × 212, and its name sits at offset 76 of the record; comparing 12
  // bytes also checks the NUL after the 11 characters.
  EXPECT_EQ(std::memcmp(bytes.data() + 5 * 212 + 76, "MIDI Gate I", 12), 0);
  std::uint32_t version;
  std::int32_t current, reserved;
  std::memcpy(&version, bytes.data() + 3392, 4);
  std::memcpy(&current, bytes.data() + 3396, 4);
  std::memcpy(&reserved, bytes.data() + 3400, 4);
  EXPECT_EQ(version, 0x3F828F5Cu);
  EXPECT_EQ(current, 7);
  EXPECT_EQ(reserved, 0);

  TProgramRecord decoded[kNumPrograms]{};
  float decodedVersion = 0;
  std::int32_t decodedCurrent = -1;
  // The decoded records must match the originals byte for byte, padding included, since memcmp
  // covers the whole array.
  DecodeBankChunk(bytes.data(), decoded, decodedVersion, decodedCurrent);
  EXPECT_EQ(std::memcmp(decoded, programs, sizeof programs), 0);
  EXPECT_EQ(decodedCurrent, 7);
}

}  // namespace
