#pragma once
// Masks the SIM passwords that AT commands carry, however the bytes are split
// into pieces (any letter case, anywhere in a line):
//   +CPIN=  and +CPIN2=  the PIN, or the PUK and the new PIN  AT+CPIN=****
//   +CPWD=               the old and the new password        AT+CPWD="SC",****
//   +CLCK=               the password field                  AT+CLCK="SC",1,****,7
// Only the value is masked: the digits, quotes and commas that passwords are
// written with ("12345678","1234"), and the blanks a module skips between
// them ("AT+CPIN= 1234"), at most kMaxValue bytes; the first other byte ends
// the value and passes, as does everything after it. In +CLCK= a comma ends
// the password, so the class field after it stays readable; the fields in
// front of a password (facility, mode) pass as they are. The test forms
// ("AT+CPIN=?", "AT+CLCK=?") stay readable.
// Nothing is held back: every byte that is not masked goes through at once
// and in order. One pass over the bytes, no allocation but the output's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CPinEchoMask {
 public:
  // A quoted 8-digit PUK and a quoted 8-digit new PIN with their comma take
  // 21 bytes; a longer run of digits is no PIN and is not hidden further.
  static constexpr size_t kMaxValue = 24;
  // A field in front of a password: a quoted facility or a mode, with blanks.
  static constexpr size_t kMaxField = 16;

  // Appends the masked form of bytes to out.
  void Feed(std::string_view bytes, std::string& out);

 private:
  enum class State : uint8_t {
    Idle,   // looking for '+'
    Plus,   // after '+'
    Name,   // after "+C": the command's name up to '='
    Field,  // a field in front of the password
    Value,  // the password itself
  };
  void Step(char c);

  State m_state = State::Idle;
  char m_name[4] = {};      // the name after "+C", upper case
  uint8_t m_nameLen = 0;
  uint8_t m_fieldsLeft = 0;  // fields in front of the password still to pass
  uint8_t m_fieldLen = 0;
  bool m_commas = false;     // a comma belongs to the value (two passwords)
  size_t m_valueLen = 0;     // value bytes masked so far
};
