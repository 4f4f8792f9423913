// A careless host: each deliverable, loaded through its entry point, gets a bounded number of
// rounds of random host calls from a fixed seed: every dispatcher opcode 0..80 with what a host
// passes for it, parameters set and read with any index and any float, programs out of range,
// sample rates from 8 kHz to 384 kHz and odd ones, block sizes 1..8192 followed by longer
// blocks than announced, suspend and resume in any order, chunks of random bytes and damaged
// real chunks, closing and reopening, and the editor opened into a window of the test's X server,
// into a window that is gone, into ids that name no window and into null, idled and closed. The
// test runs through scripts/with-xvfb.sh, which starts a private Xvfb when no DISPLAY is given;
// an X error that reached the process's default handler would end it. The run is built with the
// address and undefined-behaviour sanitizers by the test script; on top of that every output
// sample must be finite for finite input, a closed editor must leave no window in the host's, and
// a known-good sequence afterwards must give the output of an untouched instance bit for bit.
//
//   ZUL5_ABUSE_SEED=N    replays a run (the seed is printed)
//   ZUL5_ABUSE_ROUNDS=N  rounds per deliverable (default 3000)
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/ParameterTable.h"
#include "support/ChunkDamage.h"
#include "support/HostArguments.h"
#include "support/PluginHost.h"
#include "window/X11TestHost.h"

namespace {

using testhost::TBytes;
using testhost::TRandom;

constexpr std::uint64_t kDefaultSeed = 0x5A554C35;  // "ZUL5"
constexpr long kDefaultRounds = 3000;
constexpr vst::Int32 kMaxFrames = 20000;

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

// Assignment files and settings stay inside a private folder for the whole run.
struct TSettingsSandbox {
  TSettingsSandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zul5-abuse-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) Folder = pattern;
    setenv("ZUL5_SETTINGS_FILE", (Folder / "none.conf").c_str(), 1);
  }
  ~TSettingsSandbox() {
    std::error_code error;
    if (!Folder.empty()) std::filesystem::remove_all(Folder, error);
  }
  std::filesystem::path Folder;
};

void* WindowHandle(std::uintptr_t Id) { return reinterpret_cast<void*>(Id); }

// A parent window effEditOpen may receive, with its name for the log.
struct TEditorParent {
  const char* Name;
  void* Handle;
};

// The test host's window, a window of the same server that is gone, window ids that name no
// window (as hosts have been seen to pass) and null.
std::vector<TEditorParent> EditorParents(testsupport::TX11TestHost& Host) {
  return {{"the host's window", Host.ParentHandle()},
          {"a destroyed window", WindowHandle(Host.DestroyedWindow())},
          {"window id 0x3A00017", WindowHandle(0x3A00017)},
          {"window id 0xDEADBEEF", WindowHandle(0xDEADBEEF)},
          {"null", nullptr}};
}

vst::IntPtr AbuseHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  switch (opcode) {
    case vst::audioMasterVersion: return 2400;
    case vst::audioMasterGetSampleRate: return 44100;
    case vst::audioMasterGetBlockSize: return 512;
    default: return 0;
  }
}

struct TBuild {
  const char* Name;
  int Inputs;
  int Outputs;
};

const TBuild kBuilds[] = {{"ZUL5_Mono_SC", 2, 1}, {"ZUL5_Stereo_SC", 4, 2}, {"ZUL5_Stereo", 2, 2}};

// Audio buffers of exactly the frames of one call, so that a read or write past them is seen.
class TAudioBuffers {
 public:
  TAudioBuffers(int inputs, int outputs) : FIn(static_cast<std::size_t>(inputs)), FOut(static_cast<std::size_t>(outputs)) {}
  void Prepare(vst::Int32 frames, float amplitude, float outputStart, TRandom& random) {
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    FInPointers.clear();
    FOutPointers.clear();
    for (auto& channel : FIn) {
      channel.resize(static_cast<std::size_t>(frames));
      channel.shrink_to_fit();
      for (float& s : channel) s = amplitude * uniform(random);
      FInPointers.push_back(channel.data());
    }
    for (auto& channel : FOut) {
      channel.assign(static_cast<std::size_t>(frames), outputStart);
      channel.shrink_to_fit();
      FOutPointers.push_back(channel.data());
    }
  }
  float** In() { return FInPointers.data(); }
  float** Out() { return FOutPointers.data(); }
  // Index of the first non-finite output sample, or -1.
  long FirstNonFinite() const {
    for (const auto& channel : FOut)
      for (std::size_t i = 0; i < channel.size(); ++i)
        if (!std::isfinite(channel[i])) return static_cast<long>(i);
    return -1;
  }
  const std::vector<std::vector<float>>& Outputs() const { return FOut; }

 private:
  std::vector<std::vector<float>> FIn, FOut;
  std::vector<float*> FInPointers, FOutPointers;
};

