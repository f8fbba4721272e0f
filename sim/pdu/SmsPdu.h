#pragma once
// SMS PDU codec: SMS-DELIVER and SMS-SUBMIT (3GPP TS 23.040) as hex text, with
// the GSM 7-bit default alphabet and its extension table (3GPP TS 23.038),
// 8-bit data and UCS2.
//
// Narrow texts are ISO 8859-1, one byte per character. UTF-16 is used for UCS2
// and for GSM characters that ISO 8859-1 cannot hold (Greek capitals, the euro
// sign): those show as '?' in the narrow text.

#include <cstdint>
#include <string>
#include <vector>

// Default alphabet, indexed by the 7-bit code: the ISO 8859-1 byte of each
// character, '?' where ISO 8859-1 has none (Greek capitals, the escape code).
extern const unsigned char g_gsmAlphabet[128];
// The same alphabet in UTF-16; entry 27 (escape) is never a character.
extern const char16_t g_gsmAlphabetUtf16[128];

class CSmsPdu {
 public:
  // Decode results.
  enum : int {
    kOk = 0,
    kBadStart = -1,  // no SMSC length, SMSC information cut short or no first octet
    kSubmitNoMessageRef = -17,
    kSubmitNoAddressLength = -18,
    kSubmitNoAddressType = -19,
    kSubmitAddressShort = -20,
    kSubmitNoProtocolId = -21,
    kSubmitNoDcs = -22,
    kSubmitNoValidity = -23,
    kSubmitNoUserDataLength = -24,
    kUserDataShort = -25,
    kUserDataLong = -26,
    kUserDataHeaderShort = -27,  // user-data header flag set, header longer than the user data
    kSubmitAddressLong = -28,    // TP-DA of more than 20 digits: a damaged length
    kDeliverNoAddressLength = -33,
    kDeliverNoAddressType = -34,
    kDeliverAddressShort = -35,
    kDeliverNoProtocolId = -36,
    kDeliverNoDcs = -37,
    kDeliverTimeStampShort = -38,
    kDeliverNoUserDataLength = -39,
    kDeliverAddressLong = -40,  // TP-OA of more than 20 digits: a damaged length
  };

  // Values of m_nAlphabet.
  enum : int { kGsm7 = 0, kData8 = 1, kUcs2 = 2 };

  int m_nSmscLength = 0;
  int m_nSmscType = 0;
  std::string m_strSmscNumber;
  int m_nMessageType = 0;
  int m_nAddressLength = 0;
  int m_nAddressType = 0;
  std::string m_strAddress;
  int m_nProtocolId = 0;
  int m_nMessageRef = 0;
  int m_nDcs = 0;
  int m_nAlphabet = 0;
  std::string m_strTimeStamp;
  int m_nValidityPeriod = 0;
  int m_nUserDataLength = 0;
  std::string m_strUserData;
  int m_bHasUdh = 0;
  int m_nUdhLength = 0;
  std::string m_strText;
  // From TP-SCTS: "25-12-2023" and "12:34:56 +2". Both empty, with
  // m_bTimeStampBad set, when a field is out of range or a digit above 9
  // (a damaged PDU): no impossible date is shown.
  std::string m_strTime;
  std::string m_strDate;
  bool m_bTimeStampBad = false;
  unsigned char m_bDeliver = 0;
  std::u16string m_strWideText;

  // Every number to 0, every text empty; m_bDeliver keeps its value.
  void Reset();

  // Decodes a PDU in hex text (SMSC information first). 0 or a negative code
  // from the enum above. Members of fields the decode did not reach keep their
  // previous values; m_strWideText is appended to, not replaced.
  int Decode(std::string hex);

  // Builds an SMS-SUBMIT PDU without SMSC information, message reference 0,
  // relative validity 24 days, in the alphabet m_nAlphabet names:
  //   0: message is ISO 8859-1 text, sent in the GSM 7-bit alphabet;
  //   1: message is the 8-bit data as hex text;
  //   2: message is UCS2 as hex text, four digits per UTF-16 unit.
  // noNumberFlag != 0 leaves the destination empty. The result is empty
  // (refused) when the number holds more than 20 digits ('*' and '#' count,
  // separators do not) or when hex user data are not whole octets of hex
  // digits (whole four-digit units for UCS2).
  std::string Encode(const std::string& number, const std::string& message, int noNumberFlag);
  // The same with UTF-16 text: sent as UCS2 when m_nAlphabet is 2, else in
  // the GSM 7-bit alphabet (Greek capitals and the euro sign included).
  std::string Encode(const std::string& number, const std::u16string& message, int noNumberFlag);

  // Hex helpers.
  static bool IsHexDigit(char c);  // '0'-'9', 'A'-'F' only
  static int HexPairValue(char hi, char lo);  // -1 unless both are hex digits
  // The octet at s[pos], s[pos + 1]: -1 when the text ends at pos, -2 when it
  // ends at pos + 1, -3 when the first is not a hex digit, -4 when the second
  // is not, else the value.
  static int ParseHexPair(const std::string& s, size_t pos);
  // Any length, either case; -1 at the first other character; "" gives 0.
  static int HexToInt(const std::string& hex);
  // "214365" -> "123456"; an unpaired last character is dropped.
  static std::string SwapSemiOctets(const std::string& s);

  // Encoder helpers.
  // 7-bit user data (packed, upper-case hex) of a text. septets receives the
  // count for TP-UDL: the text's septets (an escape pair counts two, at most
  // 160) plus a CR padding septet when it needs an octet of its own.
  static std::string TextToPackedHex(const std::u16string& text, int* septets = nullptr);
  static std::string TextToPackedHex(const std::string& latin1, int* septets = nullptr);
  // Default-table code of a character; 42 ('*') when the table lacks it.
  static int GsmCharIndex(char16_t c);
  // Extension-table code of a character (to follow an escape), -1 if none.
  static int GsmExtensionIndex(char16_t c);
  // Packs septet codes (at most 160) into upper-case hex; "" for none.
  static std::string PackSeptetsToHex(const std::vector<uint8_t>& codes);
  // Swaps the two characters of each pair; an odd last character stays.
  static std::string SwapNumberSemiOctets(std::string s);

 private:
  int DecodeDeliver(const std::string& hex, size_t pos);
  int DecodeSubmit(const std::string& hex, size_t pos, int firstOctet);
  int DecodeUserData(const std::string& hex, size_t pos);
  // octets: the user data; header: octets of the user-data header, with its
  // length octet, that come before the text.
  void DecodeSeptets(const std::vector<uint8_t>& octets, size_t header);
  void DecodeUcs2(const std::vector<uint8_t>& octets, size_t header);
  void SetTimeTexts();
  std::string EncodeFrame(const std::string& number, int noNumberFlag, int dcs, int udl,
                          const std::string& userData) const;
};
