// zul5-fake-portal: a stand-in for the desktop's file-chooser portal on a private session bus.
// It owns org.freedesktop.portal.Desktop, writes what each OpenFile or SaveFile request asked
// for to a record file, and answers as an answer file tells it, read afresh at each request:
//   uri=file:///...        the chosen file
//   filter=NAME            the filter the user left chosen (reported as current_filter)
//   cancel                 the user cancelled
//   hold                   no answer at all (the dialog stays up)
// A Close call on a request is recorded as the line "closed". Prints "ready" once it owns the
// name. Usage: zul5-fake-portal RECORD-FILE ANSWER-FILE (bus from DBUS_SESSION_BUS_ADDRESS).
#include <dbus/dbus.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One parsed answer file. Cancel and Hold are independent flags: Hold suppresses any Response at
// all, while Cancel alone sends response code 1 with no results.
struct TAnswer {
  std::string Uri;
  std::string Filter;
  bool Cancel = false;
  bool Hold = false;
};

// Scans every line with prefix tests for uri= and filter=, and exact matches for cancel and hold.
// A later uri= or filter= line overwrites an earlier one. A missing or unreadable file yields the
// default answer, which still produces a success Response with an empty URI.
TAnswer ReadAnswer(const std::string& Path) {
  TAnswer answer;
  std::ifstream in(Path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("uri=", 0) == 0) answer.Uri = line.substr(4);
    if (line.rfind("filter=", 0) == 0) answer.Filter = line.substr(7);
    if (line == "cancel") answer.Cancel = true;
    if (line == "hold") answer.Hold = true;
  }
  return answer;
}

// Yields "" instead of failing when the iterator is not at a string, so optional or differently
// typed arguments still record something. It never advances the iterator.
std::string ReadString(DBusMessageIter& At) {
  const char* text = nullptr;
  if (dbus_message_iter_get_arg_type(&At) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(&At, &text);
  return text != nullptr ? text : "";
}

// The option values as text lines "key=value"; filters give one "filter=NAME|PATTERN" line each.
void RecordOptions(DBusMessageIter& Options, std::ostream& Out, std::string& Token) {
  // Options must sit on the a{sv} argument. Each dict entry holds a string key followed by a
  // variant, so the value's real type is read one level further in.
  DBusMessageIter entries;
  dbus_message_iter_recurse(&Options, &entries);
  for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
    DBusMessageIter entry, value;
    dbus_message_iter_recurse(&entries, &entry);
    const std::string key = ReadString(entry);
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &value);
    const int type = dbus_message_iter_get_arg_type(&value);
    if (type == DBUS_TYPE_STRING) {
      const std::string text = ReadString(value);
      // The caller's handle_token becomes the last segment of the request path, so the Response
      // lands on the object the caller watches.
      if (key == "handle_token") Token = text;
      Out << key << "=" << text << "\n";
    } else if (type == DBUS_TYPE_BOOLEAN) {
      dbus_bool_t flag = 0;
      dbus_message_iter_get_basic(&value, &flag);
      Out << key << "=" << (flag ? 1 : 0) << "\n";
    } else if (key == "current_folder" && type == DBUS_TYPE_ARRAY) {
      DBusMessageIter bytes;
      dbus_message_iter_recurse(&value, &bytes);
      std::string folder;
      for (; dbus_message_iter_get_arg_type(&bytes) == DBUS_TYPE_BYTE; dbus_message_iter_next(&bytes)) {
        unsigned char byte = 0;
        dbus_message_iter_get_basic(&bytes, &byte);
        if (byte != 0) folder += static_cast<char>(byte);
      }
      Out << key << "=" << folder << "\n";
    } else if ((key == "filters" && type == DBUS_TYPE_ARRAY) || (key == "current_filter" && type == DBUS_TYPE_STRUCT)) {
      DBusMessageIter filters;
      // The single struct is copied so one iterator pointer can serve both shapes. The break below
      // stops the single case after one record.
      DBusMessageIter single = value;
      const bool list = type == DBUS_TYPE_ARRAY;
      if (list) dbus_message_iter_recurse(&value, &filters);
      for (DBusMessageIter* at = list ? &filters : &single; dbus_message_iter_get_arg_type(at) == DBUS_TYPE_STRUCT;
           dbus_message_iter_next(at)) {
        DBusMessageIter filter, patterns, pattern;
        dbus_message_iter_recurse(at, &filter);
        const std::string name = ReadString(filter);
        dbus_message_iter_next(&filter);
        dbus_message_iter_recurse(&filter, &patterns);
        dbus_message_iter_recurse(&patterns, &pattern);
        dbus_message_iter_next(&pattern);
        Out << (list ? "filter=" : "current_filter=") << name << "|" << ReadString(pattern) << "\n";
        if (!list) break;
      }
    }
  }
}

// Builds a filter carrying the given name and one pattern, kind 0 with glob "*". The reported
// current_filter therefore matches the chosen filter by name only.
void AppendFilter(DBusMessageIter& Into, const std::string& Name) {
  DBusMessageIter filter, patterns, pattern;
  dbus_message_iter_open_container(&Into, DBUS_TYPE_STRUCT, nullptr, &filter);
  const char* name = Name.c_str();
  dbus_message_iter_append_basic(&filter, DBUS_TYPE_STRING, &name);
  dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &patterns);
  dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern);
  const dbus_uint32_t kind = 0;
  const char* glob = "*";
  dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &kind);
  dbus_message_iter_append_basic(&pattern, DBUS_TYPE_STRING, &glob);
  dbus_message_iter_close_container(&patterns, &pattern);
  dbus_message_iter_close_container(&filter, &patterns);
  dbus_message_iter_close_container(&Into, &filter);
}

