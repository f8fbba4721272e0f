#include "Mnc.h"

#include <algorithm>
#include <array>

namespace {

// Countries in which every network code has three digits.
constexpr std::array<std::string_view, 21> kAllThreeDigit = {
    "302", "310", "311", "312", "330", "338", "342", "344", "346", "348", "352",
    "354", "356", "358", "360", "365", "366", "376", "636", "722", "732"};

struct Range {
  std::string_view mcc;
  int from, to;  // both ends included
};

// Single networks with three-digit codes in countries that mostly use two.
constexpr Range kThreeDigitNetworks[] = {
    {"257", 501, 501}, {"262", 901, 901}, {"338", 50, 50},   {"374", 130, 130},
    {"405", 25, 39},   {"405", 41, 47},   {"405", 750, 756}, {"405", 799, 812},
    {"405", 818, 822}, {"405", 824, 824}, {"405", 827, 827}, {"405", 834, 834},
    {"405", 840, 840}, {"405", 844, 875}, {"405", 880, 881}, {"405", 908, 914},
    {"405", 917, 917}, {"405", 927, 927}, {"405", 929, 929}, {"467", 193, 193},
    {"502", 152, 152}, {"502", 156, 156}, {"510", 995, 996}, {"630", 992, 992},
    {"708", 1, 1},     {"712", 17, 17},   {"724", 55, 55},
};

bool ThreeDigits(std::string_view s) {
  return s.size() == 3 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsThreeDigitMnc(std::string_view imsi) {
  std::string_view mcc = imsi.substr(0, std::min<size_t>(3, imsi.size()));
  if (!ThreeDigits(mcc)) return false;
  if (std::find(kAllThreeDigit.begin(), kAllThreeDigit.end(), mcc) != kAllThreeDigit.end())
    return true;
  std::string_view mnc = imsi.substr(3, std::min<size_t>(3, imsi.size() - 3));
  if (!ThreeDigits(mnc)) return false;
  int value = (mnc[0] - '0') * 100 + (mnc[1] - '0') * 10 + (mnc[2] - '0');
  for (const Range& r : kThreeDigitNetworks)
    if (r.mcc == mcc && value >= r.from && value <= r.to) return true;
  return false;
}
