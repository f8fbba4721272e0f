// The inbox: the +CMGL listing in the forms modules send, the read of the
// store and the delete, against a scripted module.
#include <gtest/gtest.h>

#include <cctype>

#include "SmsFakes.h"
#include "SmsInbox.h"

namespace {

// PDUs as a module lists them (SMSC information first), built outside this
// program's codec.
const std::string kGsm =  // +393331234567, "Hello from the bench: £5 é @home"
    "0791933395066900040C9193331332547600003221522143658020C8329BFD0699E5EF36888E2E83C465F718AD03056AA00208807EB7CB";
const std::string kUcs2 =  // +306912345678, Greek, Cyrillic and an emoji
    "0791933395066900040C9103962143658700084210208000500A26039A03B103BB03B703BC03AD03C103B100210020041F044004380432043504420020D83DDC4B";
const std::string kAlnum =  // from "Lumina", with the euro sign and braces
    "0791933395066900040BD0CC7A3BED0E0300004220923295950028D9775D0E1ABFC965507A0EA2DD623117A85897BF419B320B249687C7E5396883C26F52";
const std::string kPart =  // first part of a concatenated message
    "0791933395066900440C91933313325476000032215221436580250500032A0201A061391DF47697416F33280C62BFDDE7B21CD42ECFE7E173990502";
const std::string kData8 = "0791933395066900040C9193331332547600043221522143658004DEADBEEF";
const std::string kSent =  // SMS-SUBMIT stored as sent
    "079193339506690011000C919333937856340000AA0CD37219947FD741613A0807";
const std::string kUnsent = "0011000A8160214365870000AA054479D84C07";
// User-data length 255 with one octet of user data: the codec rejects it.
const std::string kBroken = "0791933395066900040C91933313325476000032215221436580FF41";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Listing() {
  return "AT+CMGL=4\r\r\n"
         "+CMGL: 1,1,,47\r\n" + kGsm + "\r\n"
         "+CMGL: 2,0,\"\",57\r\n" + kUcs2 + "\r\n"
         "+CMGL: 3,1,\"OK, boss\",54\r\n" + kAlnum + "\r\n"
         "+CMGL: 4,1,Mum,52\r\n" + kPart + "\r\n"
         "+CMGL: 5,1,23\r\n" + kData8 + "\r\n"
         "+CMGL: 6,3,,25\r\n" + kSent + "\r\n"
         "+CMGL: 7,2,,18\r\n" + Lower(kUnsent) + "\r\n"
         "+CMGL: 8,1,,20\r\n" + kBroken + "\r\n"
         "+CMGL: 9,1,,12\r\n"
         "+CMGL: 10, 1 , ,47 \r\n" + kGsm + "  \r\n"
         "+CMGL: 11,\"REC READ\",\"+393331234567\",,\"23/12/25,12:34:56+08\"\r\nHello\r\n"
         "\r\nOK\r\n";
}

TEST(ParseCmglListing, EveryFormModulesSend) {
  CSmsPdu pdu;
  const std::vector<SmsRecord> r = ParseCmglListing(Listing(), pdu);
  ASSERT_EQ(r.size(), 10u);
  std::vector<int> indexes;
  for (const SmsRecord& s : r) indexes.push_back(s.index);
  EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  EXPECT_EQ(r[0].number, "+393331234567");
  EXPECT_EQ(r[0].status, "1");
  EXPECT_EQ(r[0].timeStamp, "25-12-2023,12:34:56 +2");
  EXPECT_EQ(r[0].wideText, u"Hello from the bench: £5 é @home");
  EXPECT_EQ(r[0].text, "Hello from the bench: \xA3" "5 \xE9 @home");
  EXPECT_EQ(r[1].number, "+306912345678");
  EXPECT_EQ(r[1].status, "0");
  EXPECT_EQ(r[1].timeStamp, "02-01-2024,08:00:05 -5");
  EXPECT_EQ(r[1].wideText, u"Καλημέρα! Привет 👋");
  EXPECT_EQ(r[2].number, "Lumina");
  EXPECT_EQ(r[2].wideText, u"Your code is 4711. Euro €, braces {x}");
  EXPECT_EQ(r[3].wideText, u"Part one of a longer message, ");
  EXPECT_EQ(r[4].wideText, u"DEADBEEF");
  EXPECT_EQ(r[5].number, "+393339876543");
  EXPECT_EQ(r[5].timeStamp, "");
  EXPECT_EQ(r[5].wideText, u"See you at 8");
  EXPECT_EQ(r[6].number, "0612345678");
  EXPECT_EQ(r[6].pdu, kUnsent);
  EXPECT_EQ(r[9].wideText, r[0].wideText);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 9}) EXPECT_EQ(r[i].problem, "") << i;

  // Rejected and missing PDUs stay listed with their index and a reason.
  EXPECT_EQ(r[7].decodeResult, CSmsPdu::kUserDataShort);
  EXPECT_EQ(r[7].problem, "not decoded: user data shorter than announced (-25)");
  EXPECT_EQ(r[7].pdu, kBroken);
  EXPECT_EQ(r[8].problem, "not decoded: no PDU line");
}

