// SMS PDU decoder and the hex helpers it shares with the encoder.
#include "SmsPdu.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "GsmAlphabet.h"

namespace {

int NibbleValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The octet at pos: false when fewer than two characters remain; a pair that
// is not hex reads as -1 and the decode goes on with it.
bool ReadOctet(const std::string& s, size_t& pos, int& out) {
  if (pos > s.size() || s.size() - pos < 2) return false;
  out = CSmsPdu::HexToInt(s.substr(pos, 2));
  pos += 2;
  return true;
}

size_t Remaining(const std::string& s, size_t pos) { return pos < s.size() ? s.size() - pos : 0; }

// Octets of a hex text up to its first pair that is not hex.
std::vector<uint8_t> HexOctets(const std::string& hex) {
  std::vector<uint8_t> out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = NibbleValue(hex[i]);
    int lo = NibbleValue(hex[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}

// Septet k of an octet string: bits 7k..7k+6, least significant bit first.
uint8_t SeptetAt(const std::vector<uint8_t>& octets, size_t k) {
  size_t bit = 7 * k;
  size_t i = bit / 8;
  unsigned shift = bit % 8;
  unsigned v = octets[i] >> shift;
  if (shift > 1 && i + 1 < octets.size()) v |= unsigned(octets[i + 1]) << (8 - shift);
  return static_cast<uint8_t>(v & 0x7F);
}

// Semi-octet digits as shown: the extended BCD values of 3GPP TS 23.040
// (A '*', B '#', C 'a', D 'b', E 'c'); anything else as it stands.
std::string ShowDigits(std::string digits) {
  for (char& c : digits) {
    switch (c) {
      case 'A': case 'a': c = '*'; break;
      case 'B': case 'b': c = '#'; break;
      case 'C': case 'c': c = 'a'; break;
      case 'D': case 'd': c = 'b'; break;
      case 'E': case 'e': c = 'c'; break;
      default: break;
    }
  }
  return digits;
}

// The digits of an address field as shown: semi-octet 1111 is a filler
// wherever it stands (some encoders write one after '*' or '#', not only
// after an odd last digit), never a digit; at most useful digits are kept.
std::string AddressDigits(const std::string& swapped, size_t useful) {
  std::string digits;
  for (size_t i = 0; i < swapped.size() && digits.size() < useful; ++i)
    if (swapped[i] != 'F' && swapped[i] != 'f') digits.push_back(swapped[i]);
  return ShowDigits(std::move(digits));
}

// TP-OA and TP-DA hold at most 10 octets of digits (3GPP TS 23.040 9.1.2.5);
// a larger length is a damaged PDU, whose "number" would be its next fields.
constexpr int kMaxAddressDigits = 20;

// The value of two swapped semi-octets (units first), -1 unless both are 0-9.
int SemiOctetValue(char units, char tens) {
  const int u = NibbleValue(units), t = NibbleValue(tens);
  return u < 0 || u > 9 || t < 0 || t > 9 ? -1 : 10 * t + u;
}

// TP-SCTS (7 octets, 14 hex digits): year, month, day, hour, minute, second
// and the time zone in quarters of an hour, whose tens digit carries the sign
// in its bit 3. Every field a date can have; zones from -14 h to +14 h.
bool TimeStampValid(const std::string& c) {
  if (c.size() < 14) return false;
  int v[6];
  for (int k = 0; k < 6; ++k)
    if ((v[k] = SemiOctetValue(c[2 * k], c[2 * k + 1])) < 0) return false;
  const int year = 2000 + v[0], month = v[1], day = v[2];
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (month == 2 && day == 29 && !leap) return false;
  if (v[3] > 23 || v[4] > 59 || v[5] > 59) return false;
  const int units = NibbleValue(c[12]), tens = NibbleValue(c[13]);
  if (units < 0 || units > 9 || tens < 0) return false;
  return 10 * (tens & 7) + units <= 56;
}

// Type-of-address number types (bits 6-4).
bool IsInternational(int type) { return type >= 0 && ((type >> 4) & 7) == 1; }
bool IsAlphanumeric(int type) { return type >= 0 && ((type >> 4) & 7) == 5; }

// Alphabet of a data coding scheme by the coding groups of 3GPP TS 23.038.
// Reserved codings count as the default alphabet; compressed text cannot be
// shown and is kept as its data.
int AlphabetFromDcs(int dcs) {
  if (dcs < 0) return CSmsPdu::kGsm7;
  switch (dcs >> 4 & 0x0F) {
    case 0x0: case 0x1: case 0x2: case 0x3:  // general data coding
    case 0x4: case 0x5: case 0x6: case 0x7:  // marked for automatic deletion
      if (dcs & 0x20) return CSmsPdu::kData8;
      switch (dcs >> 2 & 3) {
        case 1: return CSmsPdu::kData8;
        case 2: return CSmsPdu::kUcs2;
        default: return CSmsPdu::kGsm7;
      }
    case 0xC: case 0xD:  // message waiting, discard or store
      return CSmsPdu::kGsm7;
    case 0xE:  // message waiting, store, UCS2
      return CSmsPdu::kUcs2;
    case 0xF:  // data coding and message class
      return (dcs & 0x04) ? CSmsPdu::kData8 : CSmsPdu::kGsm7;
    default:  // reserved groups
      return CSmsPdu::kGsm7;
  }
}

}  // namespace

bool CSmsPdu::IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int CSmsPdu::HexPairValue(char hi, char lo) {
  int h = NibbleValue(hi);
  int l = NibbleValue(lo);
  return h < 0 || l < 0 ? -1 : h << 4 | l;
}

int CSmsPdu::ParseHexPair(const std::string& s, size_t pos) {
  if (pos >= s.size()) return -1;
  if (pos + 1 >= s.size()) return -2;
  if (!IsHexDigit(s[pos])) return -3;
  if (!IsHexDigit(s[pos + 1])) return -4;
  return HexPairValue(s[pos], s[pos + 1]);
}

int CSmsPdu::HexToInt(const std::string& hex) {
  int value = 0;
  for (char c : hex) {
    int v = NibbleValue(c);
    if (v < 0) return -1;
    // Field octets are two digits; saturate rather than overflow on long texts.
    value = value > 0x07FFFFFF ? 0x7FFFFFFF : value << 4 | v;
  }
  return value;
}

std::string CSmsPdu::SwapSemiOctets(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    out.push_back(s[i + 1]);
    out.push_back(s[i]);
  }
  return out;
}

void CSmsPdu::Reset() {
  unsigned char deliver = m_bDeliver;
  *this = CSmsPdu();
  m_bDeliver = deliver;
}

int CSmsPdu::Decode(std::string hex) {
  m_nSmscLength = ParseHexPair(hex, 0);
  if (m_nSmscLength < 0) return kBadStart;
  // The SMSC information and the first octet must both be there.
  size_t pos = 2 + 2 * size_t(m_nSmscLength);
  if (hex.size() < pos + 2) return kBadStart;
  if (m_nSmscLength != 0) {
    m_nSmscType = HexToInt(hex.substr(2, 2));
    std::string swapped = SwapSemiOctets(hex.substr(4, 2 * size_t(m_nSmscLength) - 2));
    m_strSmscNumber = AddressDigits(swapped, swapped.size());
  } else {
    m_nSmscType = 0;
    m_strSmscNumber = "0";
  }
  int first = HexToInt(hex.substr(pos, 2));
  pos += 2;
  m_bHasUdh = first & 0x40;
  m_nMessageType = first & 3;
  if (m_nMessageType == 0) {
    m_bDeliver = 1;
    return DecodeDeliver(hex, pos);
  }
  m_bDeliver = 0;
  return DecodeSubmit(hex, pos, first);
}

int CSmsPdu::DecodeDeliver(const std::string& hex, size_t pos) {
  if (!ReadOctet(hex, pos, m_nAddressLength)) return kDeliverNoAddressLength;
  if (m_nAddressLength > kMaxAddressDigits) return kDeliverAddressLong;
  if (!ReadOctet(hex, pos, m_nAddressType)) return kDeliverNoAddressType;
  size_t n = (size_t(std::max(m_nAddressLength, 0)) + 1) & ~size_t(1);
  if (IsAlphanumeric(m_nAddressType)) {
    // What remains of a short address is used; the next field then fails.
    size_t take = std::min(n, Remaining(hex, pos));
    std::vector<uint8_t> octets = HexOctets(hex.substr(pos, take));
    size_t count = std::min(size_t(std::max(m_nAddressLength, 0)) * 4 / 7, octets.size() * 8 / 7);
    std::vector<uint8_t> septets;
    for (size_t k = 0; k < count; ++k) septets.push_back(SeptetAt(octets, k));
    // Some senders count the 7 fill bits of the last octet as a character.
    if (!septets.empty() && septets.size() % 8 == 0 && septets.back() == 0) septets.pop_back();
    m_strAddress = gsm::Narrow(gsm::SeptetsToText(septets));
    pos += take;
  } else {
    if (Remaining(hex, pos) < n) return kDeliverAddressShort;
    std::string digits = AddressDigits(SwapSemiOctets(hex.substr(pos, n)), size_t(std::max(m_nAddressLength, 0)));
    m_strAddress = (IsInternational(m_nAddressType) ? "+" : "") + digits;
    pos += n;
  }
  if (!ReadOctet(hex, pos, m_nProtocolId)) return kDeliverNoProtocolId;
  if (!ReadOctet(hex, pos, m_nDcs)) return kDeliverNoDcs;
  m_nAlphabet = AlphabetFromDcs(m_nDcs);
  if (Remaining(hex, pos) < 14) return kDeliverTimeStampShort;
  m_strTimeStamp = hex.substr(pos, 14);
  SetTimeTexts();
  pos += 14;
  if (!ReadOctet(hex, pos, m_nUserDataLength)) return kDeliverNoUserDataLength;
  return DecodeUserData(hex, pos);
}

int CSmsPdu::DecodeSubmit(const std::string& hex, size_t pos, int firstOctet) {
  if (!ReadOctet(hex, pos, m_nMessageRef)) return kSubmitNoMessageRef;
  if (!ReadOctet(hex, pos, m_nAddressLength)) return kSubmitNoAddressLength;
  if (m_nAddressLength > kMaxAddressDigits) return kSubmitAddressLong;
  if (!ReadOctet(hex, pos, m_nAddressType)) return kSubmitNoAddressType;
  size_t n = (size_t(std::max(m_nAddressLength, 0)) + 1) & ~size_t(1);
  if (Remaining(hex, pos) < n) return kSubmitAddressShort;
  std::string digits = AddressDigits(SwapSemiOctets(hex.substr(pos, n)), size_t(std::max(m_nAddressLength, 0)));
  m_strAddress = (IsInternational(m_nAddressType) ? "+" : "") + digits;
  pos += n;
  if (!ReadOctet(hex, pos, m_nProtocolId)) return kSubmitNoProtocolId;
  if (!ReadOctet(hex, pos, m_nDcs)) return kSubmitNoDcs;
  m_nAlphabet = AlphabetFromDcs(m_nDcs);
  // TP-VPF of an SMS-SUBMIT, bits 4-3: none, enhanced (7 octets), relative
  // (1), absolute (7). Other types read here have one octet in its place.
  int vpf = m_nMessageType == 1 ? firstOctet >> 3 & 3 : 2;
  switch (vpf) {
    case 0:
      m_nValidityPeriod = 0;
      break;
    case 2:
      if (!ReadOctet(hex, pos, m_nValidityPeriod)) return kSubmitNoValidity;
      break;
    default:
      if (Remaining(hex, pos) < 14) return kSubmitNoValidity;
      m_nValidityPeriod = HexToInt(hex.substr(pos, 2));
      pos += 14;
      break;
  }
  if (!ReadOctet(hex, pos, m_nUserDataLength)) return kSubmitNoUserDataLength;
  return DecodeUserData(hex, pos);
}

int CSmsPdu::DecodeUserData(const std::string& hex, size_t pos) {
  size_t udl = size_t(std::max(m_nUserDataLength, 0));
  size_t chars = m_nAlphabet == kGsm7 ? 2 * ((udl * 7 + 7) / 8) : 2 * udl;
  size_t left = Remaining(hex, pos);
  if (left < chars) return kUserDataShort;
  if (left > chars) return kUserDataLong;
  m_strUserData = hex.substr(pos, chars);
  std::vector<uint8_t> octets = HexOctets(m_strUserData);
  size_t header = 0;
  // The header flag with TP-UDL 0: an empty message, no header to read.
  if (m_bHasUdh && udl > 0) {
    // The header (its length octet first) must lie inside the user data: in
    // whole octets, and for 7-bit text within TP-UDL's septets with its fill
    // bits. A PDU that announces more is broken and its text is not shown.
    if (!octets.empty()) {
      m_nUdhLength = octets[0];
      header = size_t(m_nUdhLength) + 1;
    }
    size_t inLength = m_nAlphabet == kGsm7 ? (header * 8 + 6) / 7 : header;
    if (octets.empty() || header > octets.size() || inLength > udl) {
      m_strText.clear();
      return kUserDataHeaderShort;
    }
  }
  switch (m_nAlphabet) {
    case kUcs2: DecodeUcs2(octets, header); break;
    case kData8: m_strText = m_strUserData.substr(2 * header); break;
    default: DecodeSeptets(octets, header); break;
  }
  return kOk;
}

void CSmsPdu::DecodeSeptets(const std::vector<uint8_t>& octets, size_t header) {
  // Exactly TP-UDL septets, so the fill bits after them (zeros, or the CR
  // that pads a text of 8n-1 septets) are never read as a character, and a
  // CR that TP-UDL counts is always kept.
  size_t udl = size_t(std::max(m_nUserDataLength, 0));
  size_t count = std::min(udl, octets.size() * 8 / 7);
  // The header with its fill bits ends on a septet boundary.
  std::vector<uint8_t> septets;
  for (size_t k = (header * 8 + 6) / 7; k < count; ++k) septets.push_back(SeptetAt(octets, k));
  // A message of 8n septets ending in CR is sent with a second CR, counted in
  // the length (3GPP TS 23.038 packing): that CR is not part of the text.
  if (udl % 8 == 1 && septets.size() >= 2 && septets.back() == 13 && septets[septets.size() - 2] == 13)
    septets.pop_back();
  std::u16string text = gsm::SeptetsToText(septets);
  m_strText = gsm::Narrow(text);
  m_strWideText += text;
}

void CSmsPdu::DecodeUcs2(const std::vector<uint8_t>& octets, size_t header) {
  std::string narrow;
  for (size_t i = header; i + 1 < octets.size(); i += 2) {
    char16_t unit = char16_t(octets[i] << 8 | octets[i + 1]);
    m_strWideText.push_back(unit);
    if (unit <= 0xFF) narrow.push_back(static_cast<char>(unit));
  }
  m_strText = narrow;
}

void CSmsPdu::SetTimeTexts() {
  const std::string& c = m_strTimeStamp;
  m_bTimeStampBad = !TimeStampValid(c);
  if (m_bTimeStampBad) {
    m_strDate.clear();
    m_strTime.clear();
    return;
  }
  m_strDate = std::string{c[5], c[4], '-', c[3], c[2], '-', '2', '0', c[1], c[0]};
  int tens = std::max(NibbleValue(c[13]), 0);
  int units = std::max(NibbleValue(c[12]), 0);
  int quarters = 10 * (tens & 7) + units;
  std::string zone = (tens & 8) ? " -" : " +";
  zone += std::to_string(quarters / 4);
  if (quarters % 4) {
    char minutes[8];
    std::snprintf(minutes, sizeof minutes, ":%02d", quarters % 4 * 15);
    zone += minutes;
  }
  m_strTime = std::string{c[7], c[6], ':', c[9], c[8], ':', c[11], c[10]} + zone;
}
