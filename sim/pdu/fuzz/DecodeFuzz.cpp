// libFuzzer target for CSmsPdu::Decode: any text must end in a known result
// without reading outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "SmsPdu.h"

namespace {

bool IsKnownResult(int r) {
  return r == 0 || r == -1 || (r <= -17 && r >= -26) || (r <= -33 && r >= -39);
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
  return 0;
}
