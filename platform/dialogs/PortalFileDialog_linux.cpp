/*
 * Runs the desktop portal's file chooser over a private session-bus connection that the caller
 * polls. Start opens the connection and sends an OpenFile or SaveFile call; the caller then calls
 * Poll until it stops returning Pending. Poll drains the connection and hands each message to
 * TakeMessage. TakeMessage first matches the method reply by serial, which acknowledges the
 * request and may change the request path, then the Response signal by that path. ResultOf turns
 * the signal into a file name. TArguments keeps a stack of iterators so that nested containers are
 * written in the order the signature needs.
 */
#include "platform/dialogs/PortalFileDialog_linux.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/dialogs/DBusLibrary_linux.h"

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// Matches every Response signal of the Request interface; TakeMessage then keeps only the one
// whose path equals FHandle.
constexpr const char* kResponseRule = "type='signal',interface='org.freedesktop.portal.Request',member='Response'";
constexpr std::uint32_t kGlobPattern = 0;  // a filter pattern of the kind "*.qvp"

// Numbers requests across all dialogs in the process; together with the process id, each handle
// token differs.
std::atomic<unsigned> GRequestCount{0};

// A string libdbus accepts: it refuses (and may abort on) text that is not UTF-8, so every byte
// of an invalid text outside ASCII becomes "?".
std::string ValidUtf8(const TDBusLibrary& Bus, std::string Text) {
  // Text that already validates comes back unchanged; otherwise ASCII bytes stay and each byte at
  // or above 0x80 is replaced.
  if (Bus.dbus_validate_utf8(Text.c_str(), nullptr)) return Text;
  for (char& c : Text)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return Text;
}

// Writes the arguments of a call; every container opened is closed again by the same function.
class TArguments {
 public:
  // The bottom iterator appends to the message itself. Each Open pushes an inner iterator and each
  // Close pops it and closes it into the one below, so Open and Close calls must pair up.
  TArguments(const TDBusLibrary& Bus, DBusMessage* Message) : FBus(Bus) {
    FBus.dbus_message_iter_init_append(Message, &FIterators.emplace_back());
  }

  void String(const std::string& Text) {
    const std::string valid = ValidUtf8(FBus, Text);
    const char* pointer = valid.c_str();
    // libdbus takes a string argument through a pointer to the char pointer; valid lives until the
    // append has taken its value.
    FBus.dbus_message_iter_append_basic(&Top(), DBUS_TYPE_STRING, &pointer);
  }
  void Unsigned(std::uint32_t Value) { FBus.dbus_message_iter_append_basic(&Top(), DBUS_TYPE_UINT32, &Value); }
  void Boolean(bool Value) {
    const dbus_bool_t value = Value ? 1 : 0;
    FBus.dbus_message_iter_append_basic(&Top(), DBUS_TYPE_BOOLEAN, &value);
  }
  // For "/tmp" this writes five bytes: the four characters and a final 0.
  void Bytes(const std::string& Text) {  // with the terminating zero, as paths go over the bus
    Open(DBUS_TYPE_ARRAY, "y");
    for (std::size_t i = 0; i <= Text.size(); ++i) {
      const unsigned char byte = i < Text.size() ? static_cast<unsigned char>(Text[i]) : 0;
      FBus.dbus_message_iter_append_basic(&Top(), DBUS_TYPE_BYTE, &byte);
    }
    Close();
  }
  // Signature names the element type for arrays and the contained type for variants; structs and
  // dict entries take nullptr.
  void Open(int Type, const char* Signature) {
    DBusMessageIter& outer = Top();
    DBusMessageIter inner;
    FBus.dbus_message_iter_open_container(&outer, Type, Signature, &inner);
    FIterators.push_back(inner);
  }
  void Close() {
    // The inner iterator is copied and popped first, so that Top() then names its parent, which
    // close_container needs.
    DBusMessageIter inner = FIterators.back();
    FIterators.pop_back();
    FBus.dbus_message_iter_close_container(&Top(), &inner);
  }

 private:
  DBusMessageIter& Top() { return FIterators.back(); }

  const TDBusLibrary& FBus;
  std::vector<DBusMessageIter> FIterators;
};

// One filter as the portal takes it: (name, [(0, pattern)]).
void WriteFilter(TArguments& Out, const dialogs::TFilterEntry& Filter) {
  Out.Open(DBUS_TYPE_STRUCT, nullptr);
  Out.String(Filter.Description);
  Out.Open(DBUS_TYPE_ARRAY, "(us)");
  Out.Open(DBUS_TYPE_STRUCT, nullptr);
  Out.Unsigned(kGlobPattern);
  Out.String(Filter.Pattern);
  // Closes the pattern struct, then the pattern array, then the outer struct, the reverse of their
  // opening.
  Out.Close();
  Out.Close();
  Out.Close();
}

