// Programs and state chunks through the host interface.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "presets/PresetTestSupport.h"
#include "presets/PresetsFileManager.h"
#include "model/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

using testhost::TPluginInstance;
using testhost::TPluginLibrary;
using TBytes = std::vector<std::uint8_t>;
using testsupport::TTempFolder;

// Index 1 asks for the current program and 0 for the bank. The bytes are copied out of the
// plug-in's buffer. A size of zero or less, or a null pointer, gives an empty vector.
TBytes GetChunk(TPluginInstance& plugin, bool program) {
  void* data = nullptr;
  const vst::IntPtr size = plugin.Dispatch(vst::effGetChunk, program ? 1 : 0, 0, &data);
  if (size <= 0 || data == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return TBytes(bytes, bytes + size);
}

// The chunk is taken by value so that data() is the non-const pointer the dispatcher wants. The
// tests read a result of 1 as accepted and 0 as refused.
vst::IntPtr SetChunk(TPluginInstance& plugin, TBytes chunk, bool program) {
  return plugin.Dispatch(vst::effSetChunk, program ? 1 : 0, static_cast<vst::IntPtr>(chunk.size()), chunk.data());
}

// 8192 bytes hold the 3404-byte bank. Any zlib failure, including a stream that inflates to more
// than that, gives an empty vector, which compares unequal to every expected record.
TBytes Inflate(const TBytes& stream) {
  TBytes plain(8192);
  uLongf length = plain.size();
  if (uncompress(plain.data(), &length, stream.data(), stream.size()) != Z_OK) return {};
  plain.resize(length);
  return plain;
}

// compressBound gives compress2 room for the worst case, and the stream is then trimmed to the
// length compress2 reports. 9 is zlib's strongest level.
TBytes Deflate(const TBytes& plain) {
  TBytes stream(compressBound(plain.size()));
  uLongf length = stream.size();
  compress2(stream.data(), &length, plain.data(), plain.size(), 9);
  stream.resize(length);
  return stream;
}

class Programs : public ::testing::Test {
 protected:
  TPluginLibrary stereo{testhost::PluginPath("ZUL5_Stereo")};
  TPluginLibrary mono{testhost::PluginPath("ZUL5_Mono_SC")};
};

TEST_F(Programs, FactoryProgramsAreThereAfterConstruction) {
  TPluginInstance plugin(stereo);
  EXPECT_EQ(plugin.Dispatch(vst::effGetProgram), 0);
  EXPECT_EQ(plugin.Text(vst::effGetProgramName), "Noise Gate");
  char name[64] = {0};
  EXPECT_EQ(plugin.Dispatch(vst::effGetProgramNameIndexed, 10, 0, name), 1);
  EXPECT_STREQ(name, "Amplifier Breakdown");
}

// The new program's values show through getParameter at once, with no audio block in between.
TEST_F(Programs, ProgramChangeIsSeenAtOnceByTheHost) {
  TPluginInstance plugin(stereo);
  plugin.Dispatch(vst::effSetProgram, 0, 5);
  EXPECT_EQ(plugin.GetParameter(kParamSideChain), 1.0f);
  EXPECT_EQ(plugin.Text(vst::effGetProgramName), "MIDI Gate I");
}

// An edit to program 0 must survive a switch to program 3, whose Attack is 0.46, and back again:
// each slot keeps its own changes.
TEST_F(Programs, SlotsAreLiveMemory) {
  TPluginInstance plugin(stereo);
  plugin.SetParameter(kParamAttack, 0.123f);
  plugin.Dispatch(vst::effSetProgram, 0, 3);
  EXPECT_EQ(plugin.GetParameter(kParamAttack), 0.46f);
  plugin.Dispatch(vst::effSetProgram, 0, 0);
  EXPECT_EQ(plugin.GetParameter(kParamAttack), 0.123f);
}

TEST_F(Programs, SetParameterClampsToTheUnitRange) {
  TPluginInstance plugin(stereo);
  // NaN is stored as 0 and each infinity as the nearest end of 0..1. Values already inside 0..1
  // are stored unchanged.
  const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {INFINITY, 1.0f},
                                           {-INFINITY, 0.0f}, {0.3f, 0.3f}};
  for (const auto& [value, stored] : cases) {
    plugin.SetParameter(kParamThreshold, value);
    EXPECT_EQ(plugin.GetParameter(kParamThreshold), stored) << value;
  }
  const float before = plugin.GetParameter(kParamReserved2);
  plugin.SetParameter(19, 0.5f);
  EXPECT_EQ(plugin.GetParameter(kParamReserved2), before);
  EXPECT_EQ(plugin.GetParameter(25), 0.0f);
}

