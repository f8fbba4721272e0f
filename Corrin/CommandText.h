#pragma once
// Whether text may stand inside an AT command: a quote, a control character
// (CR, LF, Ctrl-Z, ESC, ...) or DEL would end the command or add another,
// and a backslash starts an escape ("\22" is a quote) inside a quoted
// string, so a module would read a different text, or the end of the string.

#include <string_view>

inline bool IsCommandSafe(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) return false;
  return true;
}
