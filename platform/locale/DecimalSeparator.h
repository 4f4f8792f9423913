// The decimal separator of the user's own number format. Only the product string uses it;
// every other number text the plug-in writes uses ".".
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <clocale>
#endif

namespace locale_settings {

inline char UserDecimalSeparator() {
#if defined(_WIN32)
  char buffer[8] = {0};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) > 0 && buffer[0] != '\0') {
    return buffer[0];
  }
  return '.';
#else
  // The process's current numeric locale, as the host has set it up.
  const std::lconv* conv = std::localeconv();
  if (conv != nullptr && conv->decimal_point != nullptr && conv->decimal_point[0] != '\0') {
    return conv->decimal_point[0];
  }
  return '.';
#endif
}

}  // namespace locale_settings
