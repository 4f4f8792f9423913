// The renderer's own parts without a plug-in: the MIDI file reader, the level meter with its
// gain figures, and the names of the ZUL-5 stepped values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tools/ToolTestSupport.h"
#include "tools/render/LevelMeter.h"
#include "tools/render/MidiFile.h"
#include "tools/render/RenderError.h"
#include "tools/render/Zul5Plugin.h"

namespace {

using namespace tooltest;
using zul5::render::ParseMidiFile;
using zul5::render::TRenderError;
using zul5::render::TTimedMidiMessage;

struct TExpectedMessage {
  std::int64_t Frame;
  std::uint8_t Status, Data1, Data2;
};

void ExpectMessages(const std::vector<TTimedMidiMessage>& messages, const std::vector<TExpectedMessage>& expected) {
  ASSERT_EQ(messages.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(messages[i].Frame, expected[i].Frame);
    EXPECT_EQ(messages[i].Bytes[0], expected[i].Status);
    EXPECT_EQ(messages[i].Bytes[1], expected[i].Data1);
    EXPECT_EQ(messages[i].Bytes[2], expected[i].Data2);
  }
}

TEST(MidiFileReader, Format0WithRunningStatusMetaAndSysexBetween) {
  // 96 ticks per quarter at the default 120 BPM: a tick is 5.2083 ms, 229.6875 frames at 44.1 kHz.
  TMidiTrack track;
  track.Event(0, {0x91, 60, 100})
      .Event(10, {0xF0, 0x03, 0x7E, 0x01, 0xF7})  // system exclusive, skipped
      .Event(6, {62, 90})                           // running status survives it
      .Event(0, {0xFF, 0x01, 0x02, 'h', 'i'})       // text, skipped
      .Event(16, {0xC1, 5})                         // one data byte
      .Event(1, {0xB1, 7, 64});
  ExpectMessages(ParseMidiFile(MidiFileBytes(0, 96, {track}), 44100, "test"),
                 {{0, 0x91, 60, 100}, {3675, 0x91, 62, 90}, {7350, 0xC1, 5, 0}, {7580, 0xB1, 7, 64}});
}

TEST(MidiFileReader, Format1MergesTracksAndHonoursEveryTempoChange) {
  TMidiTrack tempo;
  tempo.Tempo(0, 600000).Tempo(480, 300000).Tempo(960, 1000000);
  TMidiTrack first, second;
  first.Event(480, {0x90, 60, 1}).Event(960, {0x80, 60, 0});  // ticks 480 and 1440
  second.Event(480, {0x90, 61, 2}).Event(720, {0x90, 62, 3}).Event(480, {0x90, 63, 4});  // 480, 1200, 1680
  // 480 ticks at 0.6 s per quarter, 960 at 0.3 s, then 1 s per quarter; at 48 kHz:
  // 480 -> 0.6 s = 28800, 1200 -> 0.6 + 0.45 = 50400, 1440 -> 1.2 s = 57600, 1680 -> 1.7 s = 81600.
  ExpectMessages(ParseMidiFile(MidiFileBytes(1, 480, {tempo, first, second}), 48000, "test"),
                 {{28800, 0x90, 60, 1}, {28800, 0x90, 61, 2}, {50400, 0x90, 62, 3}, {57600, 0x80, 60, 0}, {81600, 0x90, 63, 4}});
}

TEST(MidiFileReader, SmpteTimeBaseIgnoresTempo) {
  TMidiTrack track;
  track.Tempo(0, 250000).Event(1000, {0x90, 60, 1}).Event(441, {0x90, 61, 1});
  // 25 frames per second x 40 ticks: 1000 ticks per second.
  ExpectMessages(ParseMidiFile(MidiFileBytes(0, 0xE728, {track}), 44100, "test"), {{44100, 0x90, 60, 1}, {63548, 0x90, 61, 1}});
}

TEST(MidiFileReader, DamagedFilesAreRefusedWithTheReason) {
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Reason;
  };
  TMidiTrack good;
  good.Event(0, {0x90, 60, 100});
  const auto valid = MidiFileBytes(0, 96, {good});
  auto truncated = valid;
  truncated.resize(truncated.size() - 3);
  auto missingTrack = MidiFileBytes(1, 96, {good});
  missingTrack[11] = 2;  // announces two tracks
  auto format2 = valid;
  format2[9] = 2;
  TMidiTrack dataFirst, longNumber, statusAsData, systemCommon;
  dataFirst.Event(0, {60, 100});
  longNumber.Event(0, {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});  // a text length of five bytes
  statusAsData.Event(0, {0x90, 0x90, 100});
  systemCommon.Event(0, {0xF2, 0, 0});
  const TCase cases[] = {
      {"NoHeader", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a Standard MIDI File"},
      {"Truncated", truncated, "longer than the rest of the file"},
      {"MissingTrack", missingTrack, "holds 1 of its 2 tracks"},
      {"Format2", format2, "format 2"},
      {"DataBeforeStatus", MidiFileBytes(0, 96, {dataFirst}), "before any status byte"},
      {"LongVariableNumber", MidiFileBytes(0, 96, {longNumber}), "runs over four bytes"},
      {"StatusWhereDataBelongs", MidiFileBytes(0, 96, {statusAsData}), "where a data byte belongs"},
      {"SystemCommonMessage", MidiFileBytes(0, 96, {systemCommon}), "no place in a file"},
      {"ZeroDivision", MidiFileBytes(0, 0, {good}), "division is zero"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    try {
      ParseMidiFile(test.Bytes, 44100, "x.mid");
      ADD_FAILURE() << "accepted";
    } catch (const TRenderError& error) {
      EXPECT_NE(std::string(error.what()).find(test.Reason), std::string::npos) << error.what();
    }
  }
}

TEST(LevelMeter, PeakRmsAndAttenuatedShareOfKnownSignals) {
  constexpr int kFrames = 44100;
  constexpr int kWindow = 441;
  std::vector<float> sine(kFrames), quieter(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    sine[i] = 0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 1000.0 * i / 44100.0));
    // The second half lies 12 dB down, the first only 3 dB.
    quieter[i] = sine[i] * (i < kFrames / 2 ? 0.70795f : 0.25119f);
  }
  const float* in[1] = {sine.data()};
  const float* out[1] = {quieter.data()};
  zul5::render::TLevelMeter input(1, kWindow), output(1, kWindow);
  // Fed in uneven pieces, so windows are split across calls.
  for (int done = 0; done < kFrames; done += 1000) {
    const int length = std::min(1000, kFrames - done);
    const float* inPiece[1] = {in[0] + done};
    const float* outPiece[1] = {out[0] + done};
    input.Add(inPiece, length);
    output.Add(outPiece, length);
  }
  input.Finish();
  output.Finish();
  EXPECT_NEAR(input.PeakDb(), -6.02, 0.01);
  EXPECT_NEAR(input.RmsDb(), -9.03, 0.01);
  EXPECT_EQ(input.WindowPower().size(), 100u);
  EXPECT_NEAR(zul5::render::AttenuatedShare(input, output, 6.0), 0.5, 0.011);
  // 12 dB down in the second half is the deepest cut; 3 dB in the first half.
  EXPECT_NEAR(zul5::render::MaxAttenuationDb(input, output), 12.0, 0.01);
  const auto gains = zul5::render::WindowGainDb(input, output);
  ASSERT_EQ(gains.size(), 100u);
  EXPECT_NEAR(gains[10], -3.0, 0.01);
  EXPECT_NEAR(gains[90], -12.0, 0.01);
}

