#pragma once
// A raw client on the simulated module's pseudo-terminal, for the module's
// own tests.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

// A raw client on the slave side.
class Client {
 public:
  explicit Client(const std::string& path) {
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios t{};
    tcgetattr(m_fd, &t);
    cfmakeraw(&t);
    tcsetattr(m_fd, TCSANOW, &t);
  }
  ~Client() { close(m_fd); }
  void Send(const std::string& s) { ASSERT_EQ(write(m_fd, s.data(), s.size()), ssize_t(s.size())); }
  // Everything read until text shows (bounded); the text's end ends the read.
  std::string Until(const std::string& text, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (m_buf.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char b[4096];
      ssize_t n = read(m_fd, b, sizeof b);
      if (n > 0) m_buf.append(b, static_cast<size_t>(n));
    }
    size_t at = m_buf.find(text);
    if (at == std::string::npos) return "<timeout>" + m_buf;
    std::string out = m_buf.substr(0, at + text.size());
    m_buf.erase(0, at + text.size());
    return out;
  }
  std::string Ask(const std::string& cmd, const std::string& until = "OK\r\n") {
    Send(cmd);
    return Until(until);
  }

 private:
  int m_fd;
  std::string m_buf;
};
