#include "editor/HostCallQueue.h"

void THostCallQueue::Push(const THostCall& Call) {
  const std::lock_guard lock(FLock);
  FQueued.push_back(Call);
}

bool THostCallQueue::Empty() const {
  const std::lock_guard lock(FLock);
  return FQueued.empty();
}

bool THostCallQueue::TakeQueued(std::vector<THostCall>& Calls) {
  const std::lock_guard lock(FLock);
  Calls.swap(FQueued);
  return !Calls.empty();
}

void THostCallQueue::Deliver() {
  std::vector<THostCall> calls;
  // Another delivery that has just finished may have missed what was queued meanwhile; the
  // loop looks again after giving up the claim.
  while (!FDelivering.exchange(true, std::memory_order_acquire)) {
    while (TakeQueued(calls)) {
      if (EditablePlugin* plugin = FPlugin.load(std::memory_order_acquire)) plugin->BeginHostCallBatch();
      for (const THostCall& call : calls) {
        EditablePlugin* plugin = FPlugin.load(std::memory_order_acquire);
        if (plugin == nullptr) break;
        plugin->NotifyHost(call.Notice, call.Index, call.Value);
      }
      calls.clear();
    }
    FDelivering.store(false, std::memory_order_release);
    if (Empty()) return;
  }
}
