#include "PinEchoMask.h"

#include <cctype>

namespace {
constexpr std::string_view kPinPrefix = "AT+CPIN=";
constexpr std::string_view kPinMask = "****";
bool LineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

void CPinEchoMask::Feed(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size() + m_held.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    switch (m_state) {
      case State::Other: {
        // Fast path: copy up to and including the next line end.
        size_t end = i;
        while (end < bytes.size() && !LineEnd(bytes[end])) ++end;
        if (end < bytes.size()) {
          ++end;
          m_state = State::LineStart;
        }
        out.append(bytes.data() + i, end - i);
        i = end;
        continue;
      }
      case State::LineStart:
      case State::Prefix: {
        const size_t k = m_held.size();
        if (std::toupper(static_cast<unsigned char>(c)) == kPinPrefix[k]) {
          m_held += c;
          ++i;
          if (m_held.size() == kPinPrefix.size()) {
            out.append(m_held.data(), m_held.size());  // the prefix as received
            m_held.clear();
            m_state = State::Value;
            m_valueLen = 0;
          } else {
            m_state = State::Prefix;
          }
          continue;
        }
        // Not the prefix: what was held goes out, this byte is looked at again.
        out.append(m_held.data(), m_held.size());
        m_held.clear();
        if (LineEnd(c)) {
          out += c;
          ++i;
          m_state = State::LineStart;
        } else {
          m_state = State::Other;
        }
        continue;
      }
      case State::Value: {
        if (LineEnd(c)) {
          out.append(m_held.data(), m_held.size());  // the value was "?" alone: the test command, shown as it is
          m_held.clear();
          out += c;
          ++i;
          m_state = State::LineStart;
          continue;
        }
        if (m_valueLen == 0 && c == '?') {
          m_held.assign(1, '?');
        } else if (m_valueLen == 0 || !m_held.empty()) {
          m_held.clear();
          out += kPinMask;
        }
        ++m_valueLen;
        ++i;
        continue;
      }
    }
  }
}
