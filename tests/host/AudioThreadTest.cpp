// The audio thread never waits. A ZUL5_Stereo_SC instance runs 512-frame blocks at 48 kHz on an
// audio thread paced like a host's (one block per 10.67 ms), with MIDI notes and controllers in
// every block, while a control thread keeps changing parameters and programs, handing over
// program and bank chunks, and saving and loading program and bank files, as fast as it can,
// with the editor open in a window of the test's X server and idled every round (the test runs
// through scripts/with-xvfb.sh, which starts a private Xvfb when no DISPLAY is given). The
// editor's window lock belongs to the user-interface side, so the audio thread's counts must stay
// zero with it.
//
// This is a measurement, not a timed test: the machines it runs on are shared. It prints the
// worst and mean block times and how many blocks missed their deadline. What it asserts is
// structural, for the processing calls of the audio thread only: no allocation (operator new
// and malloc), no lock (pthread mutex, rwlock, spin lock, condition, semaphore), no call of a
// system-call wrapper (file and stream I/O, sleeping, yielding, mapping memory, syscall()).
// It also reports the thread's voluntary context switches during those calls: any wait in the
// kernel shows there, however it was entered, but so does the system's own memory management
// under load (a page read back in, reclaim on a page fault), which a test cannot tell apart,
// so that figure is printed rather than asserted.
//
//   ZUL5_AUDIO_THREAD_SECONDS=N  length of the run (default 10; 60 for the full minute)
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "editor/PanelEditor.h"
#include "formats/vst2/CustomVSTMidiPlugin.h"
#include "model/ParameterTable.h"
#include "support/BlockingCallCounter.h"
#include "support/CountingAllocator.h"
#include "support/PluginHost.h"
#include "window/X11TestHost.h"

