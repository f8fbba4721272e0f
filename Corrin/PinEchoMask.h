#pragma once
// Masks the passwords that AT commands carry, however the bytes are split
// into pieces (any letter case, anywhere in a line):
//   +CPIN=  and +CPIN2=  the PIN, or the PUK and the new PIN  AT+CPIN=****
//   +CPWD=               the old and the new password        AT+CPWD="SC",****
//   +CLCK=               the password field                  AT+CLCK="SC",1,****,7
//   +CACM=               the PIN2                            AT+CACM=****
//   +CAMM=               the PIN2 after the maximum          AT+CAMM="0000FF",****
//   +CPUC=               the PIN2 after currency and price   AT+CPUC="EUR","0.10",****
//   +CGAUTH=             the login password after the user   AT+CGAUTH=1,1,"user",****
//   +CPBS=               the PIN2 after the storage          AT+CPBS="FD",****
//   +CMAR=               the phone lock code                 AT+CMAR=****
//   ATD**04* **042* **05* **052*  (change or unblock PIN, PIN2) and
//   ATD**03*330* or ATD*03*330* (or another barring code, or none:
//                        change the barring password): every field after
//                        the code, to '#'
//                                                            ATD**04*****#
//   ATD*33* #33* *#33* ... (call barring: 33, 331, 332, 35, 351, 330, 333,
//                        353 after '*', '#', '*#', '**' or '##'): the
//                        password field; the service class after it stays
//                                                            ATD*33*****#
// Blanks and tabs may stand around the '=' and inside the name, as a module
// skips them there ("AT+CPIN =4321", "AT+CLCK = ..."), and after the D
// with the tone or pulse modifier ("ATD T**04*..."). Basic commands may
// stand between "AT" and the D ("ATE0D**04*..."), and a dial or another
// command may follow a ';' ("AT+CMEE=2;D**04*...", "ATE1;D*33*...",
// "AT+CREG=2;+CPIN=..."). Inside a command line a quoted string is text,
// not a command ("AT+CPBW=1,\"0612\",129,\"a;D*33*1#\""); past kMaxValue
// bytes a line is a stream, where no quote hides anything. The fields in
// front of a password (facility, mode, user name, storage) and the class
// after the +CLCK password stay readable, as do the test and read forms
// ("AT+CPIN=?", "AT+CLCK= ?") and any other dial string (a number,
// "*#06#", "**21*...", a voice call's ';').
// A password field is masked whole, whatever it holds: a quoted one to its
// closing quote (commas and semicolons inside are its own), an unquoted one
// where the module ends it: the next field's comma, the next command's
// semicolon; the fields of a service code run to its '#' or a semicolon
// (a barring password to the next '*' as well). A line end always ends it.
// Two passwords in a row (PUK and new PIN, old and new password) and the
// comma between them are one mask, and the mask is "****" whatever the
// length, so it tells nothing about them.
// A run longer than kMaxValue is no password: the mask ends there, so a
// stream that never ends its line is not swallowed.
// Nothing is held back: every byte that is not masked goes through at once
// and in order. One pass over the bytes, no allocation but the output's.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CPinEchoMask {
 public:
  // No module takes a command line anywhere near this long.
  static constexpr size_t kMaxValue = 1024;

  // Appends the masked form of bytes to out.
  void Feed(std::string_view bytes, std::string& out);

  // True when text is a line as shown, not as sent: one of its password
  // fields, read by the rule above, holds the mask alone ("AT+CPIN=****",
  // "ATD*33*****#"). A password that merely holds asterisks among other
  // bytes, or a quoted "****", is a password.
  static bool ShowsMask(std::string_view text);

 private:
  enum class State : uint8_t {
    Idle,      // looking for '+' or the A of "AT"
    Plus,      // after '+'
    AtA,       // after 'A'
    AtT,       // after "AT": blanks and basic commands, then 'D' for a dial
    BasicArg,  // after the '&' or '\' of a basic command: its letter
    Dial,      // after "ATD": blanks and modifiers, then '*' or '#' of a code
    Code,      // inside a service code that may carry a password
    Name,      // after "+C": the command's name up to '='
    Equals,    // after '=': blanks, then '?' (test form) or the first field
    Field,     // a readable field in front of the passwords
    Lead,      // a password field before its first byte other than a blank
    Value,     // inside the mask
  };
  // Handles one byte after the Idle stretch; appends what is shown of it.
  void Step(char c, std::string& out);
  // The mask ends here (ShowsMask: was it the mask alone?).
  void EndValue();
  // n more bytes of the command line.
  void CountLine(size_t n);

  State m_state = State::Idle;
  bool m_inLine = false;      // after "AT", up to the line end
  bool m_lineQuoted = false;  // inside a string of that line
  size_t m_lineLen = 0;
  char m_name[5] = {};        // the name after "+C", upper case
  uint8_t m_nameLen = 0;
  char m_code[10] = {};       // the service code so far, blanks left out
  uint8_t m_codeLen = 0;
  bool m_dial = false;        // the fields of a service code: no quotes, end at '#'
  bool m_dialOne = false;     // a barring code: one password field, to the next '*'
  uint8_t m_field = 0;        // index of the field the byte is in
  uint8_t m_firstSecret = 0;  // the command's password fields
  uint8_t m_lastSecret = 0;
  bool m_quoted = false;      // inside a quoted string
  size_t m_valueLen = 0;      // bytes masked for this command
  // ShowsMask only: the masked bytes of the value, and what was found.
  bool m_watch = false;
  bool m_maskSeen = false;
  uint8_t m_leadStars = 0;
  std::string m_run;
};
