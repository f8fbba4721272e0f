#include "PinEchoMask.h"

#include <cstring>

namespace {
constexpr std::string_view kPinMask = "****";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool Blank(char c) { return c == ' ' || c == '\t'; }
bool LineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

void CPinEchoMask::Feed(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    if (m_state == State::Idle) {
      // Most of a stream is no command: pass it in one piece up to a '+' or
      // the A that may begin an "ATD".
      const char* stop = p;
      while (stop < end && *stop != '+' && (*stop | 0x20) != 'a') ++stop;
      out.append(p, static_cast<size_t>(stop - p));
      p = stop;
      if (p == end) break;
    }
    Step(*p++, out);
  }
}

void CPinEchoMask::Step(char c, std::string& out) {
  // A byte that ends a name, a field or the mask is looked at once more from
  // Idle: it may be the '+' of the next command ("AT+CLCK=?;+CPIN=1234") or
  // the A of the next line.
  for (;;) {
    switch (m_state) {
      case State::Idle:
        out.push_back(c);
        if (c == '+') m_state = State::Plus;
        else if (c == 'A' || c == 'a') m_state = State::AtA;
        return;
      case State::AtA:
        if (c == 'T' || c == 't') {
          out.push_back(c);
          m_state = State::AtT;
          return;
        }
        m_state = State::Idle;
        continue;
      case State::AtT:
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        if (c == 'D' || c == 'd') {
          out.push_back(c);
          m_state = State::Dial;
          return;
        }
        m_state = State::Idle;
        continue;
      case State::Dial:
        // The tone and pulse modifiers mean nothing to a cellular module.
        if (Blank(c) || c == 'T' || c == 't' || c == 'P' || c == 'p') {
          out.push_back(c);
          return;
        }
        m_state = c == '*' ? State::Code : State::Idle;
        m_nameLen = 0;
        continue;
      case State::Code: {
        // "**04*" and "**05*" change and unblock the PIN, with a '2' before
        // the last '*' the PIN2. A module skips blanks in a dial string.
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        // Past the fifth byte only "**0x2" stands: its '*' is the sixth.
        const uint8_t at = m_nameLen;
        const bool fits = (at <= 1 && c == '*') || (at == 2 && c == '0') ||
                          (at == 3 && (c == '4' || c == '5')) || (at == 4 && (c == '2' || c == '*')) ||
                          (at == 5 && c == '*');
        if (!fits) {
          m_state = State::Idle;
          continue;
        }
        out.push_back(c);
        ++m_nameLen;
        if (c == '*' && at >= 4) {
          m_state = State::Lead;
          m_dial = true;
          m_quoted = false;
          m_valueLen = 0;
        }
        return;
      }
      case State::Plus:
        if (c == 'C' || c == 'c') {
          out.push_back(c);
          m_state = State::Name;
          m_nameLen = 0;
          return;
        }
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        m_state = State::Idle;
        continue;
      case State::Name: {
        if (c == '=') {
          out.push_back(c);
          const std::string_view name(m_name, m_nameLen);
          m_state = State::Equals;
          m_field = 0;
          m_quoted = false;
          m_dial = false;
          m_valueLen = 0;
          if (name == "PIN" || name == "PIN2") {
            m_firstSecret = 0;  // PIN, or PUK and new PIN
            m_lastSecret = 1;
          } else if (name == "PWD") {
            m_firstSecret = 1;  // facility, old and new password
            m_lastSecret = 2;
          } else if (name == "LCK") {
            m_firstSecret = 2;  // facility, mode, password, class
            m_lastSecret = 2;
          } else if (name == "ACM") {
            m_firstSecret = 0;  // PIN2
            m_lastSecret = 0;
          } else if (name == "AMM") {
            m_firstSecret = 1;  // maximum, PIN2
            m_lastSecret = 1;
          } else if (name == "PUC") {
            m_firstSecret = 2;  // currency, price per unit, PIN2
            m_lastSecret = 2;
          } else if (name == "GAUTH") {
            m_firstSecret = 3;  // context, protocol, user name, password
            m_lastSecret = 3;
          } else {
            m_state = State::Idle;
          }
          return;
        }
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        const char u = Upper(c);
        if ((Letter(u) || Digit(u)) && m_nameLen < sizeof m_name) {
          out.push_back(c);
          m_name[m_nameLen++] = u;
          return;
        }
        m_state = State::Idle;
        continue;
      }
      case State::Equals:
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        if (c == '?') {  // the test form
          m_state = State::Idle;
          continue;
        }
        m_state = m_firstSecret == 0 ? State::Lead : State::Field;
        continue;
      case State::Field:
        // A facility is quoted and a mode a number: a '+' outside quotes
        // starts the next command.
        if (LineEnd(c) || (!m_quoted && (c == ';' || c == '+'))) {
          m_state = State::Idle;
          continue;
        }
        out.push_back(c);
        if (c == '"') {
          m_quoted = !m_quoted;
        } else if (!m_quoted && c == ',' && ++m_field == m_firstSecret) {
          m_state = State::Lead;
        }
        return;
      case State::Lead:
        if (Blank(c)) {
          out.push_back(c);
          return;
        }
        if (LineEnd(c) || c == ';' || (m_dial && c == '#')) {
          m_state = State::Idle;
          continue;
        }
        if (c == ',' && !m_dial) {  // an empty password: nothing to hide
          out.push_back(c);
          if (++m_field > m_lastSecret) m_state = State::Idle;
          return;
        }
        out.append(kPinMask);
        m_state = State::Value;
        continue;
      case State::Value:
        if (LineEnd(c) || (!m_quoted && c == ';') || m_valueLen >= kMaxValue ||
            (m_dial && c == '#')) {
          m_state = State::Idle;
          continue;
        }
        // A service code's fields ('*' between) are one mask whatever they hold.
        if (!m_dial && !m_quoted && c == ',') {
          if (m_field == m_lastSecret) {  // the +CLCK class after it is shown
            m_state = State::Idle;
            continue;
          }
          ++m_field;  // the second password: under the same mask
        } else if (!m_dial && c == '"') {
          m_quoted = !m_quoted;
        }
        ++m_valueLen;
        return;
    }
  }
}