namespace {

namespace fs = std::filesystem;

constexpr vst::Int32 kBlock = 512;
constexpr double kRate = 48000.0;
constexpr std::chrono::nanoseconds kPeriod{static_cast<long>(1e9 * kBlock / kRate)};

double RunSeconds() {
  const char* text = std::getenv("ZUL5_AUDIO_THREAD_SECONDS");
  return text != nullptr && *text != '\0' ? std::strtod(text, nullptr) : 10.0;
}

vst::IntPtr QuietHost(vst::AEffect*, vst::Int32 opcode, vst::Int32, vst::IntPtr, void*, float) {
  return opcode == vst::audioMasterVersion ? 2400 : 0;
}

// What the audio thread counted during its processing calls, and its timing.
struct TAudioReport {
  long Blocks = 0;
  long Missed = 0;
  double WorstMs = 0.0;
  double TotalMs = 0.0;
  long Allocations = 0;
  long Locks = 0;
  long SystemCalls = 0;
  long VoluntarySwitches = 0;
  long InvoluntarySwitches = 0;
  long MajorFaults = 0;
  bool Finite = true;
};

// One block's events: both key notes on and off and two controller moves.
testhost::TEventBlock BlockEvents() {
  return testhost::TEventBlock({{0, 0x90, 60, 100}, {100, 0xB0, 7, 64}, {200, 0x80, 60, 0},
                                {300, 0x90, 62, 90}, {400, 0xB0, 74, 30}, {500, 0x80, 62, 0}});
}

void AudioThread(vst::AEffect* effect, const std::atomic<bool>& stop, TAudioReport& report) {
  std::vector<float> in[4], out[2];
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
  for (auto& channel : in) {
    channel.resize(kBlock);
    for (float& s : channel) s = uniform(random);
  }
  for (auto& channel : out) channel.assign(kBlock, 0.0f);
  float* inputs[] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
  float* outputs[] = {out[0].data(), out[1].data()};
  testhost::TEventBlock events = BlockEvents();

  auto next = std::chrono::steady_clock::now();
  while (!stop.load(std::memory_order_relaxed)) {
    const testsupport::TThreadUsage before = testsupport::ThreadUsage();
    const auto start = std::chrono::steady_clock::now();
    {
      testsupport::TAllocationCounter allocations;
      testsupport::TBlockingCallCounter calls;
      effect->dispatcher(effect, vst::effProcessEvents, 0, 0, events.Events(), 0.0f);
      effect->processReplacing(effect, inputs, outputs, kBlock);
      report.Allocations += allocations.Count();
      report.Locks += calls.Locks();
      report.SystemCalls += calls.SystemCalls();
    }
    const auto end = std::chrono::steady_clock::now();
    const testsupport::TThreadUsage after = testsupport::ThreadUsage();
    report.InvoluntarySwitches += after.InvoluntarySwitches - before.InvoluntarySwitches;
    report.MajorFaults += after.MajorFaults - before.MajorFaults;
    report.VoluntarySwitches += after.VoluntarySwitches - before.VoluntarySwitches;
    const double ms = std::chrono::duration<double, std::milli>(end - start).count();
    report.WorstMs = std::max(report.WorstMs, ms);
    report.TotalMs += ms;
    ++report.Blocks;
    // A block misses its deadline when it takes longer than the period it has. A late wake-up
    // of this thread (the machine is shared) is the scheduler's, not the plug-in's, and the
    // pace simply starts again from now.
    if (end - start > kPeriod) ++report.Missed;
    next += kPeriod;
    if (end > next) next = end;
    for (const auto& channel : out)
      for (float s : channel) report.Finite = report.Finite && std::isfinite(s);
    std::this_thread::sleep_until(next);
  }
}

// What the control thread did.
struct TControlReport {
  long Rounds = 0;
  bool EditorWindowOpened = false;
};

// Everything a host's user-interface thread and the panel do, round and round, with the editor
// open in the host's window Parent.
void ControlThread(TCustomVSTMidiPlugin& plugin, void* parent, const fs::path& folder, const std::atomic<bool>& stop,
                   TControlReport& report) {
  vst::AEffect* effect = plugin.getAeffect();
  const auto dispatch = [effect](vst::Int32 opcode, vst::Int32 index, vst::IntPtr value, void* ptr) {
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
  };
  dispatch(vst::effEditOpen, 0, 0, parent);
  report.EditorWindowOpened = static_cast<PanelEditor*>(plugin.Editor())->Window() != nullptr;
  std::mt19937 random(6);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  const std::string programFile = (folder / "take.qvp").string();
  const std::string bankFile = (folder / "take.qvb").string();
  while (!stop.load(std::memory_order_relaxed)) {
    dispatch(vst::effEditIdle, 0, 0, nullptr);
    for (int i = 0; i < 19; ++i) effect->setParameter(effect, i, uniform(random));
    dispatch(vst::effSetProgram, 0, static_cast<vst::IntPtr>(random() % 16), nullptr);
    for (const vst::Int32 preset : {0, 1}) {
      void* data = nullptr;
      const auto size = dispatch(vst::effGetChunk, preset, 0, &data);
      std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      dispatch(vst::effSetChunk, preset, size, chunk.data());
    }
    // Saved afresh each round, so the panel's overwrite question never comes up.
    std::error_code error;
    fs::remove(programFile, error);
    fs::remove(bankFile, error);
    plugin.Core().SaveProgramFile(programFile);
    plugin.Core().LoadProgramFile(programFile);
    plugin.Core().SaveBankFile(bankFile);
    plugin.LoadBankFile(bankFile);
    ++report.Rounds;
  }
  dispatch(vst::effEditClose, 0, 0, nullptr);
}

// The counters see what they count, on the thread that counts.
TEST(AudioThread, TheCountersSeeLocksSystemCallsAndAllocations) {
  std::mutex mutex;
  testsupport::TBlockingCallCounter calls;
  testsupport::TAllocationCounter allocations;
  { std::lock_guard<std::mutex> lock(mutex); }
  syscall(SYS_getpid);
  const long voluntary = testsupport::ThreadUsage().VoluntarySwitches;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  auto* block = new std::vector<int>(4);
  delete block;
  EXPECT_GE(calls.Locks(), 1);
  EXPECT_GE(calls.SystemCalls(), 2);  // syscall() and the sleep
  EXPECT_GE(allocations.Count(), 2);
  EXPECT_GE(testsupport::ThreadUsage().VoluntarySwitches - voluntary, 1);
}

TEST(AudioThread, NeverWaitsWhileTheControlThreadWorks) {
  std::string pattern = (fs::temp_directory_path() / "zul5-audio-thread-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  setenv("ZUL5_SETTINGS_FILE", (folder / "none.conf").c_str(), 1);
  testsupport::TX11TestHost host;
  ASSERT_TRUE(host.Ready()) << "needs an X server (run through scripts/with-xvfb.sh)";

  TCustomVSTMidiPlugin* plugin = new TCustomVSTMidiPlugin(&QuietHost);
  vst::AEffect* effect = plugin->getAeffect();
  effect->dispatcher(effect, vst::effOpen, 0, 0, nullptr, 0.0f);
  effect->dispatcher(effect, vst::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
  effect->dispatcher(effect, vst::effSetBlockSize, 0, kBlock, nullptr, 0.0f);
  effect->dispatcher(effect, vst::effMainsChanged, 0, 1, nullptr, 0.0f);

  std::atomic<bool> stop{false};
  TAudioReport report;
  TControlReport control;
  std::thread audio(AudioThread, effect, std::cref(stop), std::ref(report));
  std::thread controlThread(ControlThread, std::ref(*plugin), host.ParentHandle(), folder, std::cref(stop),
                            std::ref(control));
  std::this_thread::sleep_for(std::chrono::duration<double>(RunSeconds()));
  stop.store(true);
  audio.join();
  controlThread.join();
  effect->dispatcher(effect, vst::effClose, 0, 0, nullptr, 0.0f);
  std::error_code error;
  fs::remove_all(folder, error);

  std::printf("audio thread: %ld blocks of %d frames at %.0f Hz in %.0f s, worst %.3f ms, mean %.3f ms, "
              "deadline %.3f ms, %ld missed; in the plug-in's calls %ld waits in the kernel, %ld pre-emptions, %ld pages "
              "read back in; control thread: %ld rounds, the editor idled in each\n",
              report.Blocks, kBlock, kRate, RunSeconds(), report.WorstMs, report.TotalMs / static_cast<double>(report.Blocks),
              std::chrono::duration<double, std::milli>(kPeriod).count(), report.Missed, report.VoluntarySwitches,
              report.InvoluntarySwitches, report.MajorFaults, control.Rounds);
  RecordProperty("worst_block_ms", std::to_string(report.WorstMs));
  RecordProperty("missed_deadlines", std::to_string(report.Missed));
  EXPECT_GT(report.Blocks, 0);
  EXPECT_GT(control.Rounds, 0);
  EXPECT_TRUE(control.EditorWindowOpened);
  EXPECT_TRUE(report.Finite);
  EXPECT_EQ(report.Allocations, 0) << (testsupport::CountsMalloc() ? "" : "(operator new only)");
  EXPECT_EQ(report.Locks, 0);
  EXPECT_EQ(report.SystemCalls, 0);
}

}  // namespace
