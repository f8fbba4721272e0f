// Encoder vectors: the fixed SMS-SUBMIT frame, numbers, 7-bit packing with CR
// padding and the extension table, UCS2.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "PhoneNumber.h"
#include "SmsPdu.h"

namespace {

std::string EncodeGsm(const std::string& number, const std::string& text, int noNumber = 0) {
  CSmsPdu pdu;
  pdu.m_nAlphabet = 0;
  return pdu.Encode(number, text, noNumber);
}

struct EncodeCase {
  const char* name;
  std::string number;
  std::string text;
  int noNumber;
  std::string pdu;
};
// Failures name the case rather than dump its bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeVectors : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeVectors, Writes) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(EncodeGsm(c.number, c.text, c.noNumber), c.pdu);
}

INSTANTIATE_TEST_SUITE_P(
    Pdu, EncodeVectors,
    ::testing::Values(
        EncodeCase{"InternationalOddDigits", "+46708251358", "hellohello", 0,
                   "0011000b916407281553F80000be0aE8329BFD4697D9EC37"},
        EncodeCase{"National", "0123", "Hi", 0, "001100048110320000be02C834"},
        EncodeCase{"NoNumberFlag", "+49123", "Hi", 1, "0011000081" "0000be02C834"},
        EncodeCase{"EmptyNumber", "", "Hi", 0, "0011000081" "0000be02C834"},
        EncodeCase{"TwelveDigitsLengthLowerCase", "+123456789012", "Hi", 0,
                   "0011000c91214365870921" "0000be02C834"},
        EncodeCase{"StarAndHash", "*31#", "Hi", 0, "00110004813AB1" "0000be02C834"},
        EncodeCase{"SeparatorsDropped", "+49 171-12_34", "Hi", 0, "001100099194711132F4" "0000be02C834"},
        EncodeCase{"EmptyMessageNoUserData", "1234", "", 0, "001100048121430000be00"},
        EncodeCase{"SevenCharsCrInSpareBits", "1234", "1234567", 0, "001100048121430000be0731D98C56B3DD1A"},
        EncodeCase{"EightCharsEndingCrGetNinth", "1234", "abcdefg\r", 0,
                   "001100048121430000be0961F1985C369F1B0D"},
        EncodeCase{"FinalAtSign", "1234", "ab@", 0, "001100048121430000be03613100"},
        EncodeCase{"ExtensionPairs", "1234", "[]", 0, "001100048121430000be041BDEC607"},
        EncodeCase{"CodesOfTable", "1234", "?@\xE9$\xA4", 0, "001100048121430000be053F40414002"},
        EncodeCase{"OutsideAlphabetIsStar", "1234", "\xAE", 0, "001100048121430000be012A"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number that does not fit the address field, or hex user data that are
// not whole octets, give the empty result instead of a PDU for something else.
TEST(SmsPduEncode, RefusesWhatCannotBeSentAsGiven) {
  CSmsPdu pdu;
  pdu.m_nAlphabet = 0;
  EXPECT_EQ(pdu.Encode("+1234567890123456789012", "Hi", 0), "");
  EXPECT_EQ(pdu.Encode("123456789012345678901", "Hi", 0), "");
  EXPECT_EQ(pdu.Encode("*1234567890123456789#", "Hi", 0), "");  // '*' and '#' are digits too
  EXPECT_EQ(pdu.Encode("+1234567890123456789012", u"Hi", 0), "");
  // 20 digits fit, separators do not count, and the no-number flag ignores the number.
  EXPECT_EQ(pdu.Encode("+12345678901234567890", "Hi", 0),
            "00110014912143658709214365870900" "00be02C834");
  EXPECT_EQ(pdu.Encode("1234-5678-9012-3456-7890", "Hi", 0).substr(0, 10), "0011001481");
  EXPECT_EQ(pdu.Encode("+1234567890123456789012", "Hi", 1), "0011000081" "0000be02C834");

  struct Hex {
    int alphabet;
    const char* data;
  };
  for (const Hex& h : {Hex{2, "00410"}, Hex{2, "004100"}, Hex{2, "00G1"}, Hex{2, "0041 0042"}, Hex{1, "ABC"},
                       Hex{1, "AB-CD"}, Hex{1, "0x41"}}) {
    pdu.m_nAlphabet = h.alphabet;
    EXPECT_EQ(pdu.Encode("+4912", h.data, 0), "") << h.data;
  }
  pdu.m_nAlphabet = 2;
  EXPECT_EQ(pdu.Encode("+4912", "00e9", 0), "00110004919421" "0008be0200e9");
  pdu.m_nAlphabet = 1;
  EXPECT_EQ(pdu.Encode("+4912", "", 0), "00110004919421" "0004be00");
}

TEST(SmsPduEncode, CutsAt160Septets) {
  std::string text(161, 'a');
  std::string pdu = EncodeGsm("1234", text);
  const std::string head = "001100048121430000be";
  ASSERT_EQ(pdu.substr(0, head.size()), head);
  EXPECT_EQ(pdu.substr(head.size(), 2), "a0");
  EXPECT_EQ(pdu.size(), head.size() + 2 + 2 * 140);
  CSmsPdu back;
  ASSERT_EQ(back.Decode(pdu), 0);
  EXPECT_EQ(back.m_strText, std::string(160, 'a'));
}

TEST(SmsPduEncode, EscapePairNeverSplitAtLimit) {
  // 159 septets of text leave no room for an escape pair.
  std::string text = std::string(159, 'a') + "[b";
  CSmsPdu back;
  ASSERT_EQ(back.Decode(EncodeGsm("1234", text)), 0);
  EXPECT_EQ(back.m_nUserDataLength, 159);
  EXPECT_EQ(back.m_strText, std::string(159, 'a'));
  // A 160-septet text ending in CR gets no padding CR: there is no room.
  std::string crText = std::string(159, 'a') + "\r";
  ASSERT_EQ(back.Decode(EncodeGsm("1234", crText)), 0);
  EXPECT_EQ(back.m_nUserDataLength, 160);
  EXPECT_EQ(back.m_strText, crText);
}

TEST(SmsPduEncode, Ucs2FromHexAndFromUtf16) {
  CSmsPdu pdu;
  pdu.m_nAlphabet = 2;
  EXPECT_EQ(pdu.Encode("+4912", "004100E920AC", 0), "00110004919421" "0008be06004100E920AC");
  EXPECT_EQ(pdu.Encode("+4912", u"AÉ€", 0), "00110004919421" "0008be06004100C920AC");
  // 140 octets at most; a surrogate pair is not split.
  std::u16string longText(69, u'x');
  longText += u"\U0001F600";
  std::string out = pdu.Encode("1", longText, 0);
  EXPECT_EQ(out.substr(0, 24), "0011000181F10008be8a0078");
  EXPECT_EQ(out.size(), 20u + 2 * 138);
}

TEST(SmsPduEncode, Utf16GsmTextCarriesGreekAndEuro) {
  CSmsPdu pdu;
  pdu.m_nAlphabet = 0;
  EXPECT_EQ(pdu.Encode("1234", u"ΔΦ", 0), "001100048121430000be021009");
  EXPECT_EQ(pdu.Encode("1234", u"€[]", 0), "001100048121430000be069BF286B7F101");
}

TEST(SmsPduEncode, Helpers) {
  EXPECT_EQ(CSmsPdu::GsmCharIndex(u'?'), 63);
  EXPECT_EQ(CSmsPdu::GsmCharIndex(u'@'), 0);
  EXPECT_EQ(CSmsPdu::GsmCharIndex(u'$'), 2);
  EXPECT_EQ(CSmsPdu::GsmCharIndex(0x00E9), 5);
  EXPECT_EQ(CSmsPdu::GsmCharIndex(0x0394), 16);
  EXPECT_EQ(CSmsPdu::GsmCharIndex(u'['), 42);
  EXPECT_EQ(CSmsPdu::GsmCharIndex(0x001B), 42);  // escape is no character
  EXPECT_EQ(CSmsPdu::GsmExtensionIndex(0x20AC), 0x65);
  EXPECT_EQ(CSmsPdu::GsmExtensionIndex(0x000C), 0x0A);
  EXPECT_EQ(CSmsPdu::GsmExtensionIndex(u'a'), -1);
  EXPECT_EQ(CSmsPdu::PackSeptetsToHex({}), "");
  EXPECT_EQ(CSmsPdu::PackSeptetsToHex({0x68, 0x65, 0x6C, 0x6C, 0x6F, 0x68, 0x65, 0x6C, 0x6C, 0x6F}), "E8329BFD4697D9EC37");
  EXPECT_EQ(CSmsPdu::SwapNumberSemiOctets("1234567F"), "214365F7");
  EXPECT_EQ(CSmsPdu::SwapNumberSemiOctets("123"), "213");
}

TEST(SmsPduEncode, PhoneNumberCheck) {
  struct Case {
    const char* number;
    bool valid;
  };
  for (const Case& c : {Case{"+491711234", true}, Case{"0171-123-45", true}, Case{"-", true}, Case{"", true},
                        Case{"*31#", false}, Case{"#31", true}, Case{"12#", false}, Case{"12 34", false},
                        Case{"a123", false}, Case{"12b", false}, Case{"1+2", false}, Case{"(030)1", false},
                        Case{"+12345678901234567890", true}, Case{"+123456789012345678901", false},
                        Case{"1234-5678-9012-3456-7890", true}, Case{"*1234567890123456789", true},
                        Case{"*12345678901234567890", false}}) {
    EXPECT_EQ(IsPhoneNumberValid(c.number), c.valid) << c.number;
  }
}

}  // namespace
