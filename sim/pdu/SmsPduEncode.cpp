// SMS-SUBMIT encoder.
#include <algorithm>
#include <cstdio>

#include "GsmAlphabet.h"
#include "SmsPdu.h"

namespace {

constexpr size_t kMaxSeptets = 160;
constexpr size_t kMaxUserDataOctets = 140;
constexpr size_t kMaxAddressDigits = 20;  // TP-DA holds at most 10 octets of digits

std::string Hex2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x", v & 0xFF);
  return buf;
}

// Hex user data (UCS2 or 8-bit) cut to the 140 octets a PDU carries, without
// splitting a UCS2 surrogate pair.
// Hex user data as the callers hand it over: whole octets of hex digits
// (either case), and whole UTF-16 units for UCS2.
bool IsWholeHex(const std::string& hex, bool ucs2) {
  if (hex.size() % (ucs2 ? 4 : 2) != 0) return false;
  return std::all_of(hex.begin(), hex.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

std::string LimitHexUserData(const std::string& hex, bool ucs2) {
  if (hex.size() <= 2 * kMaxUserDataOctets) return hex;
  std::string out = hex.substr(0, 2 * kMaxUserDataOctets);
  if (ucs2) {
    int last = CSmsPdu::HexToInt(out.substr(out.size() - 4));
    if (last >= 0xD800 && last <= 0xDBFF) out.resize(out.size() - 4);
  }
  return out;
}

}  // namespace

int CSmsPdu::GsmCharIndex(char16_t c) {
  int code = gsm::DefaultCode(c);
  return code >= 0 ? code : 42;
}

int CSmsPdu::GsmExtensionIndex(char16_t c) { return gsm::ExtensionCode(c); }

std::string CSmsPdu::PackSeptetsToHex(const std::vector<uint8_t>& codes) {
  size_t count = std::min(codes.size(), kMaxSeptets);
  std::vector<uint8_t> octets((count * 7 + 7) / 8, 0);
  for (size_t k = 0; k < count; ++k) {
    for (unsigned b = 0; b < 7; ++b) {
      if (codes[k] >> b & 1) {
        size_t bit = 7 * k + b;
        octets[bit / 8] |= uint8_t(1u << (bit % 8));
      }
    }
  }
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * octets.size());
  for (uint8_t o : octets) {
    out.push_back(kDigits[o >> 4]);
    out.push_back(kDigits[o & 15]);
  }
  return out;
}

std::string CSmsPdu::TextToPackedHex(const std::u16string& text, int* septets) {
  std::vector<uint8_t> codes;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    int ext = GsmExtensionIndex(c);
    if (ext >= 0) {
      // An escape pair is never split at the length limit.
      if (codes.size() + 2 > kMaxSeptets) break;
      codes.push_back(gsm::kEscape);
      codes.push_back(uint8_t(ext));
      continue;
    }
    if (codes.size() + 1 > kMaxSeptets) break;
    // A character outside the alphabet, surrogate pair or not, becomes one '*'.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      ++i;
    codes.push_back(uint8_t(GsmCharIndex(c)));
  }
  size_t n = codes.size();
  size_t length = n;
  // CR padding (3GPP TS 23.038): 7 spare bits in the last octet carry a CR
  // instead of zeros that would read as '@'; a text that ends with CR on an
  // octet boundary gets a second CR, which then needs an octet of its own and
  // is counted in the length.
  if (n % 8 == 7) {
    codes.push_back(13);
  } else if (n > 0 && n % 8 == 0 && codes.back() == 13 && n < kMaxSeptets) {
    codes.push_back(13);
    length = n + 1;
  }
  if (septets) *septets = int(length);
  return PackSeptetsToHex(codes);
}

std::string CSmsPdu::TextToPackedHex(const std::string& latin1, int* septets) {
  std::u16string text;
  text.reserve(latin1.size());
  for (unsigned char c : latin1) text.push_back(c);
  return TextToPackedHex(text, septets);
}

std::string CSmsPdu::SwapNumberSemiOctets(std::string s) {
  for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
  return s;
}

std::string CSmsPdu::EncodeFrame(const std::string& number, int noNumberFlag, int dcs, int udl,
                                 const std::string& userData) const {
  bool international = false;
  std::string digits;
  if (!noNumberFlag) {
    // '+' marks the number international; '*' and '#' are the BCD values A
    // and B; separators and anything else that is no semi-octet are left out.
    for (char c : number) {
      if (c == '+') international = true;
      if (c >= '0' && c <= '9')
        digits.push_back(c);
      else if (c == '*')
        digits.push_back('A');
      else if (c == '#')
        digits.push_back('B');
    }
    // Cutting the number would address someone else.
    if (digits.size() > kMaxAddressDigits) return {};
  }
  size_t length = digits.size();
  if (length % 2) digits.push_back('F');
  std::string pdu = "00" + Hex2(0x11) + "00" + Hex2(int(length)) + (international ? "91" : "81");
  pdu += SwapNumberSemiOctets(digits);
  pdu += Hex2(0) + Hex2(dcs) + Hex2(0xBE) + Hex2(udl) + userData;
  return pdu;
}

std::string CSmsPdu::Encode(const std::string& number, const std::string& message, int noNumberFlag) {
  if (m_nAlphabet == kUcs2 || m_nAlphabet == kData8) {
    // Broken hex would give a PDU that the module or the receiver cannot read.
    if (!IsWholeHex(message, m_nAlphabet == kUcs2)) return {};
    std::string data = LimitHexUserData(message, m_nAlphabet == kUcs2);
    return EncodeFrame(number, noNumberFlag, m_nAlphabet == kUcs2 ? 0x08 : 0x04, int(data.size() / 2), data);
  }
  int septets = 0;
  std::string data = TextToPackedHex(message, &septets);
  return EncodeFrame(number, noNumberFlag, 0x00, septets, data);
}

std::string CSmsPdu::Encode(const std::string& number, const std::u16string& message, int noNumberFlag) {
  if (m_nAlphabet == kUcs2) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(4 * message.size());
    for (char16_t u : message)
      for (int shift = 12; shift >= 0; shift -= 4) hex.push_back(kDigits[u >> shift & 15]);
    std::string data = LimitHexUserData(hex, true);
    return EncodeFrame(number, noNumberFlag, 0x08, int(data.size() / 2), data);
  }
  int septets = 0;
  std::string data = TextToPackedHex(message, &septets);
  return EncodeFrame(number, noNumberFlag, 0x00, septets, data);
}
