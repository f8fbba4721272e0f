#include "PhoneNumber.h"

namespace {
// An SMS address carries at most 20 semi-octets; the encoder refuses more.
constexpr int kMaxDigits = 20;
}  // namespace

bool IsPhoneNumberValid(const std::string& number) {
  int digits = 0;
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    bool digit = (c >= '0' && c <= '9') || (i == 0 && (c == '*' || c == '#'));
    bool ok = digit || c == '-' || (i == 0 && c == '+');
    if (!ok) return false;
    if (digit && ++digits > kMaxDigits) return false;
  }
  return true;
}
