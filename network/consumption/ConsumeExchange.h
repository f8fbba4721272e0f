#pragma once
// The consumption monitor's exchanges with the module, as plain functions
// over the AT link. The caller holds the exchange guard (g_serialLock and
// the receive pause) and has checked that the link is open.
//
// Every command starts from empty rings: what arrived before it is shown in
// the terminal, then both rings are flushed. What comes up to the command's
// own echo is read and shown too (ReadThroughEcho), but holds no part of its
// answer (a late answer of an earlier command, an unsolicited line): the
// answer after the echo (or the whole, from a module that does not echo) is
// then read as it comes, and shown in the terminal, until its final result
// line:
// "OK", "ERROR", "+CME ERROR: ..." or "+CMS ERROR: ...", each a line of its
// own, so that an "OK" or "ERROR" in the echo or inside an entry's text
// does not end it.

#include <cstdint>
#include <string>
#include <string_view>

#include "AtLink.h"
#include "ConsumeCommands.h"
#include "ConsumeRecords.h"

enum class AtResult {
  kOk,
  kError,     // ERROR, +CME ERROR or +CMS ERROR
  kNoAnswer,  // no final result in time
  kNotOpen,   // the link cannot be used (closed, port gone)
};

struct AtAnswer {
  AtResult result = AtResult::kNoAnswer;
  // What was read for the command: what came before its echo, the echo,
  // lines, final result. The parsers take OwnAnswer of it.
  std::string text;
};

// Shows what is unread in the terminal, then flushes both rings.
void ClearRings(IAtLink& link, IEchoSink* echo);
// Reads (and shows) the answer until its final result line or ms pass.
AtAnswer ReadFinalResult(IAtLink& link, IEchoSink* echo, uint32_t ms);
// ClearRings, writes the command (CR included), ReadFinalResult.
AtAnswer Exchange(IAtLink& link, IEchoSink* echo, std::string_view command, uint32_t ms);

// Whether the module has consumption monitoring: AT#ENACONSUME? (asked a
// second time, after 50 ms, when the first goes unanswered), then
// AT#IPCONSUMECFG? for the TCP alert.
struct ProbeOutcome {
  int present = 0;         // 1 present, 0 absent (refused or unanswered twice), -2 link lost
  bool ipConsume = false;  // present, and AT#IPCONSUMECFG? answered OK
};
ProbeOutcome ProbeConsume(IAtLink& link, IEchoSink* echo);

// The reads. ReadEnaConsume returns 1 or a negative reason: -3 no OK in
// 3000 ms (or refused), -4 to -8 as ParseEnaConsume. The others return
// false for no OK or an answer that cannot be used; out is then unchanged.
int ReadEnaConsume(IAtLink& link, IEchoSink* echo, EnaConsumeValues& out);
bool ReadConsumeCfg(IAtLink& link, IEchoSink* echo, ConsumeRules& out);
bool ReadEvMoni(IAtLink& link, IEchoSink* echo, ConsumeActions& out);
bool ReadIpConsumeCfg(IAtLink& link, IEchoSink* echo, std::string& address, std::string& port);

// One set command; true when the module answered OK within ms.
bool WriteCommand(IAtLink& link, IEchoSink* echo, std::string_view command, uint32_t ms = 3000);
// A built action: the TCP alert's address first (then 50 ms), the
// AT#EVMONI= command, 80 ms, AT#ENAEVMONI=1. Stops at the first that is not
// answered OK.
bool WriteAction(IAtLink& link, IEchoSink* echo, const ActionCommands& commands);

// The waits.
inline constexpr uint32_t kProbeFirstMs = 3000;
inline constexpr uint32_t kProbeSecondMs = 2000;
inline constexpr uint32_t kProbeIpMs = 3000;
inline constexpr uint32_t kEnaConsumeReadMs = 3000;
inline constexpr uint32_t kConsumeCfgReadMs = 4500;
inline constexpr uint32_t kEvMoniReadMs = 3500;
inline constexpr uint32_t kIpConsumeCfgReadMs = 4000;
inline constexpr uint32_t kWriteMs = 3000;