TEST_F(Programs, NamesAreCutToTwentyFourCharacters) {
  TPluginInstance plugin(stereo);
  std::string name = "abcdefghijklmnopqrstuvwxyz0123";
  plugin.Dispatch(vst::effSetProgramName, 0, 0, name.data());
  EXPECT_EQ(plugin.Text(vst::effGetProgramName), "abcdefghijklmnopqrstuvwx");
}

// Program 0 gets a new Ratio and name, then program 7 becomes current with a new Hold. The chunk
// so carries edits in two slots and a current program other than 0.
TEST_F(Programs, BankChunkRoundTripRestoresEverySlotAndTheCurrentProgram) {
  TPluginInstance source(stereo);
  source.SetParameter(kParamRatio, 0.77f);
  std::string name = "My vocal gate";
  source.Dispatch(vst::effSetProgramName, 0, 0, name.data());
  source.Dispatch(vst::effSetProgram, 0, 7);
  source.SetParameter(kParamHold, 0.01f);
  const TBytes chunk = GetChunk(source, false);
  const TBytes plain = Inflate(chunk);
  // 3404 bytes are 16 slots of 212 (3392) plus 12 more. The current program sits at offset 3396,
  // as a later test uses, and the last four bytes must be zero.
  ASSERT_EQ(plain.size(), 3404u);
  EXPECT_EQ(std::memcmp(plain.data() + 3400, "\0\0\0\0", 4), 0);

  // A chunk made by one build loads into every build.
  for (TPluginLibrary* library : {&stereo, &mono}) {
    // A fresh instance of each build must accept the chunk, make program 7 current and export a
    // bank equal byte for byte to the one loaded.
    TPluginInstance target(*library);
    ASSERT_EQ(SetChunk(target, chunk, false), 1);
    EXPECT_EQ(target.Dispatch(vst::effGetProgram), 7);
    EXPECT_EQ(target.GetParameter(kParamHold), 0.01f);
    EXPECT_EQ(Inflate(GetChunk(target, false)), plain);
    char restored[64] = {0};
    target.Dispatch(vst::effGetProgramNameIndexed, 0, 0, restored);
    EXPECT_STREQ(restored, "My vocal gate");
  }
}

// Program 3 of the source goes into slot 9 of the target. Only the 212 bytes at 9 × 212 = 1908 of
// the inflated bank may change, and the slot's name comes with them.
TEST_F(Programs, ProgramChunkReplacesOnlyTheCurrentSlot) {
  TPluginInstance source(stereo);
  source.Dispatch(vst::effSetProgram, 0, 3);
  const TBytes chunk = GetChunk(source, true);
  ASSERT_EQ(Inflate(chunk).size(), 212u);

  TPluginInstance target(stereo);
  target.Dispatch(vst::effSetProgram, 0, 9);
  const TBytes before = Inflate(GetChunk(target, false));
  ASSERT_EQ(SetChunk(target, chunk, true), 1);
  EXPECT_EQ(target.Text(vst::effGetProgramName), "Voice-over");
  const TBytes after = Inflate(GetChunk(target, false));
  for (int slot = 0; slot < 16; ++slot) {
    const bool same = std::memcmp(before.data() + slot * 212, after.data() + slot * 212, 212) == 0;
    EXPECT_EQ(same, slot != 9) << "slot " << slot;
  }
}

