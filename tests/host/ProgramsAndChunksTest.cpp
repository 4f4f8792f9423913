// Programs and state chunks through the host interface.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "shell/ParameterTable.h"
#include "support/PluginHost.h"

namespace {

using testhost::TPluginInstance;
using testhost::TPluginLibrary;
using TBytes = std::vector<std::uint8_t>;

TBytes GetChunk(TPluginInstance& plugin, bool program) {
  void* data = nullptr;
  const vst::IntPtr size = plugin.Dispatch(vst::effGetChunk, program ? 1 : 0, 0, &data);
  if (size <= 0 || data == nullptr) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return TBytes(bytes, bytes + size);
}

vst::IntPtr SetChunk(TPluginInstance& plugin, TBytes chunk, bool program) {
  return plugin.Dispatch(vst::effSetChunk, program ? 1 : 0, static_cast<vst::IntPtr>(chunk.size()), chunk.data());
}

TBytes Inflate(const TBytes& stream) {
  TBytes plain(8192);
  uLongf length = plain.size();
  if (uncompress(plain.data(), &length, stream.data(), stream.size()) != Z_OK) return {};
  plain.resize(length);
  return plain;
}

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

TEST_F(Programs, ProgramChangeIsSeenAtOnceByTheHost) {
  TPluginInstance plugin(stereo);
  plugin.Dispatch(vst::effSetProgram, 0, 5);
  EXPECT_EQ(plugin.GetParameter(kParamSideChain), 1.0f);
  EXPECT_EQ(plugin.Text(vst::effGetProgramName), "MIDI Gate I");
}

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

TEST_F(Programs, BankChunkRoundTripRestoresEverySlotAndTheCurrentProgram) {
  TPluginInstance source(stereo);
  source.SetParameter(kParamRatio, 0.77f);
  std::string name = "My vocal gate";
  source.Dispatch(vst::effSetProgramName, 0, 0, name.data());
  source.Dispatch(vst::effSetProgram, 0, 7);
  source.SetParameter(kParamHold, 0.01f);
  const TBytes chunk = GetChunk(source, false);
  const TBytes plain = Inflate(chunk);
  ASSERT_EQ(plain.size(), 3404u);
  EXPECT_EQ(std::memcmp(plain.data() + 3400, "\0\0\0\0", 4), 0);

  // A chunk made by one build loads into every build.
  for (TPluginLibrary* library : {&stereo, &mono}) {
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

TEST_F(Programs, ChunkWithAnyVersionLoadsAndValuesAreNotClamped) {
  TPluginInstance plugin(stereo);
  TBytes record = Inflate(GetChunk(plugin, true));
  const float version = 2.0f, value = 1.5f;
  std::memcpy(record.data() + 104, &version, 4);
  std::memcpy(record.data() + 4 * kParamRatio, &value, 4);
  ASSERT_EQ(SetChunk(plugin, Deflate(record), true), 1);
  EXPECT_EQ(plugin.GetParameter(kParamRatio), 1.5f);
}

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

TEST_F(Programs, GetChunkBufferStaysValidUntilTheNextCall) {
  TPluginInstance plugin(stereo);
  void* first = nullptr;
  const vst::IntPtr size = plugin.Dispatch(vst::effGetChunk, 1, 0, &first);
  const TBytes copy(static_cast<std::uint8_t*>(first), static_cast<std::uint8_t*>(first) + size);
  plugin.SetParameter(kParamThreshold, 0.2f);  // other calls in between leave it alone
  plugin.Dispatch(vst::effSetProgram, 0, 2);
  EXPECT_EQ(TBytes(static_cast<std::uint8_t*>(first), static_cast<std::uint8_t*>(first) + size), copy);
}

}  // namespace