// Writes one {sv} entry of the options array: the key, then a variant whose contents Write
// appends. Signature must describe exactly what Write appends.
template <class TWrite>
void WriteOption(TArguments& Out, const char* Key, const char* Signature, TWrite&& Write) {
  Out.Open(DBUS_TYPE_DICT_ENTRY, nullptr);
  Out.String(Key);
  Out.Open(DBUS_TYPE_VARIANT, Signature);
  Write();
  Out.Close();
  Out.Close();
}

// The unique bus name as it appears in request paths: ":1.42" -> "1_42".
std::string SenderPathPart(const char* UniqueName) {
  std::string part;
  // A null unique name yields an empty part.
  for (const char* c = UniqueName; c != nullptr && *c != '\0'; ++c) {
    if (*c == ':') continue;
    part += *c == '.' ? '_' : *c;
  }
  return part;
}

// Gives 0 to 15 for a hex digit in either case and -1 for anything else; PathOfUri keeps a
// malformed escape as it stands.
int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

// A private connection to the session bus, closed with this object.
class TPortalFileDialog::TConnection {
 public:
  // Returns nullptr when the library doesn't load, no session bus address is known, the connection
  // fails, or registering with the bus fails. The owner is made before registering, so a failed
  // registration still closes and unrefs the connection.
  static std::unique_ptr<TConnection> Open() {
    const TDBusLibrary* bus = TDBusLibrary::Load();
    const std::string address = SessionBusAddress();
    if (bus == nullptr || address.empty()) return nullptr;
    DBusError error;
    bus->dbus_error_init(&error);
    DBusConnection* connection = bus->dbus_connection_open_private(address.c_str(), &error);
    bus->dbus_error_free(&error);
    if (connection == nullptr) return nullptr;
    auto opened = std::unique_ptr<TConnection>(new TConnection(*bus, connection));
    // Keeps a dropped bus from exiting the host process.
    bus->dbus_connection_set_exit_on_disconnect(connection, 0);
    bus->dbus_error_init(&error);
    const bool registered = bus->dbus_bus_register(connection, &error) != 0;
    bus->dbus_error_free(&error);
    return registered ? std::move(opened) : nullptr;
  }
  // A private connection has to be closed before its last reference goes.
  ~TConnection() {
    FBus.dbus_connection_close(FConnection);
    FBus.dbus_connection_unref(FConnection);
  }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  const TDBusLibrary& Bus() const { return FBus; }
  DBusConnection* Get() const { return FConnection; }

 private:
  TConnection(const TDBusLibrary& Bus, DBusConnection* Connection) : FBus(Bus), FConnection(Connection) {}

  const TDBusLibrary& FBus;
  DBusConnection* FConnection;
};

// Builds the portal's X11 parent-window form with the window id in hex: an owner of 0x3a00007
// gives "x11:3a00007", and no owner gives an empty string.
std::string TPortalFileDialog::ParentWindowText(const void* OwnerWindow) {
  if (OwnerWindow == nullptr) return {};
  char text[32];
  std::snprintf(text, sizeof text, "x11:%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(OwnerWindow)));
  return text;
}

std::string TPortalFileDialog::PathOfUri(const std::string& Uri) {
  constexpr std::string_view kScheme = "file://";
  if (Uri.compare(0, kScheme.size(), kScheme) != 0) return {};
  std::string_view rest = std::string_view(Uri).substr(kScheme.size());
  if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
  if (rest.empty() || rest.front() != '/') return {};  // a file on another host
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A % without two hex digits after it is kept as it is, so "100%" stays "100%".
    if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
      i += 2;
    } else {
      path += rest[i];
    }
  }
  // A zero byte cannot be part of a path.
  return path.find('\0') == std::string::npos ? path : std::string();
}

// Returns nullptr when no connection opens or the call was not sent, a serial of 0 meaning it
// never went out.
std::unique_ptr<TPortalFileDialog> TPortalFileDialog::Start(const TFileDialogRequest& Request, bool Save) {
  std::unique_ptr<TConnection> connection = TConnection::Open();
  if (connection == nullptr) return nullptr;
  auto dialog = std::unique_ptr<TPortalFileDialog>(new TPortalFileDialog(std::move(connection), Request, Save));
  return dialog->FSerial != 0 ? std::move(dialog) : nullptr;
}