// One deliverable's run: the instance under abuse, the random source and a log of the latest
// calls for the failure message.
class TAbuseRun {
 public:
  TAbuseRun(const testhost::TPluginLibrary& library, const TBuild& build, std::uint64_t seed,
            testsupport::TX11TestHost& host)
      : FEntry(library.Entry()),
        FBuild(build),
        FRandom(seed),
        FHost(host),
        FParents(EditorParents(host)),
        FAudio(build.Inputs, build.Outputs) {
    Open();
  }
  ~TAbuseRun() { Close(); }
  TAbuseRun(const TAbuseRun&) = delete;
  TAbuseRun& operator=(const TAbuseRun&) = delete;

  vst::AEffect* Effect() const { return FEffect; }
  void KeepRealChunk(TBytes chunk, bool program) { (program ? FProgramChunks : FBankChunks).push_back(std::move(chunk)); }
  void Round(long round);
  // How often an open into the host's window left the editor's window in it.
  long WindowsShown() const { return FWindowsShown; }
  std::string RecentCalls() const {
    std::ostringstream text;
    for (const auto& line : FLog) text << "  " << line << "\n";
    return text.str();
  }
  vst::IntPtr Dispatch(vst::Int32 opcode, vst::Int32 index = 0, vst::IntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) {
    return FEffect->dispatcher(FEffect, opcode, index, value, ptr, opt);
  }
  void Process(vst::Int32 frames, float amplitude, bool accumulate, long round);
  TAudioBuffers& Audio() { return FAudio; }

 private:
  void Open() {
    FEffect = FEntry(&AbuseHost);
    FAnnounced = 1024;
  }
  void Close() {
    if (FEffect != nullptr) Dispatch(vst::effClose);
    FEffect = nullptr;
    ExpectNoEditorWindowLeft();
  }
  // A closed editor or instance leaves no window in the host's.
  void ExpectNoEditorWindowLeft() {
    EXPECT_TRUE(FHost.Children(FHost.HostWindow()).empty()) << "latest calls:\n" << RecentCalls();
  }
  void Log(long round, const std::string& what) {
    FLog.push_back("round " + std::to_string(round) + ": " + what);
    if (FLog.size() > 12) FLog.pop_front();
  }
  void RandomOpcode(long round);
  void Parameters(long round);
  void ChunkRound(long round);
  void BlockRound(long round);
  void EditorRound(long round);

  testhost::TPluginLibrary::EntryProc FEntry;
  TBuild FBuild;
  TRandom FRandom;
  testsupport::TX11TestHost& FHost;
  std::vector<TEditorParent> FParents;
  long FWindowsShown = 0;
  vst::AEffect* FEffect = nullptr;
  vst::Int32 FAnnounced = 1024;
  testhost::THostArguments FArguments;
  testhost::THostEventList FEvents;
  TAudioBuffers FAudio;
  std::vector<TBytes> FProgramChunks, FBankChunks;
  std::deque<std::string> FLog;
};

void TAbuseRun::Round(long round) {
  switch (FRandom() % 11) {
    case 0:
    case 1:
    case 2: RandomOpcode(round); break;
    case 3: Parameters(round); break;
    case 4: ChunkRound(round); break;
    case 5: BlockRound(round); break;
    case 6: {
      const auto rate = FRandom() % 3 == 0 ? testhost::RandomFloat(FRandom)
                                           : std::uniform_real_distribution<float>(8000.0f, 384000.0f)(FRandom);
      Log(round, "effSetSampleRate " + std::to_string(rate));
      Dispatch(vst::effSetSampleRate, 0, 0, nullptr, rate);
      break;
    }
    case 7: {
      const auto value = static_cast<vst::IntPtr>(FRandom() % 2);
      Log(round, "effMainsChanged " + std::to_string(value));
      Dispatch(vst::effMainsChanged, 0, value);
      break;
    }
    case 8: EditorRound(round); break;
    default: {
      FEvents.Fill(FRandom, FAnnounced);
      Log(round, "effProcessEvents, " + std::to_string(FEvents.Events()->numEvents) + " events");
      Dispatch(vst::effProcessEvents, 0, 0, FEvents.Events());
      const auto frames = static_cast<vst::Int32>(FRandom() % static_cast<unsigned>(2 * FAnnounced + 1));
      Process(frames, 1.0f, FRandom() % 4 == 0, round);
      break;
    }
  }
}

