#include "PinEchoMask.h"

#include <cstring>

namespace {
constexpr std::string_view kPinMask = "****";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Blanks count too: a module ignores them there, so "= 1234" sends a PIN.
bool ValueByte(char c, bool commas) { return Digit(c) || c == '"' || c == ' ' || (commas && c == ','); }
// A facility ("SC", "P2", "AO", ...) or a mode in front of a password.
bool FieldByte(char c) { return Digit(c) || Letter(c) || c == '"' || c == ' '; }
}  // namespace

void CPinEchoMask::Feed(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    if (m_state == State::Idle) {
      // Most of a stream is no command: pass it in one piece up to a '+'.
      const void* plus = std::memchr(p, '+', static_cast<size_t>(end - p));
      const char* stop = plus ? static_cast<const char*>(plus) + 1 : end;
      out.append(p, static_cast<size_t>(stop - p));
      if (plus) m_state = State::Plus;
      p = stop;
      continue;
    }
    const char c = *p++;
    if (m_state == State::Value) {
      if (ValueByte(c, m_commas) && m_valueLen < kMaxValue) {
        if (m_valueLen++ == 0) out.append(kPinMask);
        continue;
      }
      // The value has ended: this byte is the stream's again.
      m_state = State::Idle;
    }
    out.push_back(c);
    Step(c);
  }
}

void CPinEchoMask::Step(char c) {
  // A byte that ends a name or a field is looked at once more from Idle: it
  // may be the '+' of the next command ("AT+CLCK=?;+CPIN=1234").
  for (;;) {
    switch (m_state) {
      case State::Idle:
        if (c == '+') m_state = State::Plus;
        return;
      case State::Plus:
        if (c == 'C' || c == 'c') {
          m_state = State::Name;
          m_nameLen = 0;
        } else if (c != '+') {
          m_state = State::Idle;
        }
        return;
      case State::Name: {
        if (c == '=') {
          const std::string_view name(m_name, m_nameLen);
          m_valueLen = 0;
          m_fieldLen = 0;
          if (name == "PIN" || name == "PIN2") {
            m_state = State::Value;  // PIN, or PUK and new PIN
            m_commas = true;
          } else if (name == "PWD") {
            m_state = State::Field;  // facility, then old and new password
            m_fieldsLeft = 1;
            m_commas = true;
          } else if (name == "LCK") {
            m_state = State::Field;  // facility, mode, then the password alone
            m_fieldsLeft = 2;
            m_commas = false;
          } else {
            m_state = State::Idle;
          }
          return;
        }
        const char u = Upper(c);
        if ((Letter(u) || Digit(u)) && m_nameLen < sizeof m_name) {
          m_name[m_nameLen++] = u;
          return;
        }
        m_state = State::Idle;
        continue;
      }
      case State::Field:
        if (c == ',') {
          m_fieldLen = 0;
          if (--m_fieldsLeft == 0) m_state = State::Value;
          return;
        }
        if (FieldByte(c) && m_fieldLen < kMaxField) {
          ++m_fieldLen;
          return;
        }
        m_state = State::Idle;
        continue;
      case State::Value:  // Feed handles the value's bytes
        m_state = State::Idle;
        continue;
    }
  }
}