TPortalFileDialog::TPortalFileDialog(std::unique_ptr<TConnection> Connection, const TFileDialogRequest& Request,
                                     bool Save)
    : FConnection(std::move(Connection)), FRequest(Request), FSave(Save) {
  const TDBusLibrary& bus = FConnection->Bus();
  DBusConnection* connection = FConnection->Get();
  // Process 4242's third request gives "zul5_4242_3", since the counter's first request yields 1.
  const std::string token =
      "zul5_" + std::to_string(getpid()) + "_" + std::to_string(GRequestCount.fetch_add(1) + 1);
  // This is the request path the portal builds from the sender's unique name and handle_token;
  // TakeMessage replaces it if the reply names another.
  FHandle = "/org/freedesktop/portal/desktop/request/" +
            SenderPathPart(bus.dbus_bus_get_unique_name(connection)) + "/" + token;
  // Listening before the call, so that an answer cannot come before we listen. Without an error
  // argument this does not wait for the bus.
  bus.dbus_bus_add_match(connection, kResponseRule, nullptr);

  DBusMessage* call =
      bus.dbus_message_new_method_call(kPortalName, kPortalPath, kChooserInterface, Save ? "SaveFile" : "OpenFile");
  // Without a message nothing is sent and FSerial is not assigned.
  if (call == nullptr) return;
  const std::vector<dialogs::TFilterEntry> filters = dialogs::ParseFilter(Request.Filter);
  TArguments out(bus, call);
  // The arguments are fixed by the method's signature: parent window, title, then the a{sv}
  // options.
  out.String(ParentWindowText(Request.OwnerWindow));
  out.String(Request.Title);
  out.Open(DBUS_TYPE_ARRAY, "{sv}");
  WriteOption(out, "handle_token", "s", [&] { out.String(token); });
  WriteOption(out, "modal", "b", [&] { out.Boolean(true); });
  // filters and current_filter are left out together when the filter string gives no entries;
  // otherwise the first entry is preselected.
  if (!filters.empty()) {
    WriteOption(out, "filters", "a(sa(us))", [&] {
      out.Open(DBUS_TYPE_ARRAY, "(sa(us))");
      for (const dialogs::TFilterEntry& filter : filters) WriteFilter(out, filter);
      out.Close();
    });
    WriteOption(out, "current_filter", "(sa(us))", [&] { WriteFilter(out, filters.front()); });
  }
  if (!Request.InitialFolder.empty())
    WriteOption(out, "current_folder", "ay", [&] { out.Bytes(Request.InitialFolder); });
  // current_name is written only when saving and a name was suggested.
  if (Save && !Request.SuggestedName.empty())
    WriteOption(out, "current_name", "s", [&] { out.String(Request.SuggestedName); });
  out.Close();

  dbus_uint32_t serial = 0;
  // TakeMessage matches the method reply against this serial; a failed send leaves FSerial
  // untouched.
  if (bus.dbus_connection_send(connection, call, &serial)) FSerial = serial;
  bus.dbus_message_unref(call);
  // Pushes the call out now rather than leaving it for the first Poll.
  bus.dbus_connection_flush(connection);
  // Starts the acknowledgement timeout that Poll checks.
  FSent = std::chrono::steady_clock::now();
}

// Does nothing once Poll has finished, before the portal acknowledged, or with no request path;
// the connection itself closes with FConnection.
TPortalFileDialog::~TPortalFileDialog() {
  if (FDone || !FAcknowledged || FHandle.empty()) return;
  // The editor closes while the dialog is up: ask the portal to take it down.
  const TDBusLibrary& bus = FConnection->Bus();
  if (DBusMessage* close = bus.dbus_message_new_method_call(kPortalName, FHandle.c_str(), kRequestInterface, "Close")) {
    // Auto-start is turned off so that a Close can't launch a portal service just to close a
    // request.
    bus.dbus_message_set_auto_start(close, 0);
    bus.dbus_connection_send(FConnection->Get(), close, nullptr);
    bus.dbus_message_unref(close);
    bus.dbus_connection_flush(FConnection->Get());
  }
}

// After the first result other than Pending, every later call returns Failed. Each call reads and
// writes only what is ready, then handles queued messages until one settles the state.
TPortalState TPortalFileDialog::Poll(TDialogResult& Result) {
  if (FDone) return TPortalState::Failed;
  const TDBusLibrary& bus = FConnection->Bus();
  DBusConnection* connection = FConnection->Get();
  TPortalState state = TPortalState::Pending;
  const bool connected = bus.dbus_connection_read_write(connection, 0) != 0;
  // Stops at the first message that settles the state; any messages left behind are not read,
  // since FDone is then set.
  while (state == TPortalState::Pending) {
    DBusMessage* message = bus.dbus_connection_pop_message(connection);
    if (message == nullptr) break;
    TakeMessage(message, Result, state);
    bus.dbus_message_unref(message);
  }
  if (state == TPortalState::Pending) {
    // A bus that went away before answering, or a portal that never acknowledged.
    const bool stale = !FAcknowledged && std::chrono::steady_clock::now() - FSent > kAcknowledgeTimeout;
    // A lost bus after acknowledgement counts as Answered with Result cleared, so no file is
    // chosen; before acknowledgement it counts as Failed.
    if (!connected || !bus.dbus_connection_get_is_connected(connection)) {
      state = FAcknowledged ? TPortalState::Answered : TPortalState::Failed;
      Result = {};
    } else if (stale) {
      state = TPortalState::Failed;
    }
  }
  if (state != TPortalState::Pending) FDone = true;
  return state;
}

