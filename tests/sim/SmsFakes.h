#pragma once
// A module for the SMS exchanges behind the scripted link: it echoes, answers
// from a table, prompts "> " for AT+CMGS and answers the message that Ctrl-Z
// ends. Anything else is refused.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "FakeLink.h"
#include "ModuleWait.h"

struct SmsScript {
  bool echo = true;
  // Command without its CR -> the bytes after the echo.
  std::map<std::string, std::string> answers;
  std::set<std::string> silent;
  std::string prompt = "\r\n> ";
  std::string sent = "\r\n+CMGS: 7\r\n\r\nOK\r\n";
  bool promptSilent = false;
  bool sentSilent = false;
  uint64_t delayMs = 5;

  static std::string Ok(const std::string& lines = {}) {
    return lines.empty() ? "\r\nOK\r\n" : "\r\n" + lines + "\r\n\r\nOK\r\n";
  }

  std::vector<Chunk> operator()(const std::string& written) const {
    if (!written.empty() && written.back() == 0x1A) {
      if (sentSilent) return {};
      return {{delayMs, sent}};
    }
    if (written == "\x1B") return {};
    std::string cmd = written;
    if (!cmd.empty() && cmd.back() == '\r') cmd.pop_back();
    const std::string echoed = echo ? written : std::string();
    if (silent.count(cmd)) return {{delayMs, echoed}};
    if (auto it = answers.find(cmd); it != answers.end()) return {{delayMs, echoed + it->second}};
    if (cmd.rfind("AT+CMGS=", 0) == 0) return {{delayMs, echoed + (promptSilent ? "" : prompt)}};
    return {{delayMs, echoed + "\r\nERROR\r\n"}};
  }
};

// Records the message boxes.
struct Boxes {
  std::vector<std::string> shown;
  Notifier notifier() {
    return [this](const std::string& t) { shown.push_back(t); };
  }
};
