#pragma once
// Sending an SMS from the Text page (GSM 7-bit text, UCS2 text) and the PDU
// page (a PDU typed in hex). Each runs with the caller's g_serialLock held.
//
// After a prompt or result time-out ESC is written, and waited for until it
// has left the transmit ring, so a module still waiting for the message
// text leaves its text input even when the caller then flushes the rings;
// an error result ends a wait at once.

#include <string>
#include <string_view>

#include "AtLink.h"
#include "ModuleWait.h"
#include "SmsPdu.h"

// What a send came to: its result code and, when the module refused, its
// error line ("+CMS ERROR: 304").
struct SendOutcome {
  int code = 0;
  std::string moduleAnswer;
};

struct SmsTextSend {
  std::string number;       // as typed; blanks, '_' and '-' are left out
  std::u16string text;      // as typed
  bool tarvexModule = false;
  bool numericResults = false;
};

// Longest UCS2 message, in UTF-16 units (140 octets).
constexpr int kUcs2MaxUnits = 70;
// Longest GSM 7-bit message, in septets (an extension character takes 2).
constexpr int kGsmMaxChars = 160;

// "Send msg", first step: the character set, "GSM" for a Tarvex module,
// else "8859-1". False when the module did not take it (nothing is sent).
bool SelectSmsCharset(IAtLink& link, bool tarvexModule, bool numeric);

// Why a 7-bit text cannot go as it stands, naming its first character that
// cannot; empty when it can. A Tarvex module takes a PDU in the GSM 7-bit
// alphabet (default and extension tables, at most 160 septets), the others
// text mode in the "8859-1" character set (Latin-1). Nothing is changed on
// the way: what does not fit is refused.
std::string GsmTextRefusal(std::u16string_view text, bool tarvexModule);

// GSM 7-bit text: as a PDU on a Tarvex module, else in text mode.
//   1 sent, -1 no link, -2 link not open, -3 no "OK" to AT+CMGF, -4 no ">"
//   prompt, -5 no "+CMGS:", -6 number with letters (told), -8 no PDU,
//   -9 a character that cannot go (told, GsmTextRefusal; nothing written).
SendOutcome SendGsmText(IAtLink* link, const Notifier& notify, const SmsTextSend& send,
                        CSmsPdu& pdu);
// UCS2 text, always as a PDU.
//   0 sent, 2 no number (told), 3 number with letters (told), -1, -2, -3 as
//   above, -6 no PDU, -7 no ">" prompt, -8 no "+CMGS:".
SendOutcome SendUcs2Text(IAtLink* link, const Notifier& notify, const SmsTextSend& send,
                         CSmsPdu& pdu);
// A PDU in hex (CleanPduText form).
//   1 sent, -1 no link, -2 link not open, -3 no "OK" to AT+CMGF=0, -4 no ">"
//   prompt, -5 no "+CMGS:", -8 not a whole PDU (odd length, SMSC part
//   longer than the PDU).
SendOutcome SendPdu(IAtLink* link, const std::string& hex, bool numeric);

// Four upper-case hex digits per UTF-16 unit, high octet first.
std::string Ucs2ToHex(std::u16string_view text);
// The number without blanks, '_' and '-'.
std::string CleanNumber(std::string_view number);
// The text without Ctrl-Z and ESC, which would end or cancel the message.
std::u16string StripSmsControls(std::u16string_view text);
// A typed PDU without white space, upper-case.
std::string CleanPduText(std::string_view text);
// True for a non-empty text of hex digits only.
bool IsHexText(std::string_view text);
// The octet count AT+CMGS announces for a PDU: its octets without the SMSC
// part (the first octet and the octets it counts); -1 when the text is not
// whole octets of hex or the SMSC part leaves nothing.
int PduTpduLength(std::string_view hex);
