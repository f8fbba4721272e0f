#pragma once
// The module's echo of a login password. The reply to "Password:" is no AT
// command, so the password rule (CPinEchoMask) cannot know it: its bytes
// are looked for in what the module sends after it, however the reads
// split them and whatever comes in front ("\r\n+CREG: 1\r\n"), and shown
// as the mask. Only bytes that may begin the echo wait, until the next
// bytes tell or Release gives them up as they are; every other byte goes
// through at once and in order.

#include <string>
#include <string_view>

class CLoginEchoMask {
 public:
  // Watches for secret until it is found once; mask is shown in its place.
  // Bytes still held are the caller's to Release first.
  void Arm(std::string_view secret, std::string_view mask);
  void Disarm();
  bool Armed() const { return !m_secret.empty(); }
  bool Holding() const { return !m_held.empty(); }

  // Appends what is shown of bytes to out.
  void Feed(std::string_view bytes, std::string& out);
  // The bytes held as a possible start of the echo go out as they came.
  void Release(std::string& out);

 private:
  std::string m_secret, m_mask;
  std::string m_held;  // always a proper start of m_secret
};
