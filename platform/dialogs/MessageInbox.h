// Messages that no open editor can show yet. A message box raised while no editor is open (during
// construction, or in a host call) must not wait for the user on the host's thread: it goes to
// standard error at once and waits here until an editor opens and shows it.
#pragma once

#include <string>
#include <vector>

namespace message_inbox {

// Keeps at most this many waiting messages; older ones were printed already.
constexpr std::size_t kMaxWaiting = 16;

// Keeps Text for the next editor; prints it to standard error when no editor is open.
void Post(const std::string& Text);
// The waiting messages, oldest first; the inbox is empty afterwards.
std::vector<std::string> Take();
// Open editors take messages; while at least one is open, nothing is printed.
void EditorOpened();
void EditorClosed();

}  // namespace message_inbox
