// The GSM 7-bit default alphabet and its extension table (3GPP TS 23.038).
#include "SmsPdu.h"

#include "GsmAlphabet.h"

// The index is the septet code; the comment after each row gives its first code. Slot 27 holds the
// escape itself, so DefaultCode and SeptetsToText both treat it apart.
const char16_t g_gsmAlphabetUtf16[128] = {
    u'@',    0x00A3, u'$',    0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,  // 0
    0x00F2,  0x00C7, u'\n',   0x00D8, 0x00F8, u'\r',  0x00C5, 0x00E5,  // 8
    0x0394,  u'_',   0x03A6,  0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,  // 16
    0x03A3,  0x0398, 0x039E,  0x001B, 0x00C6, 0x00E6, 0x00DF, 0x00C9,  // 24
    u' ',    u'!',   u'"',    u'#',   0x00A4, u'%',   u'&',   u'\'',   // 32
    u'(',    u')',   u'*',    u'+',   u',',   u'-',   u'.',   u'/',    // 40
    u'0',    u'1',   u'2',    u'3',   u'4',   u'5',   u'6',   u'7',    // 48
    u'8',    u'9',   u':',    u';',   u'<',   u'=',   u'>',   u'?',    // 56
    0x00A1,  u'A',   u'B',    u'C',   u'D',   u'E',   u'F',   u'G',    // 64
    u'H',    u'I',   u'J',    u'K',   u'L',   u'M',   u'N',   u'O',    // 72
    u'P',    u'Q',   u'R',    u'S',   u'T',   u'U',   u'V',   u'W',    // 80
    u'X',    u'Y',   u'Z',    0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,  // 88
    0x00BF,  u'a',   u'b',    u'c',   u'd',   u'e',   u'f',   u'g',    // 96
    u'h',    u'i',   u'j',    u'k',   u'l',   u'm',   u'n',   u'o',    // 104
    u'p',    u'q',   u'r',    u's',   u't',   u'u',   u'v',   u'w',    // 112
    u'x',    u'y',   u'z',    0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,  // 120
};

// ISO 8859-1 form of the table above: '?' for the Greek capitals and escape.
const unsigned char g_gsmAlphabet[128] = {
    '@',  0xA3, '$',  0xA5, 0xE8, 0xE9, 0xF9, 0xEC,  // 0
    0xF2, 0xC7, '\n', 0xD8, 0xF8, '\r', 0xC5, 0xE5,  // 8
    '?',  '_',  '?',  '?',  '?',  '?',  '?',  '?',   // 16
    '?',  '?',  '?',  '?',  0xC6, 0xE6, 0xDF, 0xC9,  // 24
    ' ',  '!',  '"',  '#',  0xA4, '%',  '&',  '\'',  // 32
    '(',  ')',  '*',  '+',  ',',  '-',  '.',  '/',   // 40
    '0',  '1',  '2',  '3',  '4',  '5',  '6',  '7',   // 48
    '8',  '9',  ':',  ';',  '<',  '=',  '>',  '?',   // 56
    0xA1, 'A',  'B',  'C',  'D',  'E',  'F',  'G',   // 64
    'H',  'I',  'J',  'K',  'L',  'M',  'N',  'O',   // 72
    'P',  'Q',  'R',  'S',  'T',  'U',  'V',  'W',   // 80
    'X',  'Y',  'Z',  0xC4, 0xD6, 0xD1, 0xDC, 0xA7,  // 88
    0xBF, 'a',  'b',  'c',  'd',  'e',  'f',  'g',   // 96
    'h',  'i',  'j',  'k',  'l',  'm',  'n',  'o',   // 104
    'p',  'q',  'r',  's',  't',  'u',  'v',  'w',   // 112
    'x',  'y',  'z',  0xE4, 0xF6, 0xF1, 0xFC, 0xE0,  // 120
};

namespace gsm {

namespace {
struct ExtensionEntry {
  uint8_t code;
  char16_t ch;
};
// The code is the septet that follows the escape: the euro sign travels as 0x1B 0x65. No character
// here is also in the default table, so the order in which callers ask the two tables does not
// matter.
constexpr ExtensionEntry kExtension[] = {
    {0x0A, 0x000C}, {0x14, u'^'}, {0x28, u'{'}, {0x29, u'}'}, {0x2F, u'\\'},
    {0x3C, u'['},   {0x3D, u'~'}, {0x3E, u']'}, {0x40, u'|'}, {0x65, 0x20AC},
};
}  // namespace

// The result is an int so that -1 stays distinct from every char16_t value.
int ExtensionChar(int code) {
  for (const auto& e : kExtension)
    if (e.code == code) return e.ch;
  return -1;
}

int ExtensionCode(char16_t c) {
  for (const auto& e : kExtension)
    if (e.ch == c) return e.code;
  return -1;
}

// 'A' gives 65. The character 0x1B gives -1 because its slot is skipped: sent as a plain septet,
// it would change the meaning of the one after it.
int DefaultCode(char16_t c) {
  for (int code = 0; code < 128; ++code)
    if (code != kEscape && g_gsmAlphabetUtf16[code] == c) return code;
  return -1;
}

// "a€" counts 1 + 2 = 3. A character that neither table holds still counts 1, so the sum is the
// true length only for a text that FirstNonGsm passes.
size_t SeptetCount(std::u16string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A surrogate pair is one character: its second unit is stepped over and the first adds 1. A
    // lone surrogate also adds 1.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
    n += ExtensionCode(c) >= 0 ? 2 : 1;
  }
  return n;
}

// The position is in UTF-16 units, not septets. An empty text gives npos.
size_t FirstNonGsm(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (DefaultCode(text[i]) < 0 && ExtensionCode(text[i]) < 0) return i;
  return std::u16string_view::npos;
}

// 0x1B 0x65 gives the euro sign, 0x1B 0x41 gives 'A' and 0x1B 0x1B one space. Each septet yields
// at most one character, so the reserve is enough.
std::u16string SeptetsToText(const std::vector<uint8_t>& septets) {
  std::u16string out;
  out.reserve(septets.size());
  for (size_t i = 0; i < septets.size(); ++i) {
    int code = septets[i] & 0x7F;
    if (code != kEscape) {
      out.push_back(g_gsmAlphabetUtf16[code]);
      continue;
    }
    // An escape shows as a space when nothing follows it or when it escapes
    // to a further table; a code the extension table lacks shows as the
    // default-table character.
    if (i + 1 == septets.size()) {
      out.push_back(u' ');
      break;
    }
    // The check above ensures that a septet follows. Advancing i here consumes it, so the loop
    // does not read it again as a character of its own.
    int next = septets[++i] & 0x7F;
    int ext = ExtensionChar(next);
    if (ext >= 0)
      out.push_back(static_cast<char16_t>(ext));
    else if (next == kEscape)
      out.push_back(u' ');
    else
      out.push_back(g_gsmAlphabetUtf16[next]);
  }
  return out;
}

// One byte per UTF-16 unit, so the length stays the same: the euro sign (0x20AC) becomes one '?',
// a surrogate pair two.
std::string Narrow(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace gsm
