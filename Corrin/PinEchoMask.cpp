#include "PinEchoMask.h"

#include <cctype>

namespace {
constexpr std::string_view kPinPrefix = "+CPIN=";
constexpr std::string_view kPinMask = "****";
// Blanks count too: a module ignores them there, so "= 1234" sends a PIN.
bool ValueByte(char c) { return (c >= '0' && c <= '9') || c == '"' || c == ',' || c == ' '; }
}  // namespace

void CPinEchoMask::Feed(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  for (const char c : bytes) {
    if (m_inValue) {
      if (ValueByte(c) && m_valueLen < kMaxValue) {
        if (m_valueLen == 0) out.append(kPinMask);
        ++m_valueLen;
        continue;
      }
      // The value has ended: this byte is the stream's again.
      m_inValue = false;
    }
    out.push_back(c);
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "+CPIN=" has no inner repeat of its start, so a mismatch restarts at '+'.
    m_matched = u == kPinPrefix[m_matched] ? m_matched + 1 : (u == kPinPrefix[0] ? 1 : 0);
    if (m_matched == kPinPrefix.size()) {
      m_matched = 0;
      m_inValue = true;
      m_valueLen = 0;
    }
  }
}
