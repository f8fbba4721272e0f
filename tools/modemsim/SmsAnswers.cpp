#include "SmsAnswers.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "AtArgs.h"

namespace modemsim {

namespace {

// The default alphabet of 3GPP TS 23.038 and its extension table.
const char16_t kGsm[129] =
    u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\x1b" u"ÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
    u"¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";

char16_t GsmExtension(uint8_t code) {
  switch (code) {
    case 0x0A: return u'\f';
    case 0x14: return u'^';
    case 0x28: return u'{';
    case 0x29: return u'}';
    case 0x2F: return u'\\';
    case 0x3C: return u'[';
    case 0x3D: return u'~';
    case 0x3E: return u']';
    case 0x40: return u'|';
    case 0x65: return u'€';
    default: return kGsm[code & 0x7F];
  }
}

const char* kStatTexts[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT"};

Reply CmsError(const Session& s, int code) {
  static const std::map<int, const char*> kTexts = {
      {302, "operation not allowed"}, {303, "operation not supported"},
      {304, "invalid PDU mode parameter"}, {305, "invalid text mode parameter"},
      {310, "SIM not inserted"}, {311, "SIM PIN required"}, {313, "SIM failure"},
      {316, "SIM PUK required"}, {321, "invalid memory index"}, {322, "memory full"},
      {500, "unknown error"}};
  Reply r;
  auto it = kTexts.find(code);
  // Verbose error texts only with +CMEE=2, as modules do.
  r.result = "+CMS ERROR: " + (s.state.cmee == 2 && it != kTexts.end() ? std::string(it->second)
                                                                          : std::to_string(code));
  return r;
}

// The SIM must be ready for the store and for sending.
std::optional<Reply> SimBlocks(const Session& s) {
  const std::string& sim = s.state.sim;
  if (sim == "READY") return std::nullopt;
  if (sim == "NOT INSERTED") return CmsError(s, 310);
  if (sim == "SIM PIN") return CmsError(s, 311);
  if (sim == "SIM PUK") return CmsError(s, 316);
  return CmsError(s, 313);
}

bool KnownMemory(const std::string& name) { return name == "SM" || name == "ME"; }

SmsMemory& Memory(SimState& st, const std::string& name) {
  auto it = st.smsMemories.find(name);
  if (it != st.smsMemories.end()) return it->second;
  SmsMemory m;
  m.capacity = name == "ME" ? 100 : 50;
  return st.smsMemories[name] = m;
}

std::string Counts(SimState& st) {
  std::string out;
  for (const std::string& name : st.cpms) {
    SmsMemory& m = Memory(st, name);
    if (!out.empty()) out += ",";
    out += std::to_string(m.messages.size()) + "," + std::to_string(m.capacity);
  }
  return out;
}

std::vector<uint8_t> Octets(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

bool IsHex(const std::string& s) {
  if (s.empty() || s.size() % 2) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

uint8_t Septet(const std::vector<uint8_t>& o, size_t k) {
  const size_t bit = 7 * k, i = bit / 8, shift = bit % 8;
  unsigned v = i < o.size() ? o[i] >> shift : 0;
  if (shift > 1 && i + 1 < o.size()) v |= unsigned(o[i + 1]) << (8 - shift);
  return static_cast<uint8_t>(v & 0x7F);
}

std::u16string SeptetText(const std::vector<uint8_t>& o, size_t from, size_t to) {
  std::u16string text;
  for (size_t k = from; k < to; ++k) {
    const uint8_t c = Septet(o, k);
    if (c == 0x1B && k + 1 < to)
      text += GsmExtension(Septet(o, ++k));
    else
      text += kGsm[c];
  }
  return text;
}

std::string Semi(const std::vector<uint8_t>& o, size_t at, size_t octets, size_t digits) {
  static const char kDigits[] = "0123456789*#abcF";
  std::string out;
  for (size_t i = 0; i < octets && out.size() < digits; ++i) {
    for (int n : {o[at + i] & 0x0F, o[at + i] >> 4})
      if (n != 0xF && out.size() < digits) out += kDigits[n];
  }
  return out;
}

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c <= 0xFF ? static_cast<char>(c) : '?';
  return out;
}

std::string Hex(const std::u16string& text) {
  std::string out;
  char buf[8];
  for (char16_t c : text) {
    std::snprintf(buf, sizeof buf, "%04X", unsigned(c));
    out += buf;
  }
  return out;
}

// The text of a stored message in the character set +CSCS chose; UCS2
// messages and 8-bit data are shown in hex, as 3GPP TS 27.005 has it.
std::string TextModeData(const SmsContent& c, const std::string& cscs) {
  const int group = c.dcs >> 4;
  const bool ucs2 = (group < 8 && (c.dcs >> 2 & 3) == 2) || group == 0xE;
  const bool data8 = (group < 8 && (c.dcs >> 2 & 3) == 1) || (group == 0xF && (c.dcs & 4));
  if (ucs2) return Hex(c.text);
  if (data8) return Narrow(c.text);
  return cscs == "UCS2" ? Hex(c.text) : Narrow(c.text);
}

std::string AlphaField(const std::string& form) {
  if (form == "quoted") return "\"\",";
  if (form == "none") return "";
  return ",";
}

Reply ListPdu(Session& s, int stat) {
  SimState& st = s.state;
  SmsMemory& m = Memory(st, st.cpms[0]);
  Reply r;
  size_t between = 0;
  for (auto& [index, msg] : m.messages) {
    if (stat != 4 && msg.stat != stat) continue;
    r.lines.push_back("+CMGL: " + std::to_string(index) + "," + std::to_string(msg.stat) + "," +
                      AlphaField(st.cmglAlpha) + std::to_string(TpduLength(msg.pdu)));
    if (!st.cmglUnsolicited.empty()) {
      // In the unsolicited form: "\r\nRING\r\n" after the header's line end.
      r.lines.push_back("");
      r.lines.push_back(st.cmglUnsolicited[between++ % st.cmglUnsolicited.size()]);
    }
    r.lines.push_back(msg.pdu);
    if (msg.stat == 0) msg.stat = 1;  // listed: now read
  }
  return r;
}

Reply ListText(Session& s, const std::string& stat) {
  SimState& st = s.state;
  SmsMemory& m = Memory(st, st.cpms[0]);
  Reply r;
  for (auto& [index, msg] : m.messages) {
    const std::string statText = kStatTexts[msg.stat & 3];
    if (stat != "ALL" && stat != statText) continue;
    const SmsContent c = ReadSmsPdu(msg.pdu);
    std::string head = "+CMGL: " + std::to_string(index) + ",\"" + statText + "\",\"" + c.number + "\",";
    head += c.deliver ? ",\"" + c.timeStamp + "\"" : ",";
    r.lines.push_back(head);
    r.lines.push_back(TextModeData(c, st.cscs));
    if (msg.stat == 0) msg.stat = 1;
  }
  return r;
}

Reply Sent(Session& s, SentSms sent) {
  SimState& st = s.state;
  sent.mr = st.smsNextMr;
  st.smsNextMr = (st.smsNextMr + 1) % 256;
  st.smsSent.push_back(sent);
  return Reply::Ok({"+CMGS: " + std::to_string(sent.mr)});
}

Reply Prompt(const Session& s, std::function<Reply(Session&, const std::string&)> onData) {
  Reply r;
  r.result.clear();
  r.prompt = true;
  r.echoData = true;
  r.escOnly = s.state.smsBodyUnanswered;
  r.onData = std::move(onData);
  return r;
}

}  // namespace

int TpduLength(const std::string& pdu) {
  if (!IsHex(pdu)) return -1;
  const int n = static_cast<int>(pdu.size() / 2) - 1 - std::stoi(pdu.substr(0, 2), nullptr, 16);
  return n > 0 ? n : -1;
}

SmsContent ReadSmsPdu(const std::string& pdu) {
  SmsContent c;
  if (!IsHex(pdu)) return c;
  const std::vector<uint8_t> o = Octets(pdu);
  size_t i = 1 + o[0];
  auto need = [&](size_t n) { return i + n <= o.size(); };
  if (!need(1)) return c;
  const uint8_t first = o[i++];
  c.deliver = (first & 3) == 0;
  if (!c.deliver && (first & 3) != 1) return c;
  if (!c.deliver) {
    if (!need(1)) return c;
    ++i;  // message reference
  }
  if (!need(2)) return c;
  const size_t digits = o[i++];
  const uint8_t type = o[i++];
  const size_t octets = (digits + 1) / 2;
  if (!need(octets)) return c;
  if ((type & 0x70) == 0x50) {
    std::vector<uint8_t> name(o.begin() + static_cast<long>(i), o.begin() + static_cast<long>(i + octets));
    c.number = Narrow(SeptetText(name, 0, digits * 4 / 7));
  } else {
    c.number = ((type & 0x70) == 0x10 ? "+" : "") + Semi(o, i, octets, digits);
  }
  i += octets;
  if (!need(2)) return c;
  ++i;  // protocol identifier
  c.dcs = o[i++];
  if (c.deliver) {
    if (!need(7)) return c;
    char buf[32];
    const uint8_t* t = &o[i];
    auto d = [&](int k) { return (t[k] & 0x0F) * 10 + (t[k] >> 4); };
    const int quarters = (t[6] & 0x07) * 10 + (t[6] >> 4);
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d,%02d:%02d:%02d%c%02d", d(0), d(1), d(2), d(3), d(4),
                  d(5), (t[6] & 0x08) ? '-' : '+', quarters);
    c.timeStamp = buf;
    i += 7;
  } else {
    const int vpf = first >> 3 & 3;
    i += vpf == 2 ? 1 : vpf == 0 ? 0 : 7;
  }
  if (!need(1)) return c;
  const size_t udl = o[i++];
  const std::vector<uint8_t> ud(o.begin() + static_cast<long>(std::min(i, o.size())), o.end());
  const size_t header = (first & 0x40) && !ud.empty() ? ud[0] + 1u : 0;
  const int group = c.dcs >> 4;
  const int alphabet = group < 8 ? (c.dcs & 0x20 ? 1 : c.dcs >> 2 & 3) : group == 0xE ? 2 : group == 0xF ? (c.dcs & 4 ? 1 : 0) : 0;
  if (alphabet == 2) {
    for (size_t k = header; k + 1 < ud.size(); k += 2) c.text += char16_t(ud[k] << 8 | ud[k + 1]);
  } else if (alphabet == 1) {
    for (size_t k = header; k < ud.size(); ++k) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02X", ud[k]);
      c.text += char16_t(buf[0]);
      c.text += char16_t(buf[1]);
    }
  } else {
    c.text = SeptetText(ud, (header * 8 + 6) / 7, std::min(udl, ud.size() * 8 / 7));
  }
  c.ok = true;
  return c;
}

SmsMemory DefaultSimMessages() {
  SmsMemory m;
  m.capacity = 50;
  const std::pair<int, StoredSms> seeds[] = {
      // +393331234567: "Hello from the bench: £5 é @home"
      {1, {1, "0791933395066900040C9193331332547600003221522143658020C8329BFD0699E5EF36888E2E83C465F718AD03056AA00208807EB7CB"}},
      // +306912345678 in UCS2: "Καλημέρα! Привет 👋"
      {2, {0, "0791933395066900040C9103962143658700084210208000500A26039A03B103BB03B703BC03AD03C103B100210020041F044004380432043504420020D83DDC4B"}},
      // "Lumina": "Your code is 4711. Euro €, braces {x}"
      {3, {1, "0791933395066900040BD0CC7A3BED0E0300004220923295950028D9775D0E1ABFC965507A0EA2DD623117A85897BF419B320B249687C7E5396883C26F52"}},
      // A concatenated message in two parts.
      {4, {1, "0791933395066900440C91933313325476000032215221436580250500032A0201A061391DF47697416F33280C62BFDDE7B21CD42ECFE7E173990502"}},
      {5, {1, "0791933395066900440C91933313325476000032215221531080140500032A0202C26E32081E96D341F4FBDB05"}},
      // 8-bit data DE AD BE EF.
      {6, {0, "0791933395066900040C9193331332547600044230109051008004DEADBEEF"}},
      // Stored sent to +393339876543: "See you at 8"; stored unsent: "Draft".
      {7, {3, "079193339506690011000C919333937856340000AA0CD37219947FD741613A0807"}},
      {8, {2, "0011000A8160214365870000AA054479D84C07"}},
  };
  for (const auto& [index, msg] : seeds) m.messages[index] = msg;
  return m;
}

void AddSmsAnswers(Scenario& s) {
  s.state.smsMemories["SM"] = DefaultSimMessages();
  s.state.smsMemories["ME"].capacity = 100;

  s.Handle("AT+CPMS", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (auto blocked = SimBlocks(ss)) return blocked;
    SimState& st = ss.state;
    if (*rest == "?") {
      std::string out = "+CPMS: ";
      for (int k = 0; k < 3; ++k) {
        SmsMemory& m = Memory(st, st.cpms[k]);
        out += (k ? ",\"" : "\"") + st.cpms[k] + "\"," + std::to_string(m.messages.size()) + "," +
               std::to_string(m.capacity);
      }
      return Reply::Ok({out});
    }
    if (*rest == "=?") return Reply::Ok({"+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")"});
    if (rest->empty() || (*rest)[0] != '=') return CmsError(ss, 302);
    std::vector<std::string> names = SplitAtArgs(rest->substr(1));
    if (names.size() > 3) return CmsError(ss, 302);
    for (std::string& n : names) {
      n = Upper(n);
      if (!KnownMemory(n)) return CmsError(ss, 302);
    }
    for (size_t k = 0; k < names.size(); ++k) st.cpms[k] = names[k];
    return Reply::Ok({"+CPMS: " + Counts(st)});
  });

  s.Handle("AT+CSCA", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (auto blocked = SimBlocks(ss)) return blocked;
    SimState& st = ss.state;
    if (*rest == "?")
      return Reply::Ok({"+CSCA: \"" + st.csca + "\"," + std::to_string(st.cscaType)});
    if (*rest == "=?") return Reply::Ok();
    if (rest->empty() || (*rest)[0] != '=') return CmsError(ss, 302);
    std::vector<std::string> a = SplitAtArgs(rest->substr(1));
    int type = !a[0].empty() && a[0][0] == '+' ? 145 : 129;
    if (a.size() > 2 || a[0].empty() || (a.size() == 2 && !Decimal(a[1], type))) return CmsError(ss, 304);
    st.csca = a[0];
    st.cscaType = type;
    return Reply::Ok();
  });