// The float at byte 104, which the test treats as the version, becomes 2.0, and Ratio becomes 1.5.
// The load must still succeed and keep 1.5, where setParameter would clamp it.
TEST_F(Programs, ChunkWithAnyVersionLoadsAndValuesAreNotClamped) {
  TPluginInstance plugin(stereo);
  TBytes record = Inflate(GetChunk(plugin, true));
  const float version = 2.0f, value = 1.5f;
  std::memcpy(record.data() + 104, &version, 4);
  std::memcpy(record.data() + 4 * kParamRatio, &value, 4);
  ASSERT_EQ(SetChunk(plugin, Deflate(record), true), 1);
  EXPECT_EQ(plugin.GetParameter(kParamRatio), 1.5f);
}

// Offset 3396 holds the current program. 16, -1 and 2^30 lie outside 0..15 and must make program 0
// current, while 7 is taken as it is. Only that field changes between loads.
TEST_F(Programs, BankChunkWithACurrentProgramOutOfRangeMakesProgramZeroCurrent) {
  TPluginInstance plugin(stereo);
  plugin.Dispatch(vst::effSetProgram, 0, 4);
  TBytes bank = Inflate(GetChunk(plugin, false));
  for (const std::int32_t current : {16, -1, 1 << 30, 7}) {
    std::memcpy(bank.data() + 3396, &current, 4);
    ASSERT_EQ(SetChunk(plugin, Deflate(bank), false), 1);
    EXPECT_EQ(plugin.Dispatch(vst::effGetProgram), current == 7 ? 7 : 0) << current;
  }
}

// Program 6 with an edited Knee is the state that every refused chunk must leave as it was, all
// bank bytes included.
TEST_F(Programs, BadChunksAreRefusedAndChangeNothing) {
  TPluginInstance plugin(stereo);
  plugin.Dispatch(vst::effSetProgram, 0, 6);
  plugin.SetParameter(kParamKnee, 0.9f);
  const TBytes before = Inflate(GetChunk(plugin, false));
  std::mt19937 random(5);
  TBytes noise(300);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  TBytes truncated = Deflate(TBytes(212, 3));
  truncated.resize(truncated.size() / 2);
  struct TCase {
    const char* What;
    TBytes Chunk;
    bool Program;
  };
  // Sizes are judged after inflating. 211 and 213 bytes are valid streams of the wrong length.
  // 3404 and 212 bytes are a bank and a program handed to the other kind of load. 3392 bytes are
  // the 16 slots without the trailing 12 bytes.
  const TCase cases[] = {
      {"211-byte program", Deflate(TBytes(211, 1)), true},
      {"213-byte program", Deflate(TBytes(213, 1)), true},
      {"bank as program", Deflate(TBytes(3404, 1)), true},
      {"bank file payload as bank", Deflate(TBytes(3392, 1)), false},
      {"program as bank", Deflate(TBytes(212, 1)), false},
      {"random bytes", noise, true},
      {"random bytes bank", noise, false},
      {"truncated stream", truncated, true},
      {"one byte", TBytes{0x78}, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SetChunk(plugin, c.Chunk, c.Program), 0) << c.What;
    EXPECT_EQ(plugin.Dispatch(vst::effGetProgram), 6) << c.What;
    EXPECT_EQ(Inflate(GetChunk(plugin, false)), before) << c.What;
  }
  // An empty chunk and a null pointer are refused as well.
  EXPECT_EQ(plugin.Dispatch(vst::effSetChunk, 0, 0, noise.data()), 0);
  EXPECT_EQ(plugin.Dispatch(vst::effSetChunk, 1, 100, nullptr), 0);
}

// The pointer from the first getChunk is read again after a setParameter and a program change. Its
// bytes must still match the copy taken at once.
TEST_F(Programs, GetChunkBufferStaysValidUntilTheNextCall) {
  TPluginInstance plugin(stereo);
  void* first = nullptr;
  const vst::IntPtr size = plugin.Dispatch(vst::effGetChunk, 1, 0, &first);
  const TBytes copy(static_cast<std::uint8_t*>(first), static_cast<std::uint8_t*>(first) + size);
  plugin.SetParameter(kParamThreshold, 0.2f);  // other calls in between leave it alone
  plugin.Dispatch(vst::effSetProgram, 0, 2);
  EXPECT_EQ(TBytes(static_cast<std::uint8_t*>(first), static_cast<std::uint8_t*>(first) + size), copy);
}

