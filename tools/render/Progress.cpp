/*
 * Draws a text progress bar on standard error from a background thread. Advance adds frames
 * atomically from the rendering thread. Run waits 700 ms, then redraws under FLock every 150 ms.
 * Print and the destructor take the same lock and erase the bar before anything else is written,
 * so text never lands in the middle of the bar; the next redraw brings it back.
 */
#include "tools/render/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace zul5::render {

namespace {
constexpr auto kFirstDrawAfter = std::chrono::milliseconds(700);  // short renders never show a bar
constexpr auto kRedrawEvery = std::chrono::milliseconds(150);
constexpr int kBarWidth = 40;
}  // namespace

// Requiring a positive total also keeps Draw from dividing by zero.
TProgressBar::TProgressBar(std::int64_t totalFrames) : FTotal(totalFrames), FEnabled(isatty(STDERR_FILENO) == 1 && totalFrames > 0) {
  if (FEnabled) FThread = std::thread([this] { Run(); });
}

TProgressBar::~TProgressBar() {
  if (!FEnabled) return;
  {
    std::lock_guard<std::mutex> guard(FLock);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
  std::lock_guard<std::mutex> guard(FLock);
  Clear();
}

void TProgressBar::Run() {
  std::unique_lock<std::mutex> guard(FLock);
  // wait_for returns true when FStop was set, so a render that ends within the delay draws nothing
  // at all.
  if (FWake.wait_for(guard, kFirstDrawAfter, [this] { return FStop; })) return;
  while (!FStop) {
    Draw();
    FWake.wait_for(guard, kRedrawEvery, [this] { return FStop; });
  }
}

void TProgressBar::Draw() {
  // With 5000 of 10000 frames done, share 0.5 fills 20 of the 40 cells and prints 50%.
  const double share = std::clamp(static_cast<double>(FDone.load(std::memory_order_relaxed)) / static_cast<double>(FTotal), 0.0, 1.0);
  const int filled = static_cast<int>(share * kBarWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '.');
  std::fprintf(stderr, "\r[%s] %3.0f%%", bar.c_str(), share * 100.0);
  std::fflush(stderr);
  FShown = true;
}

void TProgressBar::Clear() {
  if (!FShown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  FShown = false;
}

void TProgressBar::Print(std::FILE* stream, const std::string& text) {
  std::lock_guard<std::mutex> guard(FLock);
  Clear();
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

}  // namespace zul5::render
