#pragma once
// Masks the PIN in received lines that begin with "AT+CPIN=" (any letter
// case), such as the module's echo of the command, however the line is split
// over received blocks: "AT+CPIN=1234\r" comes out as "AT+CPIN=****\r", the
// form in which the command itself is shown and logged. Every other byte goes
// through unchanged and in order. Only a line start that may still become
// "AT+CPIN=" is held back at the end of a block (and a lone "?" after it, the
// test form "AT+CPIN=?", which is not masked); it goes out with the next
// block. None of what is held is a secret.

#include <cstddef>
#include <string>
#include <string_view>

class CPinEchoMask {
 public:
  // Appends the masked form of bytes to out.
  void Feed(std::string_view bytes, std::string& out);
  // What is held back for the next block: the end of the line so far.
  const std::string& Held() const { return m_held; }

 private:
  enum class State { LineStart, Prefix, Value, Other };
  State m_state = State::LineStart;
  std::string m_held;      // a line start that may become the prefix, or "?" after it
  size_t m_valueLen = 0;   // bytes of the value seen on this line
};