// Damaged programs: a value outside 0..1, NaN or an infinity in a loaded program is kept as
// loaded (getParameter, getChunk), but the processing takes it as the nearest end of 0..1 or,
// for NaN, as the parameter's default: the output stays finite and the gate still follows its
// key. Every parameter and damaged value, loaded three ways, in all three builds.
enum class TLoadRoute { ProgramChunk, BankChunk, ProgramFile };

struct TBuildPins {
  const char* Name;
  int Inputs, Outputs;
};

// Writes the float's raw bytes in host byte order at Offset. Offset + 4 must lie within Bytes.
void PutValue(TBytes& bytes, std::size_t offset, float value) { std::memcpy(bytes.data() + offset, &value, 4); }

// The current program with a -40 dB gate keyed by the main input, effect on, listen off.
TBytes PlainGateProgram(TPluginInstance& plugin) {
  // Starts from the current 212-byte record so that the fields after the parameters stay valid,
  // then overwrites the first kNumParams floats, four bytes each.
  TBytes record = Inflate(GetChunk(plugin, true));
  const float values[kNumParams] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f,
                                    0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 60.0f / 127.0f, 61.0f / 127.0f, 0.5f, 0.5f};
  for (int i = 0; i < kNumParams; ++i) PutValue(record, 4 * static_cast<std::size_t>(i), values[i]);
  return record;
}

// Loads Record, with one value damaged, into the current program slot by Route.
void LoadDamaged(TPluginInstance& plugin, const TBytes& record, TLoadRoute route, const TTempFolder& folder) {
  switch (route) {
    case TLoadRoute::ProgramChunk:
      ASSERT_EQ(SetChunk(plugin, Deflate(record), true), 1);
      break;
    // The record goes into slot 3 at byte 3 × 212 = 636, and the current-program field at 3396 is
    // set to 3, so loading the bank makes the damaged slot current.
    case TLoadRoute::BankChunk: {
      TBytes bank = Inflate(GetChunk(plugin, false));
      constexpr std::int32_t kSlot = 3;
      std::memcpy(bank.data() + kSlot * record.size(), record.data(), record.size());
      std::memcpy(bank.data() + 3396, &kSlot, 4);
      ASSERT_EQ(SetChunk(plugin, Deflate(bank), false), 1);
      ASSERT_EQ(plugin.Dispatch(vst::effGetProgram), kSlot);
      break;
    }
    case TLoadRoute::ProgramFile: {
      // Only the first kProgramSize bytes go into the file. The file is then loaded by path
      // through the vendor-specific opcode 'QvLd', which must return 1.
      std::uint8_t bytes[TPresetsFileManager::kProgramSize];
      std::memcpy(bytes, record.data(), sizeof bytes);
      std::string file = folder.File("damaged.qvp");
      std::filesystem::remove(file);  // a new file each time, so no question to overwrite
      ASSERT_TRUE(TPresetsFileManager().WriteProgramFile(file, bytes));
      ASSERT_EQ(plugin.Dispatch(vst::effVendorSpecific, vst::FourCC('Q', 'v', 'L', 'd'), 0, file.data()), 1);
      break;
    }
  }
}

