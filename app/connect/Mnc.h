#pragma once
// Whether an IMSI's network code has three digits. The IMSI does not say,
// so a fixed list of countries and networks decides.

#include <string_view>

bool IsThreeDigitMnc(std::string_view imsi);
