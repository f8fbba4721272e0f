// libFuzzer target for the SMS PDU codec: any text must decode to a known
// result without reading outside it, and whatever the encoder writes must
// decode back to its number; the encoder refuses only what cannot be sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SmsPdu.h"

namespace {

bool IsKnownResult(int r) {
  return r == 0 || r == -1 || (r <= -17 && r >= -28) || (r <= -33 && r >= -40);
}

void DecodeTwice(const std::string& text) {
  CSmsPdu pdu;
  for (int i = 0; i < 2; ++i) {  // the second pass runs over the first one's members
    int r = pdu.Decode(text);
    if (!IsKnownResult(r)) std::abort();
  }
  pdu.Reset();
  if (!pdu.m_strWideText.empty() || !pdu.m_strText.empty()) std::abort();
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Input: alphabet byte, number, '\n', message.
void EncodeAndDecode(const std::string& raw) {
  if (raw.empty()) return;
  int alphabet = static_cast<unsigned char>(raw[0]) % 3;
  size_t nl = raw.find('\n', 1);
  std::string number = raw.substr(1, nl == std::string::npos ? std::string::npos : nl - 1);
  std::string message = nl == std::string::npos ? std::string() : raw.substr(nl + 1);

  std::string shown;  // the number as the decoder shows it
  bool plus = false;
  for (char c : number) {
    if (c == '+') plus = true;
    if ((c >= '0' && c <= '9') || c == '*' || c == '#') shown.push_back(c);
  }
  bool hexOk = message.size() % (alphabet == CSmsPdu::kUcs2 ? 4 : 2) == 0;
  for (char c : message) hexOk = hexOk && IsHex(c);
  bool sendable = shown.size() <= 20 && (alphabet == CSmsPdu::kGsm7 || hexOk);

  CSmsPdu enc;
  enc.m_nAlphabet = alphabet;
  std::string pdu = enc.Encode(number, message, 0);
  if (pdu.empty() != !sendable) std::abort();
  if (pdu.empty()) return;
  CSmsPdu dec;
  if (dec.Decode(pdu) != 0) std::abort();
  if (dec.m_strAddress != (plus ? "+" : "") + shown) std::abort();
  if (dec.m_nAlphabet != alphabet) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  DecodeTwice(raw);
  // The same bytes as hex digits of either case, so that mutations reach the
  // deeper fields instead of failing at the first octet.
  static const char kHex[] = "0123456789ABCDEFabcdef";
  std::string hex;
  hex.reserve(size);
  for (uint8_t b : raw) hex.push_back(kHex[b % 22]);
  DecodeTwice(hex);
  EncodeAndDecode(raw);
  return 0;
}