void TAbuseRun::RandomOpcode(long round) {
  const auto opcode = static_cast<vst::Int32>(FRandom() % (testhost::kLastOpcode + 1));
  if (opcode == vst::effClose) {
    // The host closes the instance and opens a new one from the same library.
    Log(round, "effClose and a new instance");
    Close();
    Open();
    ASSERT_NE(FEffect, nullptr);
    return;
  }
  const auto args = FArguments.Prepare(opcode, FRandom, FAnnounced, FParents[FRandom() % FParents.size()].Handle);
  std::ostringstream what;
  what << "opcode " << opcode << " index " << args.Index << " value " << args.Value << " ptr "
       << (args.Ptr != nullptr ? "buffer" : "null") << " opt " << args.Opt;
  Log(round, what.str());
  const vst::IntPtr answer = Dispatch(opcode, args.Index, args.Value, args.Ptr, args.Opt);
  if (opcode == vst::effSetBlockSize) FAnnounced = static_cast<vst::Int32>(args.Value);
  TBytes chunk = FArguments.ChunkHandedOut(answer);
  if (!chunk.empty()) KeepRealChunk(std::move(chunk), args.Index != 0);
}

// The editor opened into any parent, also when it is open already, idled and closed, in any order.
void TAbuseRun::EditorRound(long round) {
  switch (FRandom() % 3) {
    case 0: {
      const TEditorParent& parent = FParents[FRandom() % FParents.size()];
      Log(round, std::string("effEditOpen into ") + parent.Name);
      Dispatch(vst::effEditOpen, 0, 0, parent.Handle);
      if (parent.Handle == FHost.ParentHandle() && !FHost.Children(FHost.HostWindow()).empty()) ++FWindowsShown;
      break;
    }
    case 1:
      Log(round, "effEditIdle");
      Dispatch(vst::effEditIdle);
      break;
    default:
      Log(round, "effEditClose");
      Dispatch(vst::effEditClose);
      ExpectNoEditorWindowLeft();
      break;
  }
}

void TAbuseRun::Parameters(long round) {
  const vst::Int32 index = FRandom() % 2 == 0 ? static_cast<vst::Int32>(FRandom() % kNumParams)
                                              : testhost::RandomIndex(FRandom);
  const float value = testhost::RandomFloat(FRandom);
  Log(round, "setParameter " + std::to_string(index) + " " + std::to_string(value));
  FEffect->setParameter(FEffect, index, value);
  const float read = FEffect->getParameter(FEffect, testhost::RandomIndex(FRandom));
  (void)read;
  if (FRandom() % 4 == 0) {
    const vst::IntPtr program = FRandom() % 2 == 0 ? static_cast<vst::IntPtr>(FRandom() % 16) : testhost::RandomValue(FRandom);
    Log(round, "effSetProgram " + std::to_string(program));
    Dispatch(vst::effSetProgram, 0, program);
  }
}

void TAbuseRun::ChunkRound(long round) {
  const bool program = FRandom() % 2 == 0;
  const auto& real = program ? FProgramChunks : FBankChunks;
  TBytes chunk = real.empty() || FRandom() % 3 == 0 ? testhost::RandomBytes(FRandom, 4000)
                                                     : testhost::DamageChunk(real[FRandom() % real.size()], FRandom);
  Log(round, std::string("effSetChunk ") + (program ? "program" : "bank") + ", " + std::to_string(chunk.size()) + " bytes");
  chunk.shrink_to_fit();
  Dispatch(vst::effSetChunk, program ? 1 : 0, static_cast<vst::IntPtr>(chunk.size()), chunk.empty() ? nullptr : chunk.data());
}

void TAbuseRun::BlockRound(long round) {
  FAnnounced = 1 + static_cast<vst::Int32>(FRandom() % 8192);
  Log(round, "effSetBlockSize " + std::to_string(FAnnounced));
  Dispatch(vst::effSetBlockSize, 0, FAnnounced);
  // Hosts exceed the size they announced: a few blocks up to four times as long.
  for (int block = 0; block < 3; ++block) {
    const vst::Int32 longer = FAnnounced + 1 + static_cast<vst::Int32>(FRandom() % static_cast<unsigned>(3 * FAnnounced));
    const float amplitudes[] = {0.0f, 1e-40f, 1e-6f, 1.0f, 1000.0f};
    Process(std::min(longer, kMaxFrames), amplitudes[FRandom() % 5], FRandom() % 4 == 0, round);
  }
}

void TAbuseRun::Process(vst::Int32 frames, float amplitude, bool accumulate, long round) {
  FAudio.Prepare(frames, amplitude, accumulate ? 0.25f : 0.0f, FRandom);
  Log(round, std::string(accumulate ? "process " : "processReplacing ") + std::to_string(frames) + " frames at " +
                 std::to_string(amplitude));
  if (accumulate) {
    FEffect->process(FEffect, FAudio.In(), FAudio.Out(), frames);
  } else {
    FEffect->processReplacing(FEffect, FAudio.In(), FAudio.Out(), frames);
  }
  const long bad = FAudio.FirstNonFinite();
  ASSERT_EQ(bad, -1) << "non-finite output at frame " << bad << "; latest calls:\n" << RecentCalls();
}