  s.Handle("AT+CMGL", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (auto blocked = SimBlocks(ss)) return blocked;
    const bool pduMode = ss.state.cmgf == 0;
    if (*rest == "=?")
      return Reply::Ok({pduMode ? "+CMGL: (0-4)"
                                : "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")"});
    if (!rest->empty() && (*rest)[0] != '=') return CmsError(ss, pduMode ? 304 : 305);
    const std::string arg = rest->empty() ? std::string() : Trim(rest->substr(1));
    if (pduMode) {
      // <stat> 0 to 4; none lists the unread ones.
      int stat = 0;
      if (!arg.empty() && (!Decimal(arg, stat) || stat > 4)) return CmsError(ss, 304);
      return ListPdu(ss, stat);
    }
    std::string stat = arg.empty() ? "REC UNREAD" : Upper(SplitAtArgs(arg)[0]);
    if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') {
      if (!arg.empty()) return CmsError(ss, 305);
    }
    const bool known = stat == "ALL" || stat == kStatTexts[0] || stat == kStatTexts[1] ||
                       stat == kStatTexts[2] || stat == kStatTexts[3];
    if (!known) return CmsError(ss, 305);
    return ListText(ss, stat);
  });

  s.Handle("AT+CMGD", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (auto blocked = SimBlocks(ss)) return blocked;
    SimState& st = ss.state;
    SmsMemory& m = Memory(st, st.cpms[0]);
    if (*rest == "=?") {
      std::string used;
      for (const auto& [index, msg] : m.messages) used += (used.empty() ? "" : ",") + std::to_string(index);
      return Reply::Ok({"+CMGD: (" + used + "),(0-4)"});
    }
    if (rest->empty() || (*rest)[0] != '=') return CmsError(ss, 302);
    std::vector<std::string> a = SplitAtArgs(rest->substr(1));
    int index = 0, flag = 0;
    if (a.size() > 2 || !Decimal(a[0], index) || (a.size() == 2 && (!Decimal(a[1], flag) || flag > 4)))
      return CmsError(ss, 302);
    if (flag == 0) {
      // An empty place is deleted without complaint; one outside the
      // memory is an error.
      if (index < 1 || index > m.capacity) return CmsError(ss, 321);
      m.messages.erase(index);
      return Reply::Ok();
    }
    // 1 read, 2 read and sent, 3 read, sent and unsent, 4 all.
    for (auto it = m.messages.begin(); it != m.messages.end();) {
      const int stat = it->second.stat;
      const bool drop = flag == 4 || stat == 1 || (flag >= 2 && stat == 3) || (flag >= 3 && stat == 2);
      it = drop ? m.messages.erase(it) : std::next(it);
    }
    return Reply::Ok();
  });

  s.Handle("AT+CMGS", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (auto blocked = SimBlocks(ss)) return blocked;
    if (*rest == "=?") return Reply::Ok();
    const bool pduMode = ss.state.cmgf == 0;
    if (rest->empty() || (*rest)[0] != '=') return CmsError(ss, pduMode ? 304 : 305);
    const std::string arg = Trim(rest->substr(1));
    if (pduMode) {
      int length = 0;
      if (!Decimal(arg, length) || length < 1 || length > 164) return CmsError(ss, 304);
      return Prompt(ss, [length](Session& s2, const std::string& data) {
        // The PDU must be hex, announced with the octets after its SMSC part,
        // and an SMS-SUBMIT.
        const SmsContent c = ReadSmsPdu(data);
        if (TpduLength(data) != length || !c.ok || c.deliver) return CmsError(s2, 304);
        SentSms sent;
        sent.pduMode = true;
        sent.pdu = data;
        sent.length = length;
        return Sent(s2, sent);
      });
    }
    std::vector<std::string> a = SplitAtArgs(arg);
    SentSms sent;
    sent.da = a[0];
    sent.toda = !a[0].empty() && a[0][0] == '+' ? 145 : 129;
    if (a[0].empty() || a.size() > 2 || (a.size() == 2 && !Decimal(a[1], sent.toda)))
      return CmsError(ss, 305);
    return Prompt(ss, [sent](Session& s2, const std::string& data) {
      SentSms done = sent;
      done.text = data;
      return Sent(s2, done);
    });
  });
}

}  // namespace modemsim
