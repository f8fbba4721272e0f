// Seeded randomised round trip: whatever the encoder writes, the decoder reads
// back as the same number and text.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "SmsPdu.h"

namespace {

constexpr uint32_t kSeed = 20260417;
constexpr int kRounds = 3000;

// Every character the 7-bit alphabet carries: the default table (escape
// aside) and the extension table.
std::u16string GsmCharacters() {
  std::u16string chars;
  for (int code = 0; code < 128; ++code)
    if (code != 27) chars.push_back(g_gsmAlphabetUtf16[code]);
  chars += u"\f^{}\\[~]|€";
  return chars;
}

bool IsExtension(char16_t c) { return CSmsPdu::GsmExtensionIndex(c) >= 0; }

std::string RandomNumber(std::mt19937& rng) {
  static const char kDigits[] = "0123456789*#";
  std::string number = rng() % 2 ? "+" : "";
  int n = int(rng() % 21);
  for (int i = 0; i < n; ++i) number.push_back(kDigits[rng() % 12]);
  return number;
}

// A GSM text of at most 160 septets.
std::u16string RandomGsmText(std::mt19937& rng, const std::u16string& chars) {
  // Lengths near the limit and near the padding boundaries come up often.
  int budget = rng() % 4 == 0 ? 160 - int(rng() % 3) : int(rng() % 161);
  std::u16string text;
  int septets = 0;
  while (septets < budget) {
    char16_t c = chars[rng() % chars.size()];
    // CRs often, so that texts end in CR on and around octet boundaries.
    if (rng() % 8 == 0) c = u'\r';
    int cost = IsExtension(c) ? 2 : 1;
    if (septets + cost > budget) break;
    text.push_back(c);
    septets += cost;
  }
  return text;
}

// Texts of 8n + 1 septets ending in two CRs read back with one: the padding
// rule of 3GPP TS 23.038 cannot tell them from a padded 8n-septet text.
bool IsAmbiguousCrEnding(const std::u16string& text) {
  size_t septets = 0;
  for (char16_t c : text) septets += IsExtension(c) ? 2 : 1;
  return septets % 8 == 1 && text.size() >= 2 && text.back() == u'\r' && text[text.size() - 2] == u'\r';
}

std::string Latin1(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c <= 0xFF ? char(c) : '?');
  return out;
}

TEST(SmsPduRoundTrip, GsmTextAndExtensionTable) {
  std::mt19937 rng(kSeed);
  const std::u16string chars = GsmCharacters();
  int checked = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::string number = RandomNumber(rng);
    std::u16string text = RandomGsmText(rng, chars);
    if (IsAmbiguousCrEnding(text)) continue;
    CSmsPdu enc;
    enc.m_nAlphabet = 0;
    std::string pdu = enc.Encode(number, text, 0);
    CSmsPdu dec;
    ASSERT_EQ(dec.Decode(pdu), 0) << pdu;
    EXPECT_EQ(dec.m_strAddress, number) << pdu;
    EXPECT_EQ(dec.m_nAlphabet, 0);
    ASSERT_EQ(dec.m_strWideText, text) << "round " << round << ": " << pdu;
    EXPECT_EQ(dec.m_strText, Latin1(text));
    ++checked;
  }
  EXPECT_GT(checked, kRounds * 9 / 10);
}

TEST(SmsPduRoundTrip, Latin1TextWithinTheAlphabet) {
  std::mt19937 rng(kSeed + 1);
  std::string chars;
  for (int code = 0; code < 128; ++code)
    if (g_gsmAlphabetUtf16[code] <= 0xFF && code != 27) chars.push_back(char(g_gsmAlphabet[code]));
  chars += "^{}\\[~]|\f";
  for (int round = 0; round < kRounds; ++round) {
    std::string text;
    size_t n = rng() % 80;
    for (size_t i = 0; i < n; ++i) text.push_back(chars[rng() % chars.size()]);
    std::u16string wide;
    for (unsigned char c : text) wide.push_back(c);
    if (IsAmbiguousCrEnding(wide)) continue;
    CSmsPdu enc;
    std::string pdu = enc.Encode("+4912", text, 0);
    CSmsPdu dec;
    ASSERT_EQ(dec.Decode(pdu), 0) << pdu;
    ASSERT_EQ(dec.m_strText, text) << pdu;
  }
}

TEST(SmsPduRoundTrip, Ucs2UpTo70Units) {
  std::mt19937 rng(kSeed + 2);
  for (int round = 0; round < kRounds; ++round) {
    std::string number = RandomNumber(rng);
    size_t n = rng() % 4 == 0 ? 70 : rng() % 71;
    std::u16string text;
    while (text.size() < n) {
      if (text.size() + 2 <= n && rng() % 10 == 0) {
        char32_t cp = 0x10000 + rng() % 0x100000;  // a surrogate pair
        text.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
        text.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
      } else {
        char16_t u = char16_t(rng() % 0xD800);
        text.push_back(u);
      }
    }
    CSmsPdu enc;
    enc.m_nAlphabet = 2;
    std::string pdu = enc.Encode(number, text, 0);
    CSmsPdu dec;
    ASSERT_EQ(dec.Decode(pdu), 0) << pdu;
    EXPECT_EQ(dec.m_strAddress, number);
    EXPECT_EQ(dec.m_nAlphabet, 2);
    ASSERT_EQ(dec.m_strWideText, text) << pdu;
  }
}

TEST(SmsPduRoundTrip, NoNumber) {
  CSmsPdu enc;
  CSmsPdu dec;
  ASSERT_EQ(dec.Decode(enc.Encode("+491234", std::string("x"), 1)), 0);
  EXPECT_EQ(dec.m_strAddress, "");
  EXPECT_EQ(dec.m_nAddressType, 0x81);
}

}  // namespace