// The known-good sequence: the factory bank back as a chunk, program 0, a fixed key-noise seed,
// a reset, and a known input of bursts and quiet. Returns the outputs of every block.
std::vector<std::vector<float>> KnownGoodSequence(TAbuseRun& run, const TBytes& factoryBank) {
  // Events a host queued with delta frames beyond their block are due within a few blocks.
  for (int block = 0; block < 4; ++block) run.Process(8192, 0.0f, false, -1);
  TBytes chunk = factoryBank;
  run.Dispatch(vst::effMainsChanged, 0, 0);
  run.Dispatch(vst::effSetSampleRate, 0, 0, nullptr, 44100.0f);
  run.Dispatch(vst::effSetBlockSize, 0, 512);
  EXPECT_EQ(run.Dispatch(vst::effSetChunk, 0, static_cast<vst::IntPtr>(chunk.size()), chunk.data()), 1);
  run.Dispatch(vst::effSetProgram, 0, 0);
  run.Dispatch(vst::effVendorSpecific, vst::FourCC('Q', 'v', 'S', 'd'), 12345);
  run.Dispatch(vst::effMainsChanged, 0, 1);
  std::vector<std::vector<float>> result;
  TRandom signal(99);
  for (int block = 0; block < 64; ++block) {
    const float amplitude = (block / 8) % 2 == 0 ? 0.5f : 0.0005f;
    run.Audio().Prepare(512, amplitude, 0.0f, signal);
    run.Effect()->processReplacing(run.Effect(), run.Audio().In(), run.Audio().Out(), 512);
    for (const auto& channel : run.Audio().Outputs()) result.push_back(channel);
  }
  return result;
}

class HostAbuse : public ::testing::TestWithParam<TBuild> {};

TEST_P(HostAbuse, SurvivesRandomHostCallsAndStillGivesTheKnownOutput) {
  static TSettingsSandbox sandbox;
  const std::uint64_t seed = EnvNumber("ZUL5_ABUSE_SEED", kDefaultSeed);
  const auto rounds = static_cast<long>(EnvNumber("ZUL5_ABUSE_ROUNDS", kDefaultRounds));
  std::printf("host abuse %s: seed 0x%llX, %ld rounds (replay with ZUL5_ABUSE_SEED=0x%llX)\n", GetParam().Name,
              static_cast<unsigned long long>(seed), rounds, static_cast<unsigned long long>(seed));
  std::fflush(stdout);

  testsupport::TX11TestHost host;
  ASSERT_TRUE(host.Ready()) << "needs an X server (run through scripts/with-xvfb.sh)";
  testhost::TPluginLibrary library(testhost::PluginPath(GetParam().Name));
  ASSERT_TRUE(library.Loaded());

  // The untouched instance: its factory chunks seed the damage, and its known-good output is
  // the expectation.
  TAbuseRun reference(library, GetParam(), seed, host);
  ASSERT_NE(reference.Effect(), nullptr);
  void* data = nullptr;
  const auto bankSize = reference.Dispatch(vst::effGetChunk, 0, 0, &data);
  ASSERT_GT(bankSize, 0);
  const TBytes factoryBank(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + bankSize);
  const auto programSize = reference.Dispatch(vst::effGetChunk, 1, 0, &data);
  ASSERT_GT(programSize, 0);
  const TBytes factoryProgram(static_cast<const std::uint8_t*>(data),
                              static_cast<const std::uint8_t*>(data) + programSize);

  TAbuseRun run(library, GetParam(), seed, host);
  ASSERT_NE(run.Effect(), nullptr);
  run.KeepRealChunk(factoryBank, false);
  run.KeepRealChunk(factoryProgram, true);
  for (long round = 0; round < rounds && !HasFatalFailure(); ++round) run.Round(round);
  ASSERT_FALSE(HasFatalFailure());
  std::printf("host abuse %s: the editor's window shown in the host's %ld times\n", GetParam().Name, run.WindowsShown());
  EXPECT_GT(run.WindowsShown(), 0) << "the editor never opened into the host's window";

  const auto expected = KnownGoodSequence(reference, factoryBank);
  const auto actual = KnownGoodSequence(run, factoryBank);
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t block = 0; block < expected.size(); ++block) {
    ASSERT_EQ(0, std::memcmp(actual[block].data(), expected[block].data(), expected[block].size() * sizeof(float)))
        << "known-good output differs in channel block " << block << " after the abuse; latest calls:\n"
        << run.RecentCalls();
  }
}

INSTANTIATE_TEST_SUITE_P(AllBuilds, HostAbuse, ::testing::ValuesIn(kBuilds),
                         [](const ::testing::TestParamInfo<TBuild>& param) { return std::string(param.param.Name); });

}  // namespace
