#pragma once
// The six modem-line lamps of the status bar and the CTS-drop flag that the
// receive loop reads. Plain logic over the channel's line getters.

#include <array>
#include <atomic>

class CAtChannel;
class IClock;

enum class Lamp {
  InOn,    // input line 1: green
  InOff,   // input line 0: red
  InNone,  // DSR, RI or DCD unread, or no open channel: grey
  OutOn,   // RTS or DTR 1: green
  OutOff,  // RTS or DTR 0: red
  OutNone, // CTS unread; RTS or DTR unread or not under manual control: grey
};

// Lamps of panes 3 to 8: DSR, RI, DCD, CTS, RTS, DTR.
using LampSet = std::array<Lamp, 6>;

class CLineLamps {
 public:
  // flowControl: 0 off, 1 manual RTS/DTR, 2 hardware handshaking.
  LampSet Update(CAtChannel* channel, int flowControl);

  int LastCts() const { return m_lastCts; }
  bool CtsDropSeen() const { return m_ctsDropSeen; }

 private:
  int m_lastCts = -1;
  std::atomic<bool> m_ctsDropSeen{false};  // read by the receive loop
};

// True when the channel is missing, closed, or nothing arrives in about
// 300 ms (two readings 150 ms apart, both 0).
bool IsSerialIdle(CAtChannel* channel, IClock& clock);
