// The parts of libdbus the file dialogs use, loaded at run time. The plug-in must load on a
// system without libdbus, so it is not linked against it: Load answers null there and the
// dialogs fall back to other means at once.
#pragma once

#include <dbus/dbus.h>

#include <string>

struct TDBusLibrary {
  // The library, loaded at the first call and kept for the life of the process; null when it
  // or one of its functions is missing.
  static const TDBusLibrary* Load();

#define ZUL5_DBUS_FUNCTION(Name) decltype(&::Name) Name = nullptr;
#define ZUL5_DBUS_FUNCTIONS(X)                                                                              \
  X(dbus_error_init) X(dbus_error_free) X(dbus_connection_open_private) X(dbus_bus_register)                 \
  X(dbus_connection_close) X(dbus_connection_unref) X(dbus_connection_set_exit_on_disconnect)               \
  X(dbus_connection_get_is_connected) X(dbus_bus_get_unique_name) X(dbus_bus_add_match)                     \
  X(dbus_connection_send) X(dbus_connection_flush) X(dbus_connection_read_write)                             \
  X(dbus_connection_pop_message) X(dbus_message_new_method_call) X(dbus_message_unref)                      \
  X(dbus_message_get_type) X(dbus_message_get_reply_serial) X(dbus_message_is_signal)                       \
  X(dbus_message_get_path) X(dbus_message_iter_init) X(dbus_message_iter_init_append)                       \
  X(dbus_message_iter_append_basic) X(dbus_message_iter_open_container) X(dbus_message_iter_close_container) \
  X(dbus_message_iter_get_arg_type) X(dbus_message_iter_get_basic) X(dbus_message_iter_next)                 \
  X(dbus_message_iter_recurse) X(dbus_message_set_auto_start) X(dbus_validate_utf8)
  ZUL5_DBUS_FUNCTIONS(ZUL5_DBUS_FUNCTION)
#undef ZUL5_DBUS_FUNCTION
};

// The session bus address: DBUS_SESSION_BUS_ADDRESS, else the per-user socket in
// XDG_RUNTIME_DIR when it exists, else "" (no bus is ever launched for us).
std::string SessionBusAddress();
