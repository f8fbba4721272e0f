#include "LoginEchoMask.h"

void CLoginEchoMask::Arm(std::string_view secret, std::string_view mask) {
  m_secret = secret;
  m_mask = mask;
  m_held.clear();
}

void CLoginEchoMask::Disarm() {
  m_secret.clear();
  m_held.clear();
}

void CLoginEchoMask::Feed(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    if (m_secret.empty()) {
      out.append(bytes.substr(i));
      return;
    }
    if (m_held.empty()) {
      // Nothing pending: pass all up to the first byte the echo can begin with.
      const size_t at = bytes.find(m_secret[0], i);
      const size_t stop = at == std::string_view::npos ? bytes.size() : at;
      out.append(bytes.substr(i, stop - i));
      i = stop;
      if (i == bytes.size()) return;
    }
    m_held.push_back(bytes[i++]);
    // The longest end of what is held that still begins the echo stays held.
    size_t drop = 0;
    while (drop < m_held.size() &&
           std::string_view(m_secret).substr(0, m_held.size() - drop) != std::string_view(m_held).substr(drop))
      ++drop;
    out.append(m_held, 0, drop);
    m_held.erase(0, drop);
    if (m_held.size() == m_secret.size()) {
      out.append(m_mask);
      Disarm();  // one echo
    }
  }
}

void CLoginEchoMask::Release(std::string& out) {
  out.append(m_held);
  m_held.clear();
}