TEST(ParseCmglListing, RowsAndViewOfEachKind) {
  CSmsPdu pdu;
  const std::vector<SmsRecord> r = ParseCmglListing(Listing(), pdu);
  ASSERT_EQ(r.size(), 10u);
  using Row = std::array<std::string, 3>;
  EXPECT_EQ(InboxRowTexts(r[0]), (Row{"1", "+393331234567", "25-12-2023,12:34:56 +2"}));
  EXPECT_EQ(InboxRowTexts(r[5]), (Row{"6", "+393339876543", "stored, sent"}));
  EXPECT_EQ(InboxRowTexts(r[6]), (Row{"7", "0612345678", "stored, unsent"}));
  // A rejected PDU keeps what was decoded before the failure in its row.
  EXPECT_EQ(InboxRowTexts(r[7]), (Row{"8", "+393331234567", "25-12-2023,12:34:56 +2"}));
  EXPECT_EQ(InboxRowTexts(r[8]), (Row{"9", "", "not decoded"}));
  EXPECT_EQ(InboxViewText(r[1]), r[1].wideText);
  const std::u16string view = InboxViewText(r[7]);
  EXPECT_NE(view.find(u"user data shorter"), std::u16string::npos);
  EXPECT_NE(view.find(u"FF41"), std::u16string::npos);
}

// Damaged PDUs: a time stamp that is no date ("74-77-2074,B6:65:76 +3:30"
// before) shows "not decoded" in the date cell with its number and text; an
// address length of 255 is an error with its reason, not a 255-digit number.
TEST(ParseCmglListing, DamagedTimeStampAndAddressLength) {
  const std::string badStamp =
      "0791933395066900" "04" "0C91933313325476" "0000" "4777476B566741" "0A" "E8329BFD4697D9EC37";
  const std::string longAddress = "0791933395066900" "04" "FF91" + std::string(130, '3') + "0000" "32215221436580";
  CSmsPdu pdu;
  const std::vector<SmsRecord> r = ParseCmglListing(
      "AT+CMGL=4\r\r\n+CMGL: 1,1,,36\r\n" + badStamp + "\r\n+CMGL: 2,1,,80\r\n" + longAddress + "\r\n\r\nOK\r\n",
      pdu);
  ASSERT_EQ(r.size(), 2u);
  using Row = std::array<std::string, 3>;
  EXPECT_EQ(InboxRowTexts(r[0]), (Row{"1", "+393331234567", "not decoded"}));
  EXPECT_EQ(r[0].text, "hellohello");
  EXPECT_EQ(InboxViewText(r[0]), u"hellohello");
  EXPECT_EQ(InboxRowTexts(r[1]), (Row{"2", "", "not decoded"}));
  EXPECT_NE(InboxViewText(r[1]).find(u"address longer than 20 digits"), std::u16string::npos);
}