// Emits Request.Response on the handle path. Response code 0 carries a uris list with exactly one
// entry, plus current_filter when a filter name was given. Code 1 (cancel) carries an empty
// results dictionary.
void SendResponse(DBusConnection* Bus, const std::string& Handle, const TAnswer& Answer) {
  DBusMessage* signal = dbus_message_new_signal(Handle.c_str(), "org.freedesktop.portal.Request", "Response");
  DBusMessageIter args, results;
  dbus_message_iter_init_append(signal, &args);
  const dbus_uint32_t response = Answer.Cancel ? 1 : 0;
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &response);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
  if (!Answer.Cancel) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    const char* key = "uris";
    dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
    const char* uri = Answer.Uri.c_str();
    dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
    dbus_message_iter_close_container(&variant, &uris);
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&results, &entry);
    if (!Answer.Filter.empty()) {
      dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      key = "current_filter";
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "(sa(us))", &variant);
      AppendFilter(variant, Answer.Filter);
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&results, &entry);
    }
  }
  dbus_message_iter_close_container(&args, &results);
  // The signal is only queued here; Chooser flushes it.
  dbus_connection_send(Bus, signal, nullptr);
  dbus_message_unref(signal);
}

// The request path the caller expects: its unique name without ":" and with "." as "_".
std::string HandleFor(const char* Sender, const std::string& Token) {
  // Drops ":" and turns "." into "_". Sender ":1.42" with token "t" gives
  // "/org/freedesktop/portal/desktop/request/1_42/t".
  std::string sender;
  for (const char* c = Sender; *c != '\0'; ++c)
    if (*c != ':') sender += *c == '.' ? '_' : *c;
  return "/org/freedesktop/portal/desktop/request/" + sender + "/" + Token;
}

// Arguments are read in the order parent window, title, options. The record is written first, then
// the method reply carries the handle, then the Response is sent. This way the caller has the path
// before the signal arrives.
void Chooser(DBusConnection* Bus, DBusMessage* Call, const std::string& RecordPath, const std::string& AnswerPath) {
  std::ostringstream record;
  record << "method=" << dbus_message_get_member(Call) << "\n";
  DBusMessageIter args;
  dbus_message_iter_init(Call, &args);
  record << "parent=" << ReadString(args) << "\n";
  dbus_message_iter_next(&args);
  record << "title=" << ReadString(args) << "\n";
  dbus_message_iter_next(&args);
  // Fallback last path segment when the options carry no handle_token.
  std::string token = "t";
  RecordOptions(args, record, token);
  // The temporary stream appends one block ending in "end" and closes at the end of the statement.
  // The record is therefore on disk before any reply is sent.
  std::ofstream(RecordPath, std::ios::app) << record.str() << "end\n";

  const std::string handle = HandleFor(dbus_message_get_sender(Call), token);
  DBusMessage* reply = dbus_message_new_method_return(Call);
  const char* path = handle.c_str();
  dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
  dbus_connection_send(Bus, reply, nullptr);
  dbus_message_unref(reply);
  // The answer file is read per request, so a test can change the answer between dialogs.
  const TAnswer answer = ReadAnswer(AnswerPath);
  if (!answer.Hold) SendResponse(Bus, handle, answer);
  // Pushes out both the reply and any Response signal.
  dbus_connection_flush(Bus);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: zul5-fake-portal RECORD-FILE ANSWER-FILE\n", stderr);
    return 2;
  }
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
  if (bus == nullptr) {
    std::fprintf(stderr, "zul5-fake-portal: %s\n", error.message);
    return 1;
  }
  // A lost bus ends the loop below with exit status 0 instead of terminating the process from
  // inside libdbus.
  dbus_connection_set_exit_on_disconnect(bus, FALSE);
  // DO_NOT_QUEUE makes the request fail at once if another process already owns the portal name.
  if (dbus_bus_request_name(bus, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error) !=
      DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    std::fputs("zul5-fake-portal: cannot own the portal's name\n", stderr);
    return 1;
  }
  // Printed and flushed only after the name is owned, so a parent reading stdout can start its
  // dialogs right away.
  std::puts("ready");
  std::fflush(stdout);
  // Polls with a 100 ms timeout until the connection closes. Every queued message is drained
  // before the next wait.
  while (dbus_connection_read_write(bus, 100)) {
    while (DBusMessage* message = dbus_connection_pop_message(bus)) {
      if (dbus_message_is_method_call(message, "org.freedesktop.portal.FileChooser", "OpenFile") ||
          dbus_message_is_method_call(message, "org.freedesktop.portal.FileChooser", "SaveFile")) {
        Chooser(bus, message, argv[1], argv[2]);
      } else if (dbus_message_is_method_call(message, "org.freedesktop.portal.Request", "Close")) {
        // Any Close is recorded as "closed", whichever request path it targets, and no Response
        // follows it.
        std::ofstream(argv[1], std::ios::app) << "closed\n";
        // A reply is sent only when the caller did not mark the call no-reply.
        if (!dbus_message_get_no_reply(message)) {
          DBusMessage* reply = dbus_message_new_method_return(message);
          dbus_connection_send(bus, reply, nullptr);
          dbus_message_unref(reply);
        }
      }
      // Each popped message is released here, including ones that match neither branch.
      dbus_message_unref(message);
    }
  }
  return 0;
}
