#include "PinEchoMask.h"

#include <cctype>

namespace {
constexpr std::string_view kPinPrefix = "+CPIN=";
constexpr std::string_view kPinMask = "****";
bool LineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

void CPinEchoMask::Feed(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  for (const char c : bytes) {
    if (m_inValue) {
      if (LineEnd(c)) {
        m_inValue = false;
        out.push_back(c);
      } else if (m_valueLen == 0 && c == '?') {
        out.push_back(c);  // the test form
        ++m_valueLen;
      } else {
        if (!m_maskShown) out.append(kPinMask);
        m_maskShown = true;
        ++m_valueLen;
      }
      continue;
    }
    out.push_back(c);
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "+CPIN=" has no inner repeat of its start, so a mismatch restarts at '+'.
    m_matched = u == kPinPrefix[m_matched] ? m_matched + 1 : (u == kPinPrefix[0] ? 1 : 0);
    if (m_matched == kPinPrefix.size()) {
      m_matched = 0;
      m_inValue = true;
      m_valueLen = 0;
      m_maskShown = false;
    }
  }
}