// Unsolicited results that fall due while the module lists its store come
// between a header and its PDU line.
TEST(ParseCmglListing, UnsolicitedLinesBetweenAHeaderAndItsPdu) {
  const std::string kOther =  // another message, shown at once with +CMT
      "0791933395066900040C91933313325476000032215221436580054AB0D1F8";
  const struct {
    const char* what;
    std::string between;  // the bytes after the header's line end
  } cases[] = {
      {"RING", "\r\nRING\r\n"},
      {"+CMTI", "\r\n+CMTI: \"SM\",3\r\n"},
      {"+CREG", "\r\n+CREG: 1\r\n"},
      {"+CREG with location", "\r\n+CREG: 2,1,\"1A2B\",\"01C3D4E5\",7\r\n"},
      {"+CLIP after RING", "\r\nRING\r\n\r\n+CLIP: \"+393331234567\",145,,,,0\r\n"},
      {"+CMT with its own PDU", "\r\n+CMT: ,23\r\n" + kOther + "\r\n"},
      {"+CGEV", "\r\n+CGEV: NW DETACH\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CSmsPdu pdu;
    const std::string listing =
        "AT+CMGL=4\r\r\n+CMGL: 1,1,,47\r\n" + c.between + kGsm + "\r\n+CMGL: 2,0,,57\r\n" + kUcs2 + "\r\n\r\nOK\r\n";
    const std::vector<SmsRecord> r = ParseCmglListing(listing, pdu);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].index, 1);
    EXPECT_EQ(r[0].problem, "");
    EXPECT_EQ(r[0].pdu, kGsm);
    EXPECT_EQ(r[0].wideText, u"Hello from the bench: £5 é @home");
    EXPECT_EQ(r[1].index, 2);
    EXPECT_EQ(r[1].problem, "");
  }
  // A header without its PDU line stays one, unsolicited line or not.
  CSmsPdu pdu;
  const std::vector<SmsRecord> r = ParseCmglListing(
      "+CMGL: 9,1,,12\r\n\r\nRING\r\n+CMGL: 10,1,,47\r\n" + kGsm + "\r\n\r\nOK\r\n", pdu);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].problem, "not decoded: no PDU line");
  EXPECT_EQ(r[1].problem, "");
}

// The header flag with TP-UDL 0: an empty message, listed as decoded.
TEST(ParseCmglListing, HeaderFlagWithNoUserDataIsAnEmptyMessage) {
  const std::string empty = "0791933395066900440C9193331332547600003221522143658000";
  CSmsPdu pdu;
  const std::vector<SmsRecord> r =
      ParseCmglListing("AT+CMGL=4\r\r\n+CMGL: 3,1,,19\r\n" + empty + "\r\n\r\nOK\r\n", pdu);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].problem, "");
  EXPECT_EQ(r[0].decodeResult, CSmsPdu::kOk);
  EXPECT_EQ(r[0].wideText, u"");
  using Row = std::array<std::string, 3>;
  EXPECT_EQ(InboxRowTexts(r[0]), (Row{"3", "+393331234567", "25-12-2023,12:34:56 +2"}));
}

TEST(ParseCmglListing, EmptyStoreAndForeignAnswers) {
  CSmsPdu pdu;
  EXPECT_TRUE(ParseCmglListing("AT+CMGL=4\r\r\nOK\r\n", pdu).empty());
  EXPECT_TRUE(ParseCmglListing("", pdu).empty());
  EXPECT_TRUE(ParseCmglListing("\r\n+CMGL: x,1,,20\r\n" + kGsm + "\r\n+CMS ERROR: 302\r\n", pdu).empty());
}

