// Decoder vectors: SMS-DELIVER and SMS-SUBMIT, every result code on truncated
// input, and the hex helpers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SmsPdu.h"

namespace {

const std::string kStamp = "99309251619580";  // 29-03-99 15:16:59, zone +2 h
const std::string kHello = "E8329BFD4697D9EC37";  // "hellohello", 10 septets

// SMS-DELIVER without SMSC information.
std::string Deliver(const std::string& originator, const std::string& dcs, const std::string& udl,
                    const std::string& ud, const std::string& first = "04", const std::string& stamp = kStamp) {
  return "00" + first + originator + "00" + dcs + stamp + udl + ud;
}

struct DeliverCase {
  const char* name;
  std::string pdu;
  std::string address;
  std::string text;
  std::u16string wide;
  int alphabet;
};
// Failures name the case rather than dump its bytes.
void PrintTo(const DeliverCase& c, std::ostream* os) { *os << c.name; }

class DeliverVectors : public ::testing::TestWithParam<DeliverCase> {};

TEST_P(DeliverVectors, Decodes) {
  const DeliverCase& c = GetParam();
  CSmsPdu pdu;
  ASSERT_EQ(pdu.Decode(c.pdu), 0);
  EXPECT_EQ(pdu.m_bDeliver, 1);
  EXPECT_EQ(pdu.m_strAddress, c.address);
  EXPECT_EQ(pdu.m_nAlphabet, c.alphabet);
  EXPECT_EQ(pdu.m_strText, c.text);
  EXPECT_EQ(pdu.m_strWideText, c.wide);
}

INSTANTIATE_TEST_SUITE_P(
    Pdu, DeliverVectors,
    ::testing::Values(
        // Alphabet 0 (GSM 7-bit).
        DeliverCase{"InternationalOriginator", Deliver("0B916407281553F8", "00", "0A", kHello), "+46708251358",
                    "hellohello", u"hellohello", 0},
        DeliverCase{"NationalOriginator", Deliver("0A811032547698", "00", "0A", kHello), "0123456789", "hellohello",
                    u"hellohello", 0},
        DeliverCase{"UnknownTypeKeepsDigits", Deliver("05A11032F4", "00", "0A", kHello), "01234", "hellohello",
                    u"hellohello", 0},
        DeliverCase{"StarAndHashDigits", Deliver("04811AB2", "00", "0A", kHello), "*12#", "hellohello",
                    u"hellohello", 0},
        // A filler (semi-octet F) after '*', counted in the length or not.
        DeliverCase{"FillerInsideCounted", Deliver("0681FA6735", "00", "0A", kHello), "*7653", "hellohello",
                    u"hellohello", 0},
        DeliverCase{"FillerInsideNotCounted", Deliver("0581FA6735", "00", "0A", kHello), "*7653", "hellohello",
                    u"hellohello", 0},
        DeliverCase{"FillerAfterHashInternational", Deliver("0591FB21F3", "00", "0A", kHello), "+#123", "hellohello",
                    u"hellohello", 0},
        DeliverCase{"AlphanumericOriginator", Deliver("12D0" + kHello, "00", "0A", kHello), "hellohello",
                    "hellohello", u"hellohello", 0},
        // Eight characters in seven octets, the last septet not a fill.
        DeliverCase{"AlphanumericEightChars", Deliver("0ED0DAB0BCCC9EB7E7", "00", "0A", kHello), "Zarelsms",
                    "hellohello", u"hellohello", 0},
        DeliverCase{"AlphanumericSevenChars", Deliver("0DD0DAB0BCCC9EB701", "00", "0A", kHello), "Zarelsm",
                    "hellohello", u"hellohello", 0},
        // A length that counts the fill bits of the last octet as an eighth septet.
        DeliverCase{"AlphanumericFillCounted", Deliver("0ED0DAB0BCCC9EB701", "00", "0A", kHello), "Zarelsm",
                    "hellohello", u"hellohello", 0},
        // Through the GSM alphabet: code 2 '$', 36 '\xA4', 16 Greek Delta.
        DeliverCase{"AlphanumericThroughAlphabet", Deliver("04D00212", "00", "0A", kHello), "$\xA4", "hellohello",
                    u"hellohello", 0},
        DeliverCase{"FinalAtSignKept", Deliver("04812143", "00", "03", "613100"), "1234", "ab@", u"ab@", 0},
        DeliverCase{"AtSignInside", Deliver("04812143", "00", "03", "618018"), "1234", "a@b", u"a@b", 0},
        // Escape before a code the extension table lacks, before a second
        // escape, and at the very end.
        DeliverCase{"EscapeFallbacks", Deliver("04812143", "00", "06", "9BE06623DC00"), "1234", "A B ", u"A B ", 0},
        DeliverCase{"ExtensionTable", Deliver("04812143", "00", "06", "9BF286B7F101"), "1234", "?[]", u"€[]", 0},
        DeliverCase{"GreekCapitals", Deliver("04812143", "00", "02", "1009"), "1234", "??", u"ΔΦ", 0},
        // CR and the octet boundary (3GPP TS 23.038): a CR in the 7 fill bits
        // of 8n-1 septets is padding; a CR that TP-UDL counts is text, also
        // when it ends exactly on an octet boundary.
        DeliverCase{"SevenCharsCrPaddingDropped", Deliver("04812143", "00", "07", "31D98C56B3DD1A"), "1234",
                    "1234567", u"1234567", 0},
        DeliverCase{"EightCharsLastCrKept", Deliver("04812143", "00", "08", "61F1985C369F1B"), "1234",
                    "abcdefg\r", u"abcdefg\r", 0},
        DeliverCase{"EightCharsEndingCrKeepOne", Deliver("04812143", "00", "09", "61F1985C369F1B0D"), "1234",
                    "abcdefg\r", u"abcdefg\r", 0},
        DeliverCase{"ConcatenationHeader7Bit",
                    Deliver("04812143", "00", "11", "050003CC0201D06536FB8D2EB3D96F", "44"), "1234", "hellohello",
                    u"hellohello", 0},
        // Alphabet 1 (8-bit data): the text is the data in hex.
        DeliverCase{"EightBitData", Deliver("04812143", "04", "03", "01A2FF"), "1234", "01A2FF", u"", 1},
        DeliverCase{"ConcatenationHeader8Bit", Deliver("04812143", "04", "08", "050003CC0201ABCD", "44"), "1234",
                    "ABCD", u"", 1},
        // Alphabet 2 (UCS2): units above U+00FF only in the wide text.
        DeliverCase{"Ucs2", Deliver("04812143", "08", "06", "004800E920AC"), "1234", "H\xE9", u"Hé€", 2},
        DeliverCase{"Ucs2NoAcChange", Deliver("04812143", "08", "02", "00AC"), "1234", "\xAC", u"\u00AC", 2},
        DeliverCase{"Ucs2OddOctetDropped", Deliver("04812143", "08", "03", "004142"), "1234", "A", u"A", 2},
        DeliverCase{"ConcatenationHeaderUcs2", Deliver("04812143", "08", "0A", "050003CC020100480069", "44"),
                    "1234", "Hi", u"Hi", 2},
        DeliverCase{"EmptyText", Deliver("04812143", "00", "00", ""), "1234", "", u"", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmsPduDecode, DeliverWithSmscFromReference) {
  CSmsPdu pdu;
  ASSERT_EQ(pdu.Decode("07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37"), 0);
  EXPECT_EQ(pdu.m_nSmscLength, 7);
  EXPECT_EQ(pdu.m_nSmscType, 0x91);
  EXPECT_EQ(pdu.m_strSmscNumber, "27381000015");
  EXPECT_EQ(pdu.m_nMessageType, 0);
  EXPECT_EQ(pdu.m_nAddressLength, 11);
  EXPECT_EQ(pdu.m_nAddressType, 0xC8);
  EXPECT_EQ(pdu.m_strAddress, "27838890001");
  EXPECT_EQ(pdu.m_strTimeStamp, "99309251619580");
  EXPECT_EQ(pdu.m_strDate, "29-03-2099");
  EXPECT_EQ(pdu.m_strTime, "15:16:59 +2");
  EXPECT_EQ(pdu.m_nUserDataLength, 10);
  EXPECT_EQ(pdu.m_strUserData, kHello);
  EXPECT_EQ(pdu.m_strText, "hellohello");
}

TEST(SmsPduDecode, NoSmscAndLowerCaseFields) {
  CSmsPdu pdu;
  std::string lower = Deliver("0b916407281553f8", "00", "0a", "e8329bfd4697d9ec37");
  ASSERT_EQ(pdu.Decode(lower), 0);
  EXPECT_EQ(pdu.m_strSmscNumber, "0");
  EXPECT_EQ(pdu.m_nSmscType, 0);
  EXPECT_EQ(pdu.m_strAddress, "+46708251358");
  EXPECT_EQ(pdu.m_strText, "hellohello");
  // The SMSC length itself must be upper case.
  EXPECT_EQ(pdu.Decode("0a" + lower.substr(2)), -1);
}

TEST(SmsPduDecode, TimeZones) {
  struct Zone {
    const char* octet;
    const char* time;
  };
  for (const Zone& z : {Zone{"80", "15:16:59 +2"}, Zone{"0A", "15:16:59 -5"}, Zone{"04", "15:16:59 +10"},
                        Zone{"00", "15:16:59 +0"}, Zone{"22", "15:16:59 +5:30"}, Zone{"49", "15:16:59 -3:30"},
                        Zone{"53", "15:16:59 +8:45"}}) {
    CSmsPdu pdu;
    ASSERT_EQ(pdu.Decode(Deliver("04812143", "00", "0A", kHello, "04", "993092516195" + std::string(z.octet))), 0)
        << z.octet;
    EXPECT_EQ(pdu.m_strTime, z.time) << z.octet;
    EXPECT_EQ(pdu.m_strDate, "29-03-2099");
  }
}

// A time stamp whose digits are no date (a damaged PDU) gives no date and
// no time; the number and the text decode as before.
TEST(SmsPduDecode, ATimeStampThatIsNoDateIsNotShown) {
  const struct {
    const char* what;
    const char* stamp;  // TP-SCTS as sent: each octet's digits swapped
    const char* date;   // "" not decoded
    const char* time;
  } cases[] = {
      {"valid", "99309251619580", "29-03-2099", "15:16:59 +2"},
      {"29 February of a leap year", "42209200000000", "29-02-2024", "00:00:00 +0"},
      {"31 December, 23:59:59, -12", "3221133295958C", "31-12-2023", "23:59:59 -12"},
      {"zone +14", "32211332959565", "31-12-2023", "23:59:59 +14"},
      // Month 77, day 74, hour B6, minute 65, second 76: "74-77-2074,B6:65:76 +3:30".
      {"month 77 and hour B6", "4777476B566741", "", ""},
      {"month 13", "32310121436580", "", ""},
      {"month 00", "32000121436580", "", ""},
      {"day 00", "32210021436580", "", ""},
      {"day 32", "32212321436580", "", ""},
      {"30 February", "42200321436580", "", ""},
      {"29 February 2023", "32209221436580", "", ""},
      {"31 April", "32401321436580", "", ""},
      {"hour 24", "32212142436580", "", ""},
      {"minute 60", "32212121066580", "", ""},
      {"second 60", "32212121430680", "", ""},
      {"year digit A", "A2212121436580", "", ""},
      {"zone digit A", "322121214365A0", "", ""},
      {"zone +14:15", "32212121436575", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSmsPdu pdu;
    ASSERT_EQ(pdu.Decode(Deliver("0B916407281553F8", "00", "0A", kHello, "04", c.stamp)), 0);
    EXPECT_EQ(pdu.m_strDate, c.date);
    EXPECT_EQ(pdu.m_strTime, c.time);
    EXPECT_EQ(pdu.m_bTimeStampBad, std::string(c.date).empty());
    EXPECT_EQ(pdu.m_strTimeStamp, c.stamp);
    EXPECT_EQ(pdu.m_strAddress, "+46708251358");
    EXPECT_EQ(pdu.m_strText, "hellohello");
  }
}

// An address length above 20 digits is a damaged PDU: no number made of the
// fields that follow, and the decode says why.
TEST(SmsPduDecode, AnAddressLongerThanTwentyDigitsIsAnError) {
  const std::string digits(130, '1');
  CSmsPdu pdu;
  EXPECT_EQ(pdu.Decode(Deliver("FF91" + digits, "00", "0A", kHello)), CSmsPdu::kDeliverAddressLong);
  EXPECT_EQ(pdu.m_strAddress, "");
  EXPECT_EQ(pdu.Decode(Deliver("1591" + digits.substr(0, 22), "00", "0A", kHello)), CSmsPdu::kDeliverAddressLong);
  EXPECT_EQ(pdu.Decode(Deliver("15D0" + digits.substr(0, 22), "00", "0A", kHello)), CSmsPdu::kDeliverAddressLong);
  EXPECT_EQ(pdu.Decode("0011001591" + digits.substr(0, 22) + "0000AA0A" + kHello), CSmsPdu::kSubmitAddressLong);
  EXPECT_EQ(pdu.m_strAddress, "");
  // Twenty digits fit.
  ASSERT_EQ(pdu.Decode(Deliver("1491" + std::string(20, '2'), "00", "0A", kHello)), 0);
  EXPECT_EQ(pdu.m_strAddress, "+" + std::string(20, '2'));
  ASSERT_EQ(pdu.Decode("0011001491" + std::string(20, '3') + "0000AA0A" + kHello), 0);
  EXPECT_EQ(pdu.m_strAddress, "+" + std::string(20, '3'));
}

TEST(SmsPduDecode, AlphabetFromCodingGroups) {
  struct Group {
    const char* dcs;
    int alphabet;
  };
  for (const Group& g : {Group{"00", 0}, Group{"04", 1}, Group{"08", 2}, Group{"0C", 0}, Group{"11", 0},
                         Group{"16", 1}, Group{"18", 2}, Group{"24", 1}, Group{"40", 0}, Group{"48", 2},
                         Group{"80", 0}, Group{"B8", 0}, Group{"C0", 0}, Group{"C8", 0}, Group{"D8", 0},
                         Group{"E0", 2}, Group{"E8", 2}, Group{"F0", 0}, Group{"F1", 0}, Group{"F4", 1},
                         Group{"F6", 1}}) {
    CSmsPdu pdu;
    // Two octets of user data: two septets, two octets or one UCS2 unit.
    ASSERT_EQ(pdu.Decode(Deliver("04812143", g.dcs, "02", "C834")), 0) << g.dcs;
    EXPECT_EQ(pdu.m_nAlphabet, g.alphabet) << g.dcs;
  }
}

// A header flag whose header does not fit the user data marks a broken PDU:
// an error result, and no text, not even the previous decode's.
TEST(SmsPduDecode, HeaderLongerThanUserDataIsAnError) {
  struct Case {
    const char* name;
    std::string pdu;
  };
  const Case cases[] = {
      {"SevenBitHeaderPastOctets", Deliver("04812143", "00", "02", "0A01", "44")},
      // Six octets hold the header, but its 7 septets exceed TP-UDL 6.
      {"SevenBitHeaderPastLength", Deliver("04812143", "00", "06", "050003CC0201", "44")},
      {"SevenBitHeaderNotHex", Deliver("04812143", "00", "02", "ZZ01", "44")},
      {"EightBitHeaderPastOctets", Deliver("04812143", "04", "04", "050003CC", "44")},
      {"Ucs2HeaderPastOctets", Deliver("04812143", "08", "02", "0A01", "44")},
      {"SubmitHeaderPastOctets", "00510004812143" "0000AA" "02" "0A01"},
  };
  for (const Case& c : cases) {
    CSmsPdu pdu;
    ASSERT_EQ(pdu.Decode(Deliver("04812143", "00", "0A", kHello)), 0);
    EXPECT_EQ(pdu.Decode(c.pdu), CSmsPdu::kUserDataHeaderShort) << c.name;
    EXPECT_EQ(pdu.m_strText, "") << c.name;
  }
  // The header that just fits is fine: 7 septets, no text after it.
  CSmsPdu pdu;
  EXPECT_EQ(pdu.Decode(Deliver("04812143", "00", "07", "050003CC020100", "44")), 0);
  EXPECT_EQ(pdu.m_strText, "");
  // The header flag with TP-UDL 0 is an empty message, in every alphabet.
  for (const char* dcs : {"00", "04", "08"}) {
    SCOPED_TRACE(dcs);
    ASSERT_EQ(pdu.Decode(Deliver("04812143", "00", "0A", kHello)), 0);
    EXPECT_EQ(pdu.Decode(Deliver("04812143", dcs, "00", "", "44")), CSmsPdu::kOk);
    EXPECT_EQ(pdu.m_strText, "");
    EXPECT_EQ(pdu.m_strAddress, "1234");
  }
}

TEST(SmsPduDecode, WideTextAppendsUntilReset) {
  CSmsPdu pdu;
  std::string ucs2 = Deliver("04812143", "08", "02", "0416");
  ASSERT_EQ(pdu.Decode(ucs2), 0);
  ASSERT_EQ(pdu.Decode(ucs2), 0);
  EXPECT_EQ(pdu.m_strWideText, u"ЖЖ");
  pdu.Reset();
  EXPECT_EQ(pdu.m_strWideText, u"");
  EXPECT_EQ(pdu.m_strAddress, "");
  EXPECT_EQ(pdu.m_nDcs, 0);
  EXPECT_EQ(pdu.m_bDeliver, 1);  // kept by Reset
}

struct SubmitCase {
  const char* name;
  std::string pdu;
  std::string address;
  int validity;
  std::string text;
};
// Failures name the case rather than dump its bytes.
void PrintTo(const SubmitCase& c, std::ostream* os) { *os << c.name; }

class SubmitVectors : public ::testing::TestWithParam<SubmitCase> {};

TEST_P(SubmitVectors, Decodes) {
  const SubmitCase& c = GetParam();
  CSmsPdu pdu;
  ASSERT_EQ(pdu.Decode(c.pdu), 0);
  EXPECT_EQ(pdu.m_bDeliver, 0);
  EXPECT_EQ(pdu.m_strAddress, c.address);
  EXPECT_EQ(pdu.m_nValidityPeriod, c.validity);
  EXPECT_EQ(pdu.m_strText, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Pdu, SubmitVectors,
    ::testing::Values(
        SubmitCase{"RelativeValidity", "0011000B916407281553F80000AA0A" + kHello, "+46708251358", 0xAA,
                   "hellohello"},
        SubmitCase{"NoValidity", "0001000B916407281553F800000A" + kHello, "+46708251358", 0, "hellohello"},
        SubmitCase{"AbsoluteValidity", "0019000B916407281553F80000" + kStamp + "0A" + kHello, "+46708251358", 0x99,
                   "hellohello"},
        SubmitCase{"EnhancedValidity", "0009000B916407281553F80000" + std::string("01AB0000000000") + "0A" + kHello, "+46708251358", 0x01,
                   "hellohello"},
        SubmitCase{"NationalDestination", "001100048121430000AA0A" + kHello, "1234", 0xAA, "hellohello"},
        SubmitCase{"FillerInsideDestination", "0011000681FA67350000AA0A" + kHello, "*7653", 0xAA, "hellohello"},
        SubmitCase{"NoDestination", "00110000810000AA0A" + kHello, "", 0xAA, "hellohello"},
        SubmitCase{"OtherTypeOneValidityOctet", "001A000B916407281553F80000AA0A" + kHello, "+46708251358", 0xAA,
                   "hellohello"},
        SubmitCase{"WithSmsc", "07917283010010F511000B916407281553F80000AA0A" + kHello, "+46708251358", 0xAA,
                   "hellohello"}),
    [](const auto& info) { return std::string(info.param.name); });

// PDUs in the form networks deliver them and modules list them (+CMGL in PDU
// mode): service centre present, alphanumeric senders, concatenation headers.
const std::string kStamp2025 = "52407151000040";  // 17-04-2025 15:00:00, zone +1 h

TEST(SmsPduRealWorld, PublishedDeliverWithServiceCentre) {
  CSmsPdu pdu;
  ASSERT_EQ(pdu.Decode("07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07"), 0);
  EXPECT_EQ(pdu.m_strSmscNumber, "31624000000");
  EXPECT_EQ(pdu.m_strAddress, "+31641600986");
  EXPECT_EQ(pdu.m_strDate, "26-08-2002");
  EXPECT_EQ(pdu.m_strText, "How are you?");
}

TEST(SmsPduRealWorld, AlphanumericSenderOfSevenCharacters) {
  // Length 0D: 13 semi-octets hold 7 septets; the last octet's fill is zero.
  CSmsPdu pdu;
  ASSERT_EQ(pdu.Decode("07914477790000F0040DD049B7F93D6D4E010000" + kStamp2025 +
                       "11D0B07C5C668366A0F41C242F87C979"),
            0);
  EXPECT_EQ(pdu.m_strSmscNumber, "44779700000");
  EXPECT_EQ(pdu.m_nAddressType, 0xD0);
  EXPECT_EQ(pdu.m_strAddress, "InfoSMS");
  EXPECT_EQ(pdu.m_strDate, "17-04-2025");
  EXPECT_EQ(pdu.m_strTime, "15:00:00 +1");
  EXPECT_EQ(pdu.m_strText, "Parcel 3 is ready");
}

TEST(SmsPduRealWorld, ConcatenatedSevenBitInTwoParts) {
  // 8-bit reference header (05 00 03 ref total seq): 6 octets and one fill
  // bit, 7 septets; part one is full (TP-UDL A0, 140 octets).
  const std::string head = "07914477790000F0440B914477123456F80000" + kStamp2025;
  const std::string part1 =
      head + "A00500032A0201C2E231B96C3EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD0E8BC7E4B2F98C4EABC3E231B96C3EA3D3EA"
             "B0784C2E9BCFE8B43A2C1E93CBE6333AAD0E8BC7E4B2F98C4EABC3E231B96C3EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD"
             "0E8BC7E4B2F98C4EABC3E231B96C3EA3D3EAB0784C2E9BCFE8B43A2C1E93CBE6333AAD0E8BC7";
  const std::string part2 = head + "100500032A0202CA6E32E86D06A5E9";
  std::string whole;
  for (const std::string& part : {part1, part2}) {
    CSmsPdu pdu;
    ASSERT_EQ(pdu.Decode(part), 0);
    EXPECT_EQ(pdu.m_bHasUdh, 0x40);
    EXPECT_EQ(pdu.m_nUdhLength, 5);
    EXPECT_EQ(pdu.m_strAddress, "+44772143658");
    whole += pdu.m_strText;
  }
  std::string expected;
  while (expected.size() < 153) expected += "abcdefghij";
  expected.resize(153);
  EXPECT_EQ(whole, expected + "end of it");
}

TEST(SmsPduRealWorld, SixteenBitReferenceHeaders) {
  // 7-bit: a 7-octet header is exactly 8 septets, no fill bits.
  CSmsPdu gsm;
  ASSERT_EQ(gsm.Decode("00440B914477123456F80000" + kStamp2025 + "0D06080412340301C8329BFD06"), 0);
  EXPECT_EQ(gsm.m_nUdhLength, 6);
  EXPECT_EQ(gsm.m_strText, "Hello");
  // UCS2 with the euro sign, which only the wide text holds.
  CSmsPdu ucs2;
  ASSERT_EQ(ucs2.Decode("0791448720003023440C91447712345678" "0008" + kStamp2025 +
                        "15060804ABCD02010047007200FC00DF0065002020AC"),
            0);
  EXPECT_EQ(ucs2.m_strSmscNumber, "447802000332");
  EXPECT_EQ(ucs2.m_strAddress, "+447721436587");
  EXPECT_EQ(ucs2.m_strWideText, u"Grüße €");
  EXPECT_EQ(ucs2.m_strText, "Gr\xFC\xDF" "e ");
}

TEST(SmsPduRealWorld, CrAtTheOctetBoundaryBehindAHeader) {
  // The same 14 octets: a 6-octet header (7 septets) then "abcdefgh" and a CR
  // in the last 7 bits. TP-UDL 15 makes the CR padding, 16 makes it text.
  const std::string ud = "0500032A0201C2E231B96C3EA31B";
  CSmsPdu pdu;
  ASSERT_EQ(pdu.Decode(Deliver("04812143", "00", "0F", ud, "44")), 0);
  EXPECT_EQ(pdu.m_strText, "abcdefgh");
  ASSERT_EQ(pdu.Decode(Deliver("04812143", "00", "10", ud, "44")), 0);
  EXPECT_EQ(pdu.m_strText, "abcdefgh\r");
}

TEST(SmsPduRealWorld, FillerInServiceCentreNumber) {
  // Service centre "*5#1": the filler after '*' and the final one both go.
  CSmsPdu pdu;
  ASSERT_EQ(pdu.Decode("0481FAB5F1" + Deliver("04812143", "00", "0A", kHello).substr(2)), 0);
  EXPECT_EQ(pdu.m_strSmscNumber, "*5#1");
  EXPECT_EQ(pdu.m_strText, "hellohello");
}

// Each PDU below is cut just before the field whose absence its code names.
struct TruncCase {
  const char* name;
  std::string pdu;
  int result;
};
// Failures name the case rather than dump its bytes.
void PrintTo(const TruncCase& c, std::ostream* os) { *os << c.name; }

class Truncated : public ::testing::TestWithParam<TruncCase> {};

TEST_P(Truncated, GivesItsCode) {
  const TruncCase& c = GetParam();
  CSmsPdu pdu;
  EXPECT_EQ(pdu.Decode(c.pdu), c.result);
}

const std::string kDeliverHead = "0004";  // no SMSC, SMS-DELIVER
const std::string kSubmitHead = "0011";   // no SMSC, SMS-SUBMIT, relative validity

INSTANTIATE_TEST_SUITE_P(
    Pdu, Truncated,
    ::testing::Values(
        TruncCase{"Empty", "", -1}, TruncCase{"OneChar", "0", -1}, TruncCase{"LowerCaseSmscLength", "0a", -1},
        TruncCase{"NotHexSmscLength", "G0", -1}, TruncCase{"NoFirstOctet", "00", -1},
        TruncCase{"HalfFirstOctet", "000", -1}, TruncCase{"SmscCutShort", "07917283010010", -1},
        TruncCase{"SmscWithoutFirstOctet", "07917283010010F5", -1},
        TruncCase{"LongSmscLengthShortText", "FF0011", -1},
        // SMS-DELIVER.
        TruncCase{"DeliverNoAddressLength", kDeliverHead, -33},
        TruncCase{"DeliverHalfAddressLength", kDeliverHead + "0", -33},
        TruncCase{"DeliverNoAddressType", kDeliverHead + "0B", -34},
        TruncCase{"DeliverAddressShort", kDeliverHead + "0B916407281553F", -35},
        TruncCase{"DeliverAlphanumericShort", kDeliverHead + "12D0E8329B", -36},
        TruncCase{"DeliverNoProtocolId", kDeliverHead + "0B916407281553F8", -36},
        TruncCase{"DeliverNoDcs", kDeliverHead + "0B916407281553F800", -37},
        TruncCase{"DeliverStampShort", kDeliverHead + "0B916407281553F80000" + kStamp.substr(0, 13), -38},
        TruncCase{"DeliverNoUserDataLength", kDeliverHead + "0B916407281553F80000" + kStamp, -39},
        TruncCase{"DeliverUserDataShort", kDeliverHead + "0B916407281553F80000" + kStamp + "0A" + kHello.substr(0, 16),
                  -25},
        TruncCase{"DeliverUserDataLong", kDeliverHead + "0B916407281553F80000" + kStamp + "0A" + kHello + "00", -26},
        TruncCase{"DeliverUcs2Short", kDeliverHead + "0481214300" + "08" + kStamp + "04" + "004100", -25},
        // SMS-SUBMIT.
        TruncCase{"SubmitNoMessageRef", kSubmitHead, -17},
        TruncCase{"SubmitNoAddressLength", kSubmitHead + "00", -18},
        TruncCase{"SubmitNoAddressType", kSubmitHead + "000B", -19},
        TruncCase{"SubmitAddressShort", kSubmitHead + "000B916407281553", -20},
        TruncCase{"SubmitNoProtocolId", kSubmitHead + "000B916407281553F8", -21},
        TruncCase{"SubmitNoDcs", kSubmitHead + "000B916407281553F800", -22},
        TruncCase{"SubmitNoValidity", kSubmitHead + "000B916407281553F80000", -23},
        TruncCase{"SubmitAbsoluteValidityShort", "0019000B916407281553F80000" + kStamp.substr(0, 12), -23},
        TruncCase{"SubmitNoUserDataLength", kSubmitHead + "000B916407281553F80000AA", -24},
        TruncCase{"SubmitUserDataShort", kSubmitHead + "000B916407281553F80000AA0A" + kHello.substr(0, 16), -25},
        TruncCase{"SubmitUserDataLong", kSubmitHead + "000B916407281553F80000AA0A" + kHello + "00", -26},
        TruncCase{"SubmitEmptyMessageWithOctet", kSubmitHead + "00008100" + "00be00" + "00", -26}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmsPduDecode, FailedDecodeKeepsLaterFields) {
  CSmsPdu pdu;
  ASSERT_EQ(pdu.Decode(Deliver("0B916407281553F8", "00", "0A", kHello)), 0);
  EXPECT_EQ(pdu.Decode(kDeliverHead + "04812143"), -36);
  EXPECT_EQ(pdu.m_strAddress, "1234");
  EXPECT_EQ(pdu.m_strText, "hellohello");
  EXPECT_EQ(pdu.m_strDate, "29-03-2099");
}

TEST(SmsPduDecode, NonHexFieldsReadAsMinusOneAndEndSafely) {
  CSmsPdu pdu;
  // An address length that is not hex reads -1: no digits, the decode goes on.
  EXPECT_EQ(pdu.Decode(kDeliverHead + "ZZ81" + "0000" + kStamp + "0A" + kHello), 0);
  EXPECT_EQ(pdu.m_nAddressLength, -1);
  EXPECT_EQ(pdu.m_strAddress, "");
  // A user-data length that is not hex asks for nothing: what follows is left over.
  EXPECT_EQ(pdu.Decode(kDeliverHead + "0481214300" + "00" + kStamp + "ZZ" + kHello), -26);
  EXPECT_EQ(pdu.m_nUserDataLength, -1);
  // User data that stop being hex give the text before the first bad pair.
  EXPECT_EQ(pdu.Decode(Deliver("04812143", "00", "0A", kHello.substr(0, 4) + "ZZ" + kHello.substr(6))), 0);
  EXPECT_EQ(pdu.m_strText, "he");  // two octets hold two septets
}

TEST(SmsPduHex, Helpers) {
  EXPECT_TRUE(CSmsPdu::IsHexDigit('0'));
  EXPECT_TRUE(CSmsPdu::IsHexDigit('F'));
  EXPECT_FALSE(CSmsPdu::IsHexDigit('f'));
  EXPECT_FALSE(CSmsPdu::IsHexDigit('G'));
  EXPECT_EQ(CSmsPdu::HexPairValue('A', '5'), 0xA5);
  EXPECT_EQ(CSmsPdu::HexPairValue('G', '0'), -1);
  EXPECT_EQ(CSmsPdu::ParseHexPair("", 0), -1);
  EXPECT_EQ(CSmsPdu::ParseHexPair("0", 0), -2);
  EXPECT_EQ(CSmsPdu::ParseHexPair("x0", 0), -3);
  EXPECT_EQ(CSmsPdu::ParseHexPair("0x", 0), -4);
  EXPECT_EQ(CSmsPdu::ParseHexPair("0a", 0), -4);
  EXPECT_EQ(CSmsPdu::ParseHexPair("1F", 0), 0x1F);
  EXPECT_EQ(CSmsPdu::HexToInt(""), 0);
  EXPECT_EQ(CSmsPdu::HexToInt("be"), 0xBE);
  EXPECT_EQ(CSmsPdu::HexToInt("1aB2"), 0x1AB2);
  EXPECT_EQ(CSmsPdu::HexToInt("1g"), -1);
  EXPECT_EQ(CSmsPdu::SwapSemiOctets("214365F7"), "1234567F");
  EXPECT_EQ(CSmsPdu::SwapSemiOctets("21436"), "1234");
}

}  // namespace
