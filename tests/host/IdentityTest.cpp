// What each deliverable announces to a host, read through its exported entry point exactly as
// a host reads it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <string>

#include "support/PluginHost.h"

namespace {

using testhost::TPluginInstance;
using testhost::TPluginLibrary;

// One row per built plug-in: the library file name, the text it must give for effGetEffectName,
// and the unique ID and pin counts its AEffect record must carry. Only these fields differ between
// builds.
struct TBuild {
  const char* Name;
  const char* EffectName;  // what hosts list; files and chunks keep "ZUL-5"
  vst::Int32 UniqueID;
  vst::Int32 Inputs;
  vst::Int32 Outputs;
};

// Each row becomes its own instantiation of the Identity suite, named after Name. The mono
// side-chain build takes two inputs to one output, and the stereo side-chain build takes four
// inputs to two outputs.
const TBuild kBuilds[] = {
    {"ZUL5_Mono_SC", "ZUL-5 Mono SC", 0x5176316D, 2, 1},
    {"ZUL5_Stereo_SC", "ZUL-5 Stereo SC", 0x51763173, 4, 2},
    {"ZUL5_Stereo", "ZUL-5 Stereo", 0x5176316E, 2, 2},
};

class Identity : public ::testing::TestWithParam<TBuild> {
 protected:
  // Either step failing aborts the test, so no test body ever runs without a loaded library and a
  // non-null effect.
  void SetUp() override {
    library = std::make_unique<TPluginLibrary>(testhost::PluginPath(GetParam().Name));
    ASSERT_TRUE(library->Loaded()) << GetParam().Name;
    plugin = std::make_unique<TPluginInstance>(*library);
    ASSERT_NE(plugin->Effect(), nullptr);
  }
  // The instance is released first because it was created from the library, and it must be torn
  // down while that library is still loaded.
  void TearDown() override {
    plugin.reset();
    library.reset();
  }
  std::unique_ptr<TPluginLibrary> library;
  std::unique_ptr<TPluginInstance> plugin;
};

// Program count, parameter count, flags, version and ratio are the same for every build; only the
// ID and pin counts come from the parameter.
TEST_P(Identity, RecordCarriesTheBuildsValues) {
  const vst::AEffect& e = *plugin->Effect();
  EXPECT_EQ(e.magic, vst::FourCC('V', 's', 't', 'P'));
  EXPECT_EQ(e.uniqueID, GetParam().UniqueID);
  EXPECT_EQ(e.numInputs, GetParam().Inputs);
  EXPECT_EQ(e.numOutputs, GetParam().Outputs);
  EXPECT_EQ(e.numPrograms, 16);
  EXPECT_EQ(e.numParams, 19);
  EXPECT_EQ(e.flags, 0x39);
  EXPECT_EQ(e.initialDelay, 0);
  EXPECT_EQ(e.version, 1);
  EXPECT_EQ(e.ioRatio, 1.0f);
  EXPECT_NE(e.processReplacing, nullptr);
  EXPECT_NE(e.process, nullptr);
}

TEST_P(Identity, HostQueriesAnswerAsDocumented) {
  EXPECT_EQ(plugin->Text(vst::effGetEffectName), GetParam().EffectName);
  EXPECT_EQ(plugin->Text(vst::effGetVendorString), "Quelvorn Audio");
  // The product string uses the process locale's decimal separator, as the ProductString test
  // shows. Forcing "C" here makes the expected "1.02" independent of whatever locale an earlier
  // test left behind.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(plugin->Text(vst::effGetProductString), "ZUL-5 Version: 1.02");
  EXPECT_EQ(plugin->Dispatch(vst::effGetVendorVersion), 1020);
  EXPECT_EQ(plugin->Dispatch(vst::effGetPlugCategory), 1);
  EXPECT_EQ(plugin->Dispatch(vst::effGetVstVersion), 2400);
  EXPECT_EQ(plugin->Dispatch(vst::effGetTailSize), 0);
  // The 17 real parameters are automation lanes; the two reserved ones and indices outside the
  // table are not.
  for (vst::Int32 i = -1; i <= 19; ++i)
    EXPECT_EQ(plugin->Dispatch(vst::effCanBeAutomated, i), i >= 0 && i < 17 ? 1 : 0) << "parameter " << i;
  // A fresh instance sits on program 0, "Noise Gate", with parameter 0 at its normalized maximum.
  EXPECT_EQ(plugin->Dispatch(vst::effGetProgram), 0);
  EXPECT_EQ(plugin->GetParameter(0), 1.0f);
  EXPECT_EQ(plugin->Text(vst::effGetProgramName), "Noise Gate");
}

TEST_P(Identity, CanDoIsExactAndCaseSensitive) {
  // Only the two exact strings are accepted. Near misses, such as a plural, a capital letter, a
  // missing last letter or all lower case, get -1, and so does the empty string.
  const std::pair<const char*, vst::IntPtr> cases[] = {
      {"receiveVstEvents", 1},       {"receiveVstMidiEvent", 1},  {"receiveVstMidiEvents", -1},
      {"ReceiveVstMidiEvent", -1},   {"receiveVstMidiEven", -1},  {"receivevstevents", -1},
      {"sendVstMidiEvent", -1},      {"", -1},                    {"bypass", -1},
  };
  for (const auto& [text, answer] : cases) {
    // Dispatch's pointer argument is a mutable one, so each literal goes through a writable copy.
    std::string copy = text;
    EXPECT_EQ(plugin->Dispatch(vst::effCanDo, 0, 0, copy.data()), answer) << '"' << text << '"';
  }
}

TEST_P(Identity, PinsAreLabelledFromOneAndUnknownPinsLeftUntouched) {
  for (const vst::Int32 opcode : {vst::effGetInputProperties, vst::effGetOutputProperties}) {
    const vst::Int32 count = opcode == vst::effGetInputProperties ? GetParam().Inputs : GetParam().Outputs;
    // The loop runs to count inclusive, so the last pass asks for one pin past the build's. For
    // the mono build's outputs, pin 0 must be answered and pin 1 refused.
    for (vst::Int32 pin = 0; pin <= count; ++pin) {
      vst::VstPinProperties properties;
      // The 0x5A fill and the marker arrangementType reveal which fields the plug-in writes: only
      // label and flags.
      std::memset(&properties, 0x5A, sizeof properties);
      properties.arrangementType = 77;
      const vst::IntPtr answer = plugin->Dispatch(opcode, pin, 0, &properties);
      if (pin < count) {
        EXPECT_EQ(answer, 1);
        // Labels count from one: pin 0 is "ZUL-5 1".
        EXPECT_EQ(std::string(properties.label), "ZUL-5 " + std::to_string(pin + 1));
        EXPECT_EQ(properties.flags, 3);
        EXPECT_EQ(properties.arrangementType, 77);  // left as the host supplied it
        EXPECT_EQ(properties.shortLabel[0], 0x5A);
      } else {
        // An unknown pin must leave the struct byte-for-byte equal to an identically prefilled
        // copy.
        vst::VstPinProperties untouched;
        std::memset(&untouched, 0x5A, sizeof untouched);
        untouched.arrangementType = 77;
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(std::memcmp(&properties, &untouched, sizeof properties), 0);
      }
    }
  }
}

// Recorded host calls are cleared first so that only those caused by resume (effMainsChanged with
// value 1) are counted.
TEST_P(Identity, ResumeAsksForMidiAndNothingElse) {
  plugin->Calls.clear();
  plugin->Dispatch(vst::effMainsChanged, 0, 1);
  ASSERT_EQ(plugin->Calls.size(), 1u);
  EXPECT_EQ(plugin->Calls[0].Opcode, vst::audioMasterWantMidi);
  EXPECT_EQ(plugin->Calls[0].Value, 1);
}

TEST_P(Identity, BothEntryNamesCreateInstances) {
  ASSERT_NE(library->Entry("main"), nullptr);
  TPluginInstance viaMain(*library, 2400, "main");
  ASSERT_NE(viaMain.Effect(), nullptr);
  EXPECT_EQ(viaMain.Effect()->uniqueID, GetParam().UniqueID);
}

// Whichever entry point is used, a host reporting version 0 must get a null effect.
TEST_P(Identity, HostThatAnswersVersionZeroGetsNoInstance) {
  for (const char* entry : {"main", "VSTPluginMain"}) {
    TPluginInstance refused(*library, 0, entry);
    EXPECT_EQ(refused.Effect(), nullptr) << entry;
  }
}

TEST_P(Identity, TextsNeverOverrunTheHostsBuffers) {
  struct TTextCall {
    vst::Int32 Opcode;
    vst::Int32 Index;
    std::size_t Limit;
  };
  // Each limit is the longest text allowed for that opcode: 8 for parameter texts, 24 for program
  // names, 32 for the effect name and 64 for vendor and product.
  const TTextCall calls[] = {
      {vst::effGetParamName, 16, 8},   {vst::effGetParamLabel, 2, 8},      {vst::effGetParamDisplay, 1, 8},
      {vst::effGetProgramName, 0, 24}, {vst::effGetEffectName, 0, 32},     {vst::effGetVendorString, 0, 64},
      {vst::effGetProductString, 0, 64},
  };
  for (const TTextCall& call : calls) {
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    plugin->Dispatch(call.Opcode, call.Index, 0, buffer);
    // strnlen is bounded by the buffer, so an unterminated answer measures 128 and fails the limit
    // check. The scan that follows starts past the terminator and requires every later byte to
    // still be '#'.
    const std::size_t length = strnlen(buffer, sizeof buffer);
    EXPECT_LE(length, call.Limit) << call.Opcode;
    for (std::size_t i = length + 1; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << call.Opcode;
  }
}

TEST_P(Identity, NullPointersAndBadIndicesAreAnsweredNotDereferenced) {
  for (const vst::Int32 opcode :
       {vst::effGetParamName, vst::effGetParamLabel, vst::effGetParamDisplay, vst::effGetProgramName,
        vst::effSetProgramName, vst::effGetEffectName, vst::effGetVendorString, vst::effGetProductString,
        vst::effCanDo, vst::effGetInputProperties, vst::effGetOutputProperties, vst::effGetProgramNameIndexed,
        vst::effGetChunk, vst::effSetChunk, vst::effProcessEvents, vst::effEditGetRect}) {
    // Value 1 with a null pointer must be answered with 0 by every pointer-taking opcode.
    EXPECT_EQ(plugin->Dispatch(opcode, 0, 1, nullptr), 0) << opcode;
  }
  char text[64] = "untouched";
  // The indices cover one below the table, 19 (one past the last of the 19 parameters) and a far
  // index. Reads must return 0 and leave text alone; the write only has to return.
  for (const vst::Int32 index : {-1, 19, 1000}) {
    plugin->Dispatch(vst::effGetParamName, index, 0, text);
    plugin->Dispatch(vst::effGetParamDisplay, index, 0, text);
    plugin->Dispatch(vst::effGetParamLabel, index, 0, text);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(plugin->GetParameter(index), 0.0f);
    plugin->SetParameter(index, 0.3f);
  }
  // Programs run from 0 to 15: 16 is refused with text unchanged, while 15 answers "Default".
  EXPECT_EQ(plugin->Dispatch(vst::effGetProgramNameIndexed, 16, 0, text), 0);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(plugin->Dispatch(vst::effGetProgramNameIndexed, 15, 0, text), 1);
  EXPECT_STREQ(text, "Default");
  // Out-of-range program numbers, 16 and -1, are ignored and program 0 stays current.
  plugin->Dispatch(vst::effSetProgram, 0, 16);
  plugin->Dispatch(vst::effSetProgram, 0, -1);
  EXPECT_EQ(plugin->Dispatch(vst::effGetProgram), 0);
}

TEST_P(Identity, EditorReportsItsFixedSize) {
  vst::ERect* rect = nullptr;
  // The host passes the address of its pointer, and the plug-in points it at its own rectangle,
  // 514 wide and 414 tall.
  EXPECT_EQ(plugin->Dispatch(vst::effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->bottom, 414);
  EXPECT_EQ(rect->right, 514);
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, Identity, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<TBuild>& param) { return std::string(param.param.Name); });

// The first comma locale that both installs and really uses ',' is kept. If none does, the numeric
// locale is put back to "C" before skipping.
TEST(ProductString, UsesTheProcessLocalesDecimalSeparator) {
  const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8@comma"};
  const char* chosen = nullptr;
  for (const char* name : commaLocales) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) {
    std::setlocale(LC_NUMERIC, "C");
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  TPluginLibrary library(testhost::PluginPath("ZUL5_Stereo"));
  TPluginInstance plugin(library);
  EXPECT_EQ(plugin.Text(vst::effGetProductString), "ZUL-5 Version: 1,02");
  // Parameter displays keep "." whatever the locale.
  EXPECT_EQ(plugin.ParameterDisplay(1), "-49.6");
  // Restoring "C" keeps later tests in this process from inheriting the comma separator.
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