// 1.5 s of a 1 kHz tone at -1 dBFS on every input, the two MIDI key notes held: the ratio of
// output to input over its last 0.1 s; -1 if any output sample is not finite.
double GainOnALoudKey(TPluginInstance& plugin, const TBuildPins& build) {
  // kFrames is 66150 and kTail is 4410 (0.1 s). Blocks of 512 run while offset < 66150, so the
  // last block ends at 66560 and the sums cover the 4820 frames from 61740 on.
  constexpr int kBlock = 512, kFrames = 44100 * 3 / 2, kTail = 4410;
  // Both notes start at frame 0 with velocity 127 and are never released, so the key stays held
  // for the whole run.
  plugin.SendMidi({{0, 0x90, 60, 127}, {0, 0x90, 61, 127}});
  std::vector<std::vector<float>> in(static_cast<std::size_t>(build.Inputs), std::vector<float>(kBlock));
  std::vector<std::vector<float>> out(static_cast<std::size_t>(build.Outputs), std::vector<float>(kBlock));
  double inSum = 0.0, outSum = 0.0;
  for (int offset = 0; offset < kFrames; offset += kBlock) {
    for (int i = 0; i < kBlock; ++i) {
      // 0.9 is about -1 dBFS. Every input gets the same tone, so the side-chain inputs carry it
      // too.
      const auto tone = static_cast<float>(0.9 * std::sin(2.0 * 3.14159265358979 * 1000.0 * (offset + i) / 44100.0));
      for (auto& channel : in) channel[static_cast<std::size_t>(i)] = tone;
    }
    plugin.ProcessReplacing(in, out, kBlock);
    for (int i = 0; i < kBlock; ++i) {
      for (const auto& channel : out) {
        // One non-finite sample on any output ends the run with -1, which the caller's ASSERT_GE
        // rejects.
        if (!std::isfinite(channel[static_cast<std::size_t>(i)])) return -1.0;
      }
      if (offset + i >= kFrames - kTail) {
        inSum += std::fabs(static_cast<double>(in[0][static_cast<std::size_t>(i)]));
        outSum += std::fabs(static_cast<double>(out[0][static_cast<std::size_t>(i)]));
      }
    }
  }
  return outSum / inSum;
}

// The loops cover 3 builds × kNumParams parameters × 7 values × 3 routes, on one instance per
// build that each load overwrites.
TEST(DamagedPrograms, ValuesOutOfRangeNeverReachTheSignalPath) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float damagedValues[] = {-4.6e33f, -1.0f, 2.0f, 2048.0f, std::numeric_limits<float>::quiet_NaN(), kInf, -kInf};
  const TBuildPins builds[] = {{"ZUL5_Stereo", 2, 2}, {"ZUL5_Stereo_SC", 4, 2}, {"ZUL5_Mono_SC", 2, 1}};
  const TLoadRoute routes[] = {TLoadRoute::ProgramChunk, TLoadRoute::BankChunk, TLoadRoute::ProgramFile};
  const char* const routeNames[] = {"program chunk", "bank chunk", ".qvp file"};
  TTempFolder folder;
  for (const TBuildPins& build : builds) {
    TPluginLibrary library(testhost::PluginPath(build.Name));
    TPluginInstance plugin(library);
    plugin.Start();
    const TBytes plain = PlainGateProgram(plugin);
    for (int index = 0; index < kNumParams; ++index) {
      for (const float damaged : damagedValues) {
        for (const TLoadRoute route : routes) {
          SCOPED_TRACE(testing::Message() << build.Name << ", " << ParameterNames[index] << " = " << damaged << ", "
                                          << routeNames[static_cast<int>(route)]);
          TBytes record = plain;
          PutValue(record, 4 * static_cast<std::size_t>(index), damaged);
          LoadDamaged(plugin, record, route, folder);
          // What is stored stays as loaded.
          const float stored = plugin.GetParameter(index);
          // The values are compared as bits because NaN never equals itself under EXPECT_EQ. Bits
          // also require the stored value to be exactly the loaded one, sign included.
          ASSERT_EQ(std::memcmp(&stored, &damaged, 4), 0);
          ASSERT_EQ(Inflate(GetChunk(plugin, true)), record);

          const double gain = GainOnALoudKey(plugin, build);
          ASSERT_GE(gain, 0.0) << "output not finite";
          // Ducking taken as on turns the gate round: the loud key pulls the gain down to the range.
          const bool duckingOn = index == kParamDucking && damaged > 0.5f;
          if (duckingOn) {
            EXPECT_LT(gain, 0.1);
          } else {
            EXPECT_GT(gain, 0.25);
          }
        }
      }
    }
  }
}

}  // namespace
