#include "LineLamps.h"

#include "AtChannel.h"

LampSet CLineLamps::Update(CAtChannel* channel, int flowControl) {
  if (!channel || !channel->IsOpen())
    return {Lamp::InNone, Lamp::InNone, Lamp::InNone, Lamp::OutNone, Lamp::OutNone, Lamp::OutNone};
  int dsr = 0, ri = 0, dcd = 0, cts = 0, rts = 0, dtr = 0;
  const bool dsrFail = channel->GetDsr(&dsr);
  const bool riFail = channel->GetRi(&ri);
  const bool dcdFail = channel->GetDcd(&dcd);
  const bool ctsFail = channel->GetCts(&cts);
  const bool rtsFail = channel->GetRts(&rts);
  const bool dtrFail = channel->GetDtr(&dtr);
  auto in = [](bool fail, int v) { return fail ? Lamp::InNone : v == 1 ? Lamp::InOn : Lamp::InOff; };
  auto out = [&](bool fail, int v) {
    if (flowControl != 1 || fail) return Lamp::OutNone;
    return v == 1 ? Lamp::OutOn : Lamp::OutOff;
  };
  LampSet lamps{in(dsrFail, dsr), in(riFail, ri), in(dcdFail, dcd), Lamp::OutNone,
                out(rtsFail, rts), out(dtrFail, dtr)};
  if (ctsFail) {
    m_lastCts = -1;
    m_ctsDropSeen = false;
  } else {
    lamps[3] = cts == 1 ? Lamp::InOn : Lamp::InOff;
    m_ctsDropSeen = cts != 1 && m_lastCts == 1;
    m_lastCts = cts;
  }
  return lamps;
}

bool IsSerialIdle(CAtChannel* channel, IClock& clock) {
  if (!channel || !channel->IsOpen()) return true;
  const int first = channel->RxAvailable();
  clock.SleepMs(150);
  const int second = channel->RxAvailable();
  clock.SleepMs(150);
  return first == 0 && second == 0;
}
