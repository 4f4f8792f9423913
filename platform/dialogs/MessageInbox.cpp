#include "platform/dialogs/MessageInbox.h"

#include <atomic>
#include <cstdio>

namespace message_inbox {

namespace {

// The Windows cross-compiler's threads have no std::mutex; posting is rare and short.
std::atomic_flag GLock = ATOMIC_FLAG_INIT;

class TInboxLock {
 public:
  TInboxLock() {
    while (GLock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~TInboxLock() { GLock.clear(std::memory_order_release); }
  TInboxLock(const TInboxLock&) = delete;
  TInboxLock& operator=(const TInboxLock&) = delete;
};
std::vector<std::string> GWaiting;
int GOpenEditors = 0;

}  // namespace

void Post(const std::string& Text) {
  TInboxLock lock;
  if (GOpenEditors == 0) std::fprintf(stderr, "ZUL-5: %s\n", Text.c_str());
  if (GWaiting.size() == kMaxWaiting) GWaiting.erase(GWaiting.begin());
  GWaiting.push_back(Text);
}

std::vector<std::string> Take() {
  TInboxLock lock;
  std::vector<std::string> taken;
  taken.swap(GWaiting);
  return taken;
}

void EditorOpened() {
  TInboxLock lock;
  ++GOpenEditors;
}

void EditorClosed() {
  TInboxLock lock;
  if (GOpenEditors > 0) --GOpenEditors;
}

}  // namespace message_inbox
