#pragma once
// Masks the value of every "+CPIN=" (any letter case, anywhere in a line),
// however the bytes are split into pieces: "AT+CPIN=1234\r" comes out as
// "AT+CPIN=****\r". Only the value is masked: the digits, quotes and commas
// that a PIN, a PUK and a new PIN are written with ("12345678","1234"), and
// the blanks a module skips between them ("AT+CPIN= 1234"), at most
// kMaxValue bytes; the first other byte ends the value and passes,
// as does everything after it. The test form "AT+CPIN=?" stays readable.
// Nothing is held back: every byte that is not masked goes through at once
// and in order.

#include <cstddef>
#include <string>
#include <string_view>

class CPinEchoMask {
 public:
  // A quoted 8-digit PUK and a quoted 8-digit new PIN with their comma take
  // 21 bytes; a longer run of digits is no PIN and is not hidden further.
  static constexpr size_t kMaxValue = 24;

  // Appends the masked form of bytes to out.
  void Feed(std::string_view bytes, std::string& out);

 private:
  size_t m_matched = 0;    // bytes of "+CPIN=" matched so far
  bool m_inValue = false;  // right after "+CPIN=" or inside its value
  size_t m_valueLen = 0;   // value bytes masked so far
};
