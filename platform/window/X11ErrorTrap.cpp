#include "platform/window/X11ErrorTrap.h"

#include <atomic>

namespace {

std::mutex GTrapTurn;
// Set while a trap holds GTrapTurn. The handler may run on any thread of the host that gets an
// error of its own meanwhile, hence atomics for what it reads.
std::atomic<Display*> GTrappedDisplay{nullptr};
std::atomic<XErrorHandler> GPreviousHandler{nullptr};
// Counted only for the trapped connection, whose requests come from the trap's own thread.
int GErrorCount = 0;

}  // namespace

// Traps may nest on one thread (a trapped group calling another); only the outermost one takes
// the turn and swaps the handler.
thread_local int tTrapDepth = 0;

TX11ErrorTrap::TX11ErrorTrap(Display* Connection) : FTurn(GTrapTurn, std::defer_lock), FDisplay(Connection) {
  if (tTrapDepth++ > 0) return;
  FTurn.lock();
  GTrappedDisplay = Connection;
  GErrorCount = 0;
  FPrevious = XSetErrorHandler(&TX11ErrorTrap::Handler);
  GPreviousHandler = FPrevious;
}

TX11ErrorTrap::~TX11ErrorTrap() {
  if (--tTrapDepth > 0) return;
  XSync(FDisplay, False);  // errors of our requests still on their way arrive while trapped
  XSetErrorHandler(FPrevious);
  GTrappedDisplay = nullptr;
  GPreviousHandler = nullptr;
}

bool TX11ErrorTrap::Sync() {
  XSync(FDisplay, False);
  const bool clean = GErrorCount == 0;
  GErrorCount = 0;
  return clean;
}

int TX11ErrorTrap::Handler(Display* Connection, XErrorEvent* Error) {
  if (Connection == GTrappedDisplay) {
    ++GErrorCount;
    return 0;
  }
  // Another connection of the process (the host's): its own handler decides.
  const XErrorHandler previous = GPreviousHandler.load();
  return previous != nullptr ? previous(Connection, Error) : 0;
}
