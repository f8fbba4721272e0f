#pragma once
// The inbox of the SMS window: the SIM message store read in PDU mode, one
// record per listed message, and the delete of one message.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "AtLink.h"
#include "ModuleWait.h"
#include "SmsPdu.h"

// One listed message.
struct SmsRecord {
  std::string number;     // sender (SMS-DELIVER) or destination, as decoded
  int index = 0;          // storage index from its +CMGL line
  std::string status;     // the <stat> digit of its +CMGL line
  std::string timeStamp;  // "25-12-2023,12:34:56 +2"; empty without one
  bool timeStampBad = false;  // one came, but no date (a damaged PDU)
  std::string text;       // the decoded text, ISO 8859-1
  std::u16string wideText;  // the text as the message view shows it
  // Beyond the listing: the PDU as listed, the codec's result, and why a
  // message was not decoded (empty when it was).
  std::string pdu;
  int decodeResult = 0;
  std::string problem;
};

// Every entry of a PDU-mode "+CMGL" listing, in listing order, decoded with
// pdu (reset before each). An entry is a line
//   +CMGL: <index>,<stat>,[<alpha>],<length>   (alpha empty, quoted or bare)
//   +CMGL: <index>,<stat>,<length>             (no alpha field)
// followed by its PDU line; unsolicited results between the two are passed
// over. A PDU the codec rejects, or a missing PDU line, still gives a
// record, with the reason in problem and what was decoded before the
// failure (number, time stamp). Echo, blank lines, other lines and the
// final result are skipped.
std::vector<SmsRecord> ParseCmglListing(std::string_view listing, CSmsPdu& pdu);

// The three cells of the record's inbox row: index, number, date ("not
// decoded" for a rejected PDU without a time stamp).
std::array<std::string, 3> InboxRowTexts(const SmsRecord& record);
// What the message view shows for the record.
std::u16string InboxViewText(const SmsRecord& record);

// Reads the whole store: storage "SM", service centre, PDU mode, list all.
// Runs with the caller's g_serialLock held. False when nothing was read: no
// link (silently), the link not open, or a step without its answer (each
// with its message). True with the records, possibly none.
bool ReadInbox(IAtLink* link, const Notifier& notify, bool numeric, CSmsPdu& pdu,
               std::vector<SmsRecord>& records);

// Deletes the message at index. True when the module took it; false after a
// message (no answer, refused) or with no link.
bool DeleteMessage(IAtLink* link, const Notifier& notify, bool numeric, int index);
