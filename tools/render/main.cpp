// zul5-render: renders sound files through the ZUL-5 plug-in (or any VST 2.x effect) offline.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include "tools/render/AudioFile.h"
#include "tools/render/LevelPlot.h"
#include "tools/render/OutputPlan.h"
#include "tools/render/Progress.h"
#include "tools/render/RenderError.h"
#include "tools/render/RenderJob.h"
#include "tools/render/RenderOptions.h"

using namespace zul5::render;

namespace {

// Exit statuses: 1 when any job failed or a truncated input was not allowed, 2 when the command
// line could not be parsed, and 130 after an interrupt or termination signal.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Removes the outputs still being written, then ends the process with _exit, which runs no atexit
// handlers or static destructors and flushes no stdio buffers.
void OnInterrupt(int) {
  RemovePendingOutputs();
  _exit(kExitInterrupted);
}

void InstallInterruptHandlers() {
#ifdef _WIN32
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
#else
  // The zero-initialised action has an empty mask and no flags; the Windows branch has only
  // std::signal, so SIGHUP is caught only here.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
#endif
}

int RunJobs(const std::vector<TRenderJob>& jobs, const TRenderOptions& options) {
  std::int64_t totalFrames = 0;
  // In bench mode no input is counted, so the bar is built with a total of zero.
  for (const auto& job : jobs) totalFrames += options.Bench ? 0 : CountFrames(job.Input);
  TProgressBar bar(totalFrames);
  // Timing runs one at a time, so that the figures do not share the cores.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // One thread per job, capped by Jobs, or by the core count when Jobs is 0 or less: 3 jobs on 8
  // cores give 3 threads. Bench mode always uses one thread.
  const std::size_t threads = options.Bench ? 1 : std::min<std::size_t>(jobs.size(), options.Jobs > 0 ? options.Jobs : cores);
  std::atomic<std::size_t> next{0};
  std::atomic<int> failures{0};
  const auto worker = [&] {
    // The atomic counter hands each job index to exactly one thread; a thread stops once the index
    // it fetched passes the end.
    for (std::size_t index = next++; index < jobs.size(); index = next++) {
      const TRenderJob& job = jobs[index];
      try {
        const TRenderSummary summary = RenderFile(job, [&bar](std::int64_t frames) { bar.Advance(frames); });
        for (const auto& warning : summary.Warnings) bar.Print(stderr, "zul5-render: warning: " + job.Input + ": " + warning + "\n");
        if (!options.Quiet) {
          for (const auto& note : summary.Notes) bar.Print(stderr, "zul5-render: note: " + note + "\n");
        }
        // Bench mode prints the summary even with Quiet set, since the timing figures are what it
        // is run for.
        if (!options.Quiet || options.Bench) bar.Print(stdout, FormatSummary(summary, options.Bench));
        // A truncated input is rendered as far as it goes, but the run does not count as a success.
        if (summary.Truncated && !options.AllowTruncated) ++failures;
      } catch (const std::exception& error) {
        ++failures;
        // The input name prefixes the error only when there are several jobs.
        const std::string where = jobs.size() > 1 ? job.Input + ": " : "";
        bar.Print(stderr, "zul5-render: " + where + error.what() + "\n");
      }
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread also runs the worker; with no jobs no thread starts and
  // the worker returns at once.
  for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(worker);
  worker();
  for (auto& thread : pool) thread.join();
  return failures > 0 ? kExitFailed : 0;
}

}  // namespace

int main(int argc, char** argv) {
  TRenderOptions options;
  try {
    // A parse error ends the run with exit status 2 before the interrupt handlers are installed.
    options = ParseCommandLine(argc, argv);
  } catch (const TRenderError& error) {
    std::fprintf(stderr, "zul5-render: %s\n", error.what());
    return kExitUsage;
  }
  if (options.Help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  InstallInterruptHandlers();
  try {
    if (options.List) {
      // Lists the plug-in, passing the first input when there is one and an empty path otherwise.
      std::fputs(ListPlugin(options, options.Inputs.empty() ? "" : options.Inputs.front()).c_str(), stdout);
      return 0;
    }
    const int status = RunJobs(PlanJobs(options), options);
    // Plot fonts are released only when a plot path was given, after every job has finished.
    if (!options.PlotPath.empty()) ReleasePlotFonts();
    return status;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zul5-render: %s\n", error.what());
    return kExitFailed;
  }
}
