// Replays every stored fuzzer input (seeds/<target>/ and the crash cases kept in
// corpus/<target>/) through the real readers and plug-in operations and checks the rules the
// fuzzers check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PresetTestSupport.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/PluginFuzzTargets.h"

using namespace testsupport;

namespace {

// Run returns "" when the input keeps every rule, and otherwise text naming the broken rule, which
// is streamed with the failing path.
struct TFuzzTarget {
  const char* Name;
  std::string (*Run)(const std::uint8_t*, std::size_t);
};

class TFuzzRegressionTest : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(TFuzzRegressionTest, StoredInputsKeepTheReaderRules) {
  const std::filesystem::path inputs(ZUL5_FUZZ_INPUTS_DIR);
  int replayed = 0;
  for (const char* kind : {"seeds", "corpus"}) {
    const auto folder = inputs / kind / GetParam().Name;
    // A target may have no corpus folder of kept crash cases; only its seeds are then replayed.
    if (!std::filesystem::is_directory(folder)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // Hidden files such as ".gitkeep" placeholders are skipped, so they are not replayed as
      // inputs.
      if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
      const TBytes input = ReadBytes(entry.path().string());
      EXPECT_EQ(GetParam().Run(input.data(), input.size()), "") << entry.path();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "every target has at least its seeds";
}

// The lambda names each instantiation after the target, so a failure shows which reader broke.
INSTANTIATE_TEST_SUITE_P(Targets, TFuzzRegressionTest,
                         ::testing::Values(TFuzzTarget{"program_reader", fuzz::RunProgramReader},
                                           TFuzzTarget{"bank_reader", fuzz::RunBankReader},
                                           TFuzzTarget{"assignment_reader", fuzz::RunAssignmentReader},
                                           TFuzzTarget{"chunk_loader", fuzz::RunChunkLoader},
                                           TFuzzTarget{"event_delivery", fuzz::RunEventDelivery}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
