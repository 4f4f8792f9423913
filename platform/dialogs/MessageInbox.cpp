/*
 * Keeps pending messages in one process-wide list guarded by a single mutex, so any thread may
 * post or take them. The count of open editors decides whether a post is also printed to standard
 * error.
 */
#include "platform/dialogs/MessageInbox.h"

#include <mutex>
#include <cstdio>

namespace message_inbox {

namespace {

std::mutex GLock;
std::vector<std::string> GWaiting;
int GOpenEditors = 0;

}  // namespace

void Post(const std::string& Text) {
  const std::lock_guard lock(GLock);
  if (GOpenEditors == 0) std::fprintf(stderr, "ZUL-5: %s\n", Text.c_str());
  // Drops the oldest message when the list is full, so it never grows past kMaxWaiting.
  if (GWaiting.size() == kMaxWaiting) GWaiting.erase(GWaiting.begin());
  GWaiting.push_back(Text);
}

std::vector<std::string> Take() {
  const std::lock_guard lock(GLock);
  std::vector<std::string> taken;
  taken.swap(GWaiting);
  return taken;
}

void EditorOpened() {
  const std::lock_guard lock(GLock);
  ++GOpenEditors;
}

void EditorClosed() {
  const std::lock_guard lock(GLock);
  if (GOpenEditors > 0) --GOpenEditors;
}

}  // namespace message_inbox
