// The desktop portal's file chooser (org.freedesktop.portal.FileChooser on the session bus):
// the dialog that works inside Flatpak and on desktops with a portal back end. Nothing here
// waits for the user: the request is sent, and Poll reads what has arrived so far.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dialogs/DialogService.h"

struct DBusMessage;

enum class TPortalState { Pending, Answered, Failed };

class TPortalFileDialog {
 public:
  // How long the portal may take to acknowledge the request before we try something else.
  static constexpr std::chrono::seconds kAcknowledgeTimeout{10};

  // Sends the request; null when libdbus, the session bus or the request cannot be had.
  static std::unique_ptr<TPortalFileDialog> Start(const TFileDialogRequest& Request, bool Save);
  // A dialog still open is closed.
  ~TPortalFileDialog();
  TPortalFileDialog(const TPortalFileDialog&) = delete;
  TPortalFileDialog& operator=(const TPortalFileDialog&) = delete;

  // Answered: Result holds the answer. Failed: the portal is missing or refused the request
  // before showing anything, and another dialog should be tried.
  TPortalState Poll(TDialogResult& Result);

  // The portal's parent-window text for an X11 window id: "x11:" and the id in hex; "" for none.
  static std::string ParentWindowText(const void* OwnerWindow);
  // The local path of a "file://" URI, percent escapes decoded; "" for any other URI.
  static std::string PathOfUri(const std::string& Uri);

 private:
  class TConnection;
  TPortalFileDialog(std::unique_ptr<TConnection> Connection, const TFileDialogRequest& Request, bool Save);

  void TakeMessage(DBusMessage* Message, TDialogResult& Result, TPortalState& State);
  TDialogResult ResultOf(DBusMessage* Response) const;

  std::unique_ptr<TConnection> FConnection;
  TFileDialogRequest FRequest;
  bool FSave;
  std::uint32_t FSerial = 0;      // of the request call
  std::string FHandle;            // the request object the answer comes from
  bool FAcknowledged = false;     // the portal answered the call
  bool FDone = false;
  std::chrono::steady_clock::time_point FSent;
};
