// The notifications the editor owes the host, kept in order until a thread the host called us on
// can deliver them with none of our locks held. Serving the panel (under the window's lock) only
// queues; idle, the event procedure, the window procedure and, for a host that never calls at
// all, the window's own thread deliver.
//
// Shared: a fallback thread still inside a host call when the editor closes keeps the queue
// alive until it returns. Detach cuts the queue from the plug-in when the plug-in goes away.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "core/EditablePlugin.h"
#include "platform/window/PanelWindow.h"

struct THostCall {
  THostNotice Notice;
  int Index = 0;
  float Value = 0.0f;
};

class THostCallQueue final : public THostCallOutlet {
 public:
  explicit THostCallQueue(EditablePlugin& Plugin) : FPlugin(&Plugin) {}

  // Any thread; never calls the host.
  void Push(const THostCall& Call);
  // Delivers every queued call in order, one at a time, with no lock held during a call. One
  // thread delivers at a time: a second caller returns at once and leaves the calls to it.
  void Deliver() override;
  // The plug-in goes away: nothing more is delivered.
  void Detach() { FPlugin.store(nullptr, std::memory_order_release); }
  bool Empty() const;

 private:
  // Takes the calls queued so far; false when there are none.
  bool TakeQueued(std::vector<THostCall>& Calls);

  mutable std::mutex FLock;  // guards FQueued only; never held while calling anyone
  std::vector<THostCall> FQueued;
  std::atomic<bool> FDelivering{false};
  std::atomic<EditablePlugin*> FPlugin;
};
