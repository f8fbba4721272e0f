#pragma once
// Lookups over the GSM alphabet tables, shared by the decoder and the encoder.

#include <cstdint>
#include <string>
#include <vector>

namespace gsm {

constexpr int kEscape = 27;

// UTF-16 character of an extension-table code, -1 when the table lacks it.
int ExtensionChar(int code);
// Extension-table code of a character, -1 when the table lacks it.
int ExtensionCode(char16_t c);
// Default-table code of a character, -1 when the table lacks it.
int DefaultCode(char16_t c);
// Septet codes to UTF-16, escape pairs resolved.
std::u16string SeptetsToText(const std::vector<uint8_t>& septets);
// UTF-16 to ISO 8859-1: '?' for what it cannot hold.
std::string Narrow(const std::u16string& text);

}  // namespace gsm
