#pragma once
// Whether text may stand inside an AT command: a quote, a control character
// (CR, LF, Ctrl-Z, ESC, ...) or DEL would end the command or add another,
// and a backslash starts an escape ("\22" is a quote) inside a quoted
// string, so a module would read a different text, or the end of the string.

#include <cstdio>
#include <string>
#include <string_view>

inline bool IsCommandSafe(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == '"' || c == '\\' || c == 0x7F) return false;
  return true;
}

// The code point at position i of a UTF-16 text: a surrogate pair as one
// character, a lone surrogate as itself.
inline char32_t CodePointAt(std::u16string_view text, size_t i) {
  const char16_t u = text[i];
  if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
    return 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
  return u;
}

// The first character of a text that has no Latin-1 (one byte) form; 0 when
// every one has. The module takes one byte a character: anything else would
// go out changed.
inline char32_t FirstNonLatin1(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] > 0xFF) return CodePointAt(text, i);
  return 0;
}

// A character as a message names it, in UTF-8: "ł" (U+0142). A control
// character or a lone surrogate by its code alone.
inline std::string DescribeCharacter(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return code;
  std::string glyph;
  if (c < 0x80) {
    glyph += static_cast<char>(c);
  } else if (c < 0x800) {
    glyph += static_cast<char>(0xC0 | (c >> 6));
    glyph += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    glyph += static_cast<char>(0xE0 | (c >> 12));
    glyph += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    glyph += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    glyph += static_cast<char>(0xF0 | (c >> 18));
    glyph += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    glyph += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    glyph += static_cast<char>(0x80 | (c & 0x3F));
  }
  return "\"" + glyph + "\" (" + code + ")";
}
