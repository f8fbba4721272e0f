#pragma once
// Masks the value of every "+CPIN=" (any letter case, anywhere in a line) up
// to the line end, however the bytes are split into pieces: "AT+CPIN=1234\r"
// comes out as "AT+CPIN=****\r". The test form "AT+CPIN=?" stays readable.
// Nothing is held back: every other byte goes through at once and in order.

#include <cstddef>
#include <string>
#include <string_view>

class CPinEchoMask {
 public:
  // Appends the masked form of bytes to out.
  void Feed(std::string_view bytes, std::string& out);

 private:
  size_t m_matched = 0;    // bytes of "+CPIN=" matched so far
  bool m_inValue = false;  // between "+CPIN=" and the line end
  size_t m_valueLen = 0;
  bool m_maskShown = false;
};
