#pragma once
// Whether text may stand inside an AT command: a quote, a control character
// (CR, LF, Ctrl-Z, ESC, ...) or DEL would end the command or add another.

#include <string_view>

inline bool IsCommandSafe(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == '"' || c == 0x7F) return false;
  return true;
}
