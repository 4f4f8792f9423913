// A progress bar on standard error, drawn only when standard error is a terminal and the work
// takes long enough to need one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace zul5::render {

class TProgressBar {
 public:
  explicit TProgressBar(std::int64_t totalFrames);
  ~TProgressBar();
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Advance(std::int64_t frames) { FDone.fetch_add(frames, std::memory_order_relaxed); }
  // Writes text to standard error or output without tearing the bar.
  void Print(std::FILE* stream, const std::string& text);

 private:
  void Run();
  void Draw();
  void Clear();

  std::int64_t FTotal;
  std::atomic<std::int64_t> FDone{0};
  bool FEnabled;
  bool FShown = false;
  bool FStop = false;
  std::mutex FLock;
  std::condition_variable FWake;
  std::thread FThread;
};

}  // namespace zul5::render
