#pragma once
// Lookups over the GSM alphabet tables, shared by the decoder and the encoder.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gsm {

constexpr int kEscape = 27;

// UTF-16 character of an extension-table code, -1 when the table lacks it.
int ExtensionChar(int code);
// Extension-table code of a character, -1 when the table lacks it.
int ExtensionCode(char16_t c);
// Default-table code of a character, -1 when the table lacks it.
int DefaultCode(char16_t c);
// Septets a text takes in the 7-bit alphabet: two for a character of the
// extension table (escape and code), one for any other.
size_t SeptetCount(std::u16string_view text);
// Position of the first character that neither table holds (a surrogate
// pair's first unit); npos when every character has a code.
size_t FirstNonGsm(std::u16string_view text);
// Septet codes to UTF-16, escape pairs resolved.
std::u16string SeptetsToText(const std::vector<uint8_t>& septets);
// UTF-16 to ISO 8859-1: '?' for what it cannot hold.
std::string Narrow(const std::u16string& text);

}  // namespace gsm