struct InboxFixture : ::testing::Test {
  FakeLink link;
  SmsScript module;
  Boxes boxes;
  CSmsPdu pdu;
  std::vector<SmsRecord> records;

  void SetUp() override {
    module.answers["AT+CPMS=\"SM\""] = SmsScript::Ok("+CPMS: 10,50,10,50,10,50");
    module.answers["AT+CSCA?"] = SmsScript::Ok("+CSCA: \"+393359609600\",145");
    module.answers["AT+CMGF=0"] = SmsScript::Ok();
    module.answers["AT+CMGL=4"] = Listing().substr(12);  // after the echo
  }
  bool Read() {
    link.responder = [this](const std::string& w) { return module(w); };
    return ReadInbox(&link, boxes.notifier(), false, pdu, records);
  }
};

TEST_F(InboxFixture, ReadsTheWholeStoreInOneListing) {
  records.resize(3);  // the last read
  ASSERT_TRUE(Read());
  EXPECT_EQ(Commands(link), (std::vector<std::string>{"AT+CPMS=\"SM\"", "AT+CSCA?", "AT+CMGF=0",
                                                      "AT+CMGL=4"}));
  EXPECT_EQ(records.size(), 10u);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(link.rx, "");
}

TEST_F(InboxFixture, ANameHoldingOkDoesNotCutTheList) {
  // The listing comes in two pieces; the first ends inside the list, right
  // after an "OK" in a quoted name.
  const std::string first = "\r\n+CMGL: 1,1,\"OK\",47\r\n" + kGsm + "\r\n+CMGL: 2,1,\"OK";
  const std::string rest = "\",47\r\n" + kGsm + "\r\n\r\nOK\r\n";
  link.responder = [&](const std::string& w) -> std::vector<Chunk> {
    if (w == "AT+CMGL=4\r") return {{5, w + first}, {400, rest}};
    return module(w);
  };
  ASSERT_TRUE(ReadInbox(&link, boxes.notifier(), false, pdu, records));
  EXPECT_EQ(records.size(), 2u);
}

TEST_F(InboxFixture, EachStepWithoutAnAnswerStopsTheRead) {
  struct Case {
    const char* command;
    const char* message;
    size_t written;
    uint64_t elapsed;
  };
  for (const Case c :
       {Case{"AT+CPMS=\"SM\"", "Error serial no response to message storage setting", 1, 3000},
        Case{"AT+CSCA?", "Error serial no response to service centre", 2, 3005},
        Case{"AT+CMGF=0", "Error setting sms text mode", 3, 3010},
        Case{"AT+CMGL=4", "Error getting list sms", 4, 15115}}) {
    SCOPED_TRACE(c.command);
    link = FakeLink();
    boxes.shown.clear();
    records.resize(2);
    module.silent = {c.command};
    EXPECT_FALSE(Read());
    EXPECT_EQ(boxes.shown, std::vector<std::string>{c.message});
    EXPECT_EQ(link.written.size(), c.written);
    EXPECT_EQ(link.now, c.elapsed);
    EXPECT_TRUE(records.empty());
  }
}

TEST_F(InboxFixture, RefusalsSayWhatTheModuleAnswered) {
  // The service centre is not needed to read the store.
  module.answers["AT+CSCA?"] = "\r\n+CMS ERROR: 330\r\n";
  ASSERT_TRUE(Read());
  EXPECT_EQ(records.size(), 10u);

  link = FakeLink();
  module.answers["AT+CPMS=\"SM\""] = "\r\n+CMS ERROR: 302\r\n";
  EXPECT_FALSE(Read());
  EXPECT_EQ(boxes.shown, std::vector<std::string>{
                             "Error serial no response to message storage setting\n"
                             "The module answered: +CMS ERROR: 302"});
  EXPECT_EQ(link.now, 5u);  // at once, not at the time-out
  EXPECT_EQ(link.written.size(), 1u);
}