// Windows without signal at the input carry no gain; a silenced output is an infinite cut.
TEST(LevelMeter, GainIsUndefinedWithoutInputAndInfiniteForSilencedOutput) {
  std::vector<float> in(882, 0.0f), out(882, 0.0f);
  for (int i = 441; i < 882; ++i) in[i] = 0.25f;
  const float* inPointer[1] = {in.data()};
  const float* outPointer[1] = {out.data()};
  zul5::render::TLevelMeter input(1, 441), output(1, 441);
  input.Add(inPointer, 882);
  output.Add(outPointer, 882);
  input.Finish();
  output.Finish();
  const auto gains = zul5::render::WindowGainDb(input, output);
  ASSERT_EQ(gains.size(), 2u);
  EXPECT_TRUE(std::isnan(gains[0]));
  EXPECT_TRUE(std::isinf(gains[1]) && gains[1] < 0);
  EXPECT_TRUE(std::isinf(zul5::render::MaxAttenuationDb(input, output)));
}

// The names the manual gives to stepped values become the numbers the display shows; anything
// else passes unchanged, to be matched against the display.
TEST(Zul5Values, ManualNamesBecomeDisplayNumbers) {
  struct TCase {
    const char* Parameter;
    const char* Value;
    const char* Expected;
  };
  const TCase cases[] = {{"SideChn", "Int", "0"},       {"SideChn", "ext", "1"},         {"SideChn", "MIDI", "2"},
                         {"sidechn", "External", "1"},  {"SideChn", "1", "1"},           {"MIDI Ch", "All", "0"},
                         {"MIDI Ch", "16", "16"},       {"Low Key", "C4", "60"},         {"Low Key", "C#4", "61"},
                         {"High Key", "Db4", "61"},     {"High Key", "A4", "69"},        {"Low Key", "C-1", "0"},
                         {"Low Key", "G9", "127"},      {"Low Key", "60", "60"},         {"Low Key", "H4", "H4"},
                         {"Thrshold", "Int", "Int"},    {"Ratio", "C4", "C4"}};
  for (const TCase& test : cases) {
    EXPECT_EQ(zul5::render::TranslateZul5Value(test.Parameter, test.Value), test.Expected) << test.Parameter << "=" << test.Value;
  }
}

}  // namespace