// A reply with FSerial's serial only acknowledges, or sets Failed if it is an error; a Response
// signal on FHandle sets Answered. Any other message is ignored.
void TPortalFileDialog::TakeMessage(DBusMessage* Message, TDialogResult& Result, TPortalState& State) {
  const TDBusLibrary& bus = FConnection->Bus();
  const int type = bus.dbus_message_get_type(Message);
  if ((type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) &&
      bus.dbus_message_get_reply_serial(Message) == FSerial) {
    if (type == DBUS_MESSAGE_TYPE_ERROR) {
      State = TPortalState::Failed;  // no portal, or no file chooser in it
      return;
    }
    FAcknowledged = true;
    DBusMessageIter arguments;
    if (bus.dbus_message_iter_init(Message, &arguments) &&
        bus.dbus_message_iter_get_arg_type(&arguments) == DBUS_TYPE_OBJECT_PATH) {
      const char* handle = nullptr;
      bus.dbus_message_iter_get_basic(&arguments, &handle);
      if (handle != nullptr) FHandle = handle;  // older portals choose their own path
    }
    return;
  }
  if (bus.dbus_message_is_signal(Message, kRequestInterface, "Response")) {
    const char* path = bus.dbus_message_get_path(Message);
    // Responses to other requests that pass the match rule are skipped.
    if (path == nullptr || FHandle != path) return;
    Result = ResultOf(Message);
    State = TPortalState::Answered;
  }
}

// (u response, a{sv} results): response 0 is a choice, with "uris" and "current_filter".
TDialogResult TPortalFileDialog::ResultOf(DBusMessage* Response) const {
  const TDBusLibrary& bus = FConnection->Bus();
  TDialogResult result;
  DBusMessageIter arguments;
  if (!bus.dbus_message_iter_init(Response, &arguments) ||
      bus.dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_UINT32)
    return result;
  // Starts at 1, so an unread value is never taken as a choice.
  dbus_uint32_t response = 1;
  bus.dbus_message_iter_get_basic(&arguments, &response);
  if (response != 0 || !bus.dbus_message_iter_next(&arguments) ||
      bus.dbus_message_iter_get_arg_type(&arguments) != DBUS_TYPE_ARRAY)
    return result;
  // Gives an empty string for a non-string argument, so a missing URI falls through to the
  // empty-path return.
  const auto readString = [&](DBusMessageIter& At) {
    const char* text = nullptr;
    if (bus.dbus_message_iter_get_arg_type(&At) == DBUS_TYPE_STRING) bus.dbus_message_iter_get_basic(&At, &text);
    return std::string(text != nullptr ? text : "");
  };
  std::string uri;
  std::string filterName;
  DBusMessageIter entries;
  bus.dbus_message_iter_recurse(&arguments, &entries);
  for (; bus.dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; bus.dbus_message_iter_next(&entries)) {
    DBusMessageIter entry, value;
    bus.dbus_message_iter_recurse(&entries, &entry);
    const std::string key = readString(entry);
    if (!bus.dbus_message_iter_next(&entry) || bus.dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT) continue;
    bus.dbus_message_iter_recurse(&entry, &value);
    if (key == "uris" && bus.dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_ARRAY) {
      DBusMessageIter uris;
      bus.dbus_message_iter_recurse(&value, &uris);
      // Only the first URI of the array is used.
      uri = readString(uris);
    } else if (key == "current_filter" && bus.dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRUCT) {
      DBusMessageIter filter;
      bus.dbus_message_iter_recurse(&value, &filter);
      // The filter struct begins with its name, and only the name is matched.
      filterName = readString(filter);
    }
  }
  const std::string path = PathOfUri(uri);
  if (path.empty()) return result;
  int filterIndex = -1;
  const std::vector<dialogs::TFilterEntry> filters = dialogs::ParseFilter(FRequest.Filter);
  // Matches by description, so with duplicate descriptions the last one wins; no match leaves -1.
  for (std::size_t i = 0; i < filters.size(); ++i)
    if (filters[i].Description == filterName) filterIndex = static_cast<int>(i);
  result.Accepted = true;
  // A saved path goes through SaveNameWithExtension with the chosen filter's index; an opened path
  // stays as decoded.
  result.FileName = FSave ? dialogs::SaveNameWithExtension(path, FRequest, filterIndex) : path;
  return result;
}