TEST_F(InboxFixture, NumericResultCodes) {
  // ATV0: information lines end in CR LF, results are "0\r" and "4\r".
  module.answers["AT+CPMS=\"SM\""] = "+CPMS: 1,50,1,50,1,50\r\n0\r";
  module.answers["AT+CSCA?"] = "4\r";
  module.answers["AT+CMGF=0"] = "0\r";
  module.answers["AT+CMGL=4"] = "+CMGL: 10,1,,47\r\n" + kGsm + "\r\n0\r";
  link.responder = [this](const std::string& w) { return module(w); };
  ASSERT_TRUE(ReadInbox(&link, boxes.notifier(), true, pdu, records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].index, 10);
  EXPECT_EQ(records[0].number, "+393331234567");
  module.answers["AT+CMGD=10"] = "4\r";
  EXPECT_FALSE(DeleteMessage(&link, boxes.notifier(), true, 10));
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Error deleting the message\nThe module answered: 4"});
}

// Each step reads the answer after its own echo: a late answer ahead of it
// (the storages' query held past its wait, a late refusal) neither ends the
// step's wait nor cuts the listing; an unsolicited line ahead of the echo is
// passed over. At every cut of the step's stream, its answer 150 ms after
// the echo.
TEST_F(InboxFixture, EachStepReadsAfterItsOwnEchoAtEveryCut) {
  const std::string lateStorage = "\r\n+CPBS: \"SM\",10,250\r\n\r\nOK\r\n";
  const struct {
    const char* step;  // without its CR
    std::string late;
  } cases[] = {
      {"AT+CPMS=\"SM\"", "\r\n+CME ERROR: 10\r\n"},
      {"AT+CMGF=0", lateStorage},
      {"AT+CMGL=4", lateStorage},
      {"AT+CMGL=4", "\r\n+CMTI: \"SM\",11\r\n"},
  };
  for (const auto& c : cases) {
    const std::string command = std::string(c.step) + "\r";
    ForEveryCut(command, c.late + command, module.answers.at(c.step), [&](const FakeLink::Responder& cutModule) {
      link = FakeLink();
      link.responder = cutModule;
      boxes.shown.clear();
      ASSERT_TRUE(ReadInbox(&link, boxes.notifier(), false, pdu, records));
      EXPECT_EQ(records.size(), 10u);
      EXPECT_TRUE(boxes.shown.empty());
    }, [this](const std::string& w) { return module(w); });
  }
}

TEST_F(InboxFixture, NoChannelOrAClosedOne) {
  EXPECT_FALSE(ReadInbox(nullptr, boxes.notifier(), false, pdu, records));
  EXPECT_TRUE(boxes.shown.empty());
  link.open = false;
  EXPECT_FALSE(Read());
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Error serial not inited"});
}

TEST_F(InboxFixture, DeleteTakesTheIndexAndReportsRefusals) {
  module.answers["AT+CMGD=7"] = SmsScript::Ok();
  module.answers["AT+CMGD=8"] = "\r\n+CMS ERROR: 321\r\n";
  module.silent.insert("AT+CMGD=9");
  link.responder = [this](const std::string& w) { return module(w); };
  EXPECT_TRUE(DeleteMessage(&link, boxes.notifier(), false, 7));
  EXPECT_FALSE(DeleteMessage(&link, boxes.notifier(), false, 8));
  EXPECT_FALSE(DeleteMessage(&link, boxes.notifier(), false, 9));
  EXPECT_EQ(Commands(link), (std::vector<std::string>{"AT+CMGD=7", "AT+CMGD=8", "AT+CMGD=9"}));
  EXPECT_EQ(boxes.shown,
            (std::vector<std::string>{"Error deleting the message\nThe module answered: +CMS ERROR: 321",
                                      "Error serial no response to message delete"}));
  EXPECT_EQ(link.rx, "");
}

}  // namespace
