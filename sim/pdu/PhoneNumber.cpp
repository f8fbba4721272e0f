#include "PhoneNumber.h"

bool IsPhoneNumberValid(const std::string& number) {
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    bool ok = (c >= '0' && c <= '9') || c == '-' || (i == 0 && (c == '+' || c == '*' || c == '#'));
    if (!ok) return false;
  }
  return true;
}
