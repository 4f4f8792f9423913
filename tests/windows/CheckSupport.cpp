/*
 * Counts failed checks in one process-wide atomic counter and prints each failure when it is
 * recorded; ReportChecks turns that count into the exit status.
 */
#include "windows/CheckSupport.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<int> gFailures{0};

}  // namespace

void RecordCheck(bool passed, const std::string& message, const char* file, int line) {
  if (passed) return;
  ++gFailures;
  std::fprintf(stderr, "%s:%d: FAILED: %s\n", file, line, message.c_str());
}

int ReportChecks(const char* program) {
  std::printf("%s: %s\n", program, gFailures == 0 ? "all checks passed" : "checks FAILED");
  return gFailures == 0 ? 0 : 1;
}
