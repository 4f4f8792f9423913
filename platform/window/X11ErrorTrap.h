// Catches the X errors that requests on one of our connections cause, without letting Xlib's
// default handler end the host's process. Xlib has only one error handler for the whole
// process, so a trap installs ours for its own lifetime, hands errors of any other connection to
// the handler it replaced, and puts that handler back when it ends.
#pragma once

#include <X11/Xlib.h>

#include <mutex>

class TX11ErrorTrap {
 public:
  // Requests on Connection made while the trap lives are checked by Sync. A trap inside another
  // on the same thread must be for the same connection.
  explicit TX11ErrorTrap(Display* Connection);
  ~TX11ErrorTrap();
  TX11ErrorTrap(const TX11ErrorTrap&) = delete;
  TX11ErrorTrap& operator=(const TX11ErrorTrap&) = delete;

  // Waits until the server has handled every request sent so far; true when none of them failed
  // since the trap was set or the last Sync.
  bool Sync();

 private:
  static int Handler(Display* Connection, XErrorEvent* Error);

  // Traps of all connections take turns: the handler slot is process-wide.
  std::unique_lock<std::mutex> FTurn;
  Display* FDisplay;
  XErrorHandler FPrevious = nullptr;
};
