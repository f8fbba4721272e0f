#include "FakeLink.h"

#include <gtest/gtest.h>

#include <algorithm>

void FakeLink::Deliver() {
  while (!m_pending.empty() && m_pending.begin()->first <= now) {
    rx += m_pending.begin()->second;
    m_pending.erase(m_pending.begin());
  }
}

void FakeLink::Arrive(std::string_view bytes, uint64_t delayMs) {
  m_pending.emplace(now + delayMs, std::string(bytes));
  Deliver();
}

int FakeLink::Write(std::string_view bytes) {
  if (!open) return -1;
  written.emplace_back(bytes);
  if (responder)
    for (Chunk& c : responder(std::string(bytes))) Arrive(c.bytes, c.delayMs);
  return static_cast<int>(bytes.size());
}

int FakeLink::Wait(std::string_view first, std::string_view second, bool either, uint32_t ms,
                   bool* secondMatched) {
  if (!open) return -1;
  const uint64_t deadline = now + ms;
  for (;;) {
    Deliver();
    size_t p = first.empty() ? std::string::npos : rx.find(first);
    if (p != std::string::npos) return static_cast<int>(p);
    if (either && !second.empty()) {
      p = rx.find(second);
      if (p != std::string::npos) {
        if (secondMatched) *secondMatched = true;
        return static_cast<int>(p);
      }
    }
    if (!m_pending.empty() && m_pending.begin()->first < deadline) {
      now = m_pending.begin()->first;
      continue;
    }
    now = deadline;
    Deliver();
    return -2;
  }
}

int FakeLink::WaitFor(std::string_view text, uint32_t ms) {
  return Wait(text, {}, false, ms, nullptr);
}

int FakeLink::WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                            bool* secondMatched) {
  return Wait(first, second, true, ms, secondMatched);
}

int FakeLink::FindInRx(std::string_view text) {
  if (!open) return -1;
  Deliver();
  size_t p = text.empty() ? std::string::npos : rx.find(text);
  return p == std::string::npos ? -4 : static_cast<int>(p);
}

int FakeLink::RxAvailable() {
  if (!open) return -1;
  Deliver();
  return static_cast<int>(rx.size());
}

int FakeLink::Read(std::string& out, int max) {
  out.clear();
  if (!open) return -1;
  Deliver();
  size_t n = std::min({rx.size(), static_cast<size_t>(max > 0 ? max : 0), readCap});
  out = rx.substr(0, n);
  rx.erase(0, n);
  return static_cast<int>(n);
}

bool FakeLink::RxFlush() {
  if (!open) return true;
  Deliver();
  rx.clear();
  ++flushes;
  return false;
}

bool FakeLink::TxFlush() {
  if (!open) return true;
  ++txFlushes;
  return false;
}

bool FakeLink::SetRts(bool on) {
  lineCalls.push_back(on ? "RTS1" : "RTS0");
  return linesFail;
}

bool FakeLink::SetDtr(bool on) {
  lineCalls.push_back(on ? "DTR1" : "DTR0");
  return linesFail;
}

bool FakeLink::GetCts(int* state) {
  if (onCtsRead) onCtsRead();
  if (cts.empty()) return true;
  size_t i = std::min(ctsReads, cts.size() - 1);
  ++ctsReads;
  if (cts[i] < 0) return true;  // a failed read
  *state = cts[i];
  return false;
}

void FakeLink::SleepMs(uint32_t ms) {
  now += ms;
  Deliver();
}

std::string ModuleScript::Ok(const std::string& info) const {
  if (numeric) return info.empty() ? "0\r" : info + "\r\n0\r";
  return info.empty() ? "\r\nOK\r\n" : "\r\n" + info + "\r\n\r\nOK\r\n";
}

std::string ModuleScript::Refusal() const { return numeric ? "4\r" : "\r\nERROR\r\n"; }

std::vector<Chunk> ModuleScript::operator()(const std::string& written) const {
  std::string cmd = written;
  if (!cmd.empty() && cmd.back() == '\r') cmd.pop_back();
  std::string out = echo ? written : std::string();
  if (silent.count(cmd)) return {};
  if (auto it = raw.find(cmd); it != raw.end())
    out += it->second;
  else if (auto a = answers.find(cmd); a != answers.end())
    out += Ok(a->second);
  else
    out += Refusal();
  return {{5, out}};
}

std::vector<std::string> Commands(const FakeLink& link) {
  std::vector<std::string> out;
  for (std::string c : link.written) {
    if (!c.empty() && c.back() == '\r') c.pop_back();
    out.push_back(c);
  }
  return out;
}

std::vector<Chunk> CutStream(const std::string& ahead, const std::string& answer, size_t cut,
                             uint64_t answerMs, uint64_t gapMs) {
  std::vector<Chunk> out;
  auto part = [&](const std::string& bytes, size_t from, uint64_t at) {
    // The cut, when it falls inside this part (from: where it starts).
    const size_t inside = cut > from ? std::min(cut - from, bytes.size()) : 0;
    if (inside > 0) out.push_back({at, bytes.substr(0, inside)});
    if (inside < bytes.size()) out.push_back({inside > 0 ? at + gapMs : at, bytes.substr(inside)});
  };
  part(ahead, 0, 5);
  part(answer, ahead.size(), 5 + answerMs);
  return out;
}

void ForEveryCut(const std::string& command, const std::string& ahead, const std::string& answer,
                 const std::function<void(const FakeLink::Responder&)>& run,
                 const FakeLink::Responder& others) {
  for (size_t cut = 0; cut <= ahead.size() + answer.size(); ++cut) {
    SCOPED_TRACE(testing::PrintToString(ahead + answer) + " cut at " + std::to_string(cut));
    run([&, cut](const std::string& written) -> std::vector<Chunk> {
      if (written == command) return CutStream(ahead, answer, cut);
      return others ? others(written) : std::vector<Chunk>{};
    });
  }
}
