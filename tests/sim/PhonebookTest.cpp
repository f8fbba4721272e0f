// The phonebook storages: the +CPBR answers modules send, the whole read of
// "LD" and "SM" against a scripted module, and the +CPBW bytes of add,
// modify and delete.
#include <gtest/gtest.h>

#include <map>

#include "FakeLink.h"
#include "Phonebook.h"
#include "SmsFakes.h"

namespace {

std::vector<std::string> Row(const PbEntry& e) { return {e.index, e.number, e.name}; }

TEST(ParseCpbrEntries, TheFormsModulesSend) {
  const struct {
    const char* line;
    std::vector<std::string> entry;  // index, number, name; empty: skipped
  } cases[] = {
      {"+CPBR: 1,\"+393331234567\",145,\"Mario Rossi\"", {"1", "+393331234567", "Mario Rossi"}},
      // A place beyond 999, numbers with '*' and '#'.
      {"+CPBR: 1234,\"*100#\",129,\"Credit\"", {"1234", "*100#", "Credit"}},
      {"+CPBR: 2,\"#31#0612\",129,\"Hidden\"", {"2", "#31#0612", "Hidden"}},
      // Names with a comma, with quotes inside their quotes, empty, left out.
      {"+CPBR: 3,\"0612\",129,\"Rossi, Anna\"", {"3", "0612", "Rossi, Anna"}},
      {"+CPBR: 7,\"+441632960123\",145,\"Bob \"Fixit\"\"", {"7", "+441632960123", "Bob \"Fixit\""}},
      {"+CPBR: 5,\"0698765432\",129,\"\"", {"5", "0698765432", ""}},
      {"+CPBR: 6,\"0698765432\",129", {"6", "0698765432", ""}},
      // Blanks around the fields; a bare number; a hidden-entry flag after
      // the name; a name outside ASCII as the module's character set gives it.
      {"+CPBR: 8, \"0611\" , 129 , \"Anna\" ", {"8", "0611", "Anna"}},
      {"+CPBR: 9,0622,129,\"Bare\"", {"9", "0622", "Bare"}},
      {"+CPBR: 10,\"0633\",129,\"Flag\",0", {"10", "0633", "Flag"}},
      {"+CPBR: 11,\"0644\",129,\"Jos\xe9\"", {"11", "0644", "Jos\xe9"}},
      // Fields after the name (3GPP TS 27.007 hidden, group, second text,
      // e-mail; a date and a time on some modules): the name ends at its own
      // closing quote.
      {"+CPBR: 4,\"123\",129,\"Anna\",0,\"grp\"", {"4", "123", "Anna"}},
      {"+CPBR: 13,\"0611\",129,\"Rossi, Anna\" ,0,\"Work\",\"\",,\"\",\"a@b.c\"", {"13", "0611", "Rossi, Anna"}},
      {"+CPBR: 14,\"0611\",129,\"Bob \"Fixit\"\",1", {"14", "0611", "Bob \"Fixit\""}},
      {"+CPBR: 15,\"0612\",129,\"Dated\",\"24/05/01\",\"12:30:00\"", {"15", "0612", "Dated"}},
      // Empty fields: a type left empty is taken as 129, an empty number
      // stays an entry.
      {"+CPBR: 5,\"\",,\"Name\"", {"5", "", "Name"}},
      {"+CPBR: 16,\"0613\",,\"Typeless\"", {"16", "0613", "Typeless"}},
      {"+CPBR: 17,\"\",129,\"NoNumber\"", {"17", "", "NoNumber"}},
      {"+CPBR: 18,,129,\"Bare\"", {"18", "", "Bare"}},
      // Not entries: the test answer, no type, no index.
      {"+CPBR: (1-250),40,14", {}},
      {"+CPBR: 12,\"0655\"", {}},
      {"+CPBR: ,\"0655\",129,\"x\"", {}},
      {"AT+CPBR=1,250", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<PbEntry> got = ParseCpbrEntries(std::string(c.line) + "\r\n");
    if (c.entry.empty()) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Row(got[0]), c.entry);
  }
}

// Modules list an international number without its '+' and say so with type
// 145; the list shows it with the '+', so that it is dialled with its prefix
// and an unchanged entry is written back as international.
TEST(ParseCpbrEntries, InternationalNumbersGetTheirPlus) {
  const struct {
    const char* line;
    const char* number;
  } cases[] = {
      {"+CPBR: 122,\"12345\",145,\"Test for International number\"", "+12345"},
      {"+CPBR: 1,\"393331234567\",145,\"Mario\"", "+393331234567"},
      // Already with its '+': not doubled.
      {"+CPBR: 2,\"+393331234567\",145,\"Mario\"", "+393331234567"},
      // National and unknown types stay as they are.
      {"+CPBR: 3,\"0612345678\",129,\"Office\"", "0612345678"},
      {"+CPBR: 4,\"12345\",161,\"National\"", "12345"},
      {"+CPBR: 5,\"0613\",,\"Typeless\"", "0613"},
      // A bare number and a type with blanks around it.
      {"+CPBR: 6,393331234567,145,\"Bare\"", "+393331234567"},
      {"+CPBR: 7, \"393331234567\" , 145 , \"Blanks\"", "+393331234567"},
      // No number: no lone '+'. A service code keeps its form.
      {"+CPBR: 8,\"\",145,\"Empty\"", ""},
      {"+CPBR: 9,\"*21*393331234567#\",145,\"Forward\"", "*21*393331234567#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<PbEntry> got = ParseCpbrEntries(std::string(c.line) + "\r\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].number, c.number);
  }
  // Modify with nothing changed writes the entry back as it was: 145.
  const PbEntry e = ParseCpbrEntries("+CPBR: 122,\"12345\",145,\"Test for International number\"\r\n").at(0);
  EXPECT_EQ(CpbwWriteCommand(e.index, e.number, "Test for Inter"), "AT+CPBW=122,\"+12345\",145,\"Test for Inter\"\r");
}

TEST(ParseCpbrEntries, AWholeAnswerInAnswerOrder) {
  const std::string answer =
      "AT+CPBR=1,10\r\r\n+CPBR: 2,\"0612\",129,\"B\"\r\n+CPBR: 1,\"+39\",145,\"A\"\r\n\r\nOK\r\n";
  const std::vector<PbEntry> got = ParseCpbrEntries(answer);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(Row(got[0]), (std::vector<std::string>{"2", "0612", "B"}));
  EXPECT_EQ(Row(got[1]), (std::vector<std::string>{"1", "+39", "A"}));
  EXPECT_TRUE(ParseCpbrEntries("AT+CPBR=1,10\r\r\nOK\r\n").empty());
}

TEST(ParseCpbrRange, RangesOfAnySize) {
  const struct {
    const char* answer;
    bool ok;
    long first, last;
  } cases[] = {
      {"AT+CPBR=?\r\r\n+CPBR: (1-250),40,14\r\n\r\nOK\r\n", true, 1, 250},
      {"+CPBR: (1-1000),40,14", true, 1, 1000},
      {"+CPBR: (1-10),20,14", true, 1, 10},
      {"+CPBR: (0-99)", true, 0, 99},
      {"+CPBR: (1)", true, 1, 1},
      {"+CPBR: 1-500,20,18", true, 1, 500},
      {"+CPBR: (),40,14", false, 0, 0},
      {"+CPBR: (10-1)", false, 0, 0},
      {"AT+CPBR=?\r\r\nOK\r\n", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    long first = -1, last = -1;
    EXPECT_EQ(ParseCpbrRange(c.answer, first, last), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
  }
}

TEST(Cpbw, TheBytesOfAddModifyAndDelete) {
  const struct {
    const char* index;
    const char* number;
    const char* name;
    const char* command;  // "" refused
  } cases[] = {
      // Add: no index, the first free place; '+' gives type 145.
      {"0", "+393331234567", "Mario", "AT+CPBW=,\"+393331234567\",145,\"Mario\"\r"},
      // Modify place 7; separators typed between the digits are dropped.
      {"7", "06 1234-567", "Anna B", "AT+CPBW=7,\"061234567\",129,\"Anna B\"\r"},
      {"1234", "*100#", "Credit_1", "AT+CPBW=1234,\"*100#\",129,\"Credit_1\"\r"},
      {"3", "0612", "", "AT+CPBW=3,\"0612\",129,\"\"\r"},
      {"3", "0612", "Fourteen chars", "AT+CPBW=3,\"0612\",129,\"Fourteen chars\"\r"},
      // Nothing that would change the command, or that the list cannot show.
      {"3", "0612", "Bob\",1,\"x", ""},
      {"3", "0612", "Rossi, Anna", ""},
      {"3", "0612", "Line\rAT+CPBW=1", ""},
      {"3", "0612", "Fifteen chars!!", ""},
      {"3", "06a2", "Name", ""},
      {"3", "06+2", "Name", ""},
      {"3;", "0612", "Name", ""},
      {"", "0612", "Name", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " " + c.number + " " + c.name);
    EXPECT_EQ(CpbwWriteCommand(c.index, c.number, c.name), c.command);
  }
  EXPECT_EQ(CpbwDeleteCommand("7"), "AT+CPBW=7\r");
  EXPECT_EQ(CpbwDeleteCommand("1000"), "AT+CPBW=1000\r");
  EXPECT_EQ(CpbwDeleteCommand("7,\"1\""), "");
}

struct ReadFixture : ::testing::Test {
  FakeLink link;
  ModuleScript module;
  Boxes boxes;
  std::vector<PbEntry> entries;
  void SetUp() override {
    link.responder = [this](const std::string& w) { return module(w); };
  }
  int Read(PbStorage s, bool numeric = false) {
    module.numeric = numeric;
    return ReadPhonebook(&link, s, boxes.notifier(), numeric, entries);
  }
};

TEST_F(ReadFixture, TheLastDialledListWithAThousandPlaces) {
  module.answers = {{"AT+CPBS=\"LD\"", ""},
                    {"AT+CPBR=?", "+CPBR: (1-1000),40,14"},
                    {"AT+CPBR=1,1000", "+CPBR: 1,\"0612\",129,\"\"\r\n+CPBR: 1000,\"+3933\",145,\"Old\""}};
  EXPECT_EQ(Read(PbStorage::kLastDialled), 1);
  EXPECT_EQ(Commands(link), (std::vector<std::string>{"AT+CPBS=\"LD\"", "AT+CPBR=?", "AT+CPBR=1,1000"}));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Row(entries[1]), (std::vector<std::string>{"1000", "+3933", "Old"}));
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ReadFixture, AnEmptyStorageInEitherForm) {
  module.answers = {{"AT+CPBS=\"SM\"", ""}, {"AT+CPBR=?", "+CPBR: (1-250),40,14"}};
  entries = {{"1", "2", "3"}};
  // OK alone, numeric too.
  module.answers["AT+CPBR=1,250"] = "";
  EXPECT_EQ(Read(PbStorage::kSim), 1);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(Read(PbStorage::kSim, true), 1);
  // "not found", as some modules answer an empty range.
  module.answers.erase("AT+CPBR=1,250");
  module.raw["AT+CPBR=1,250"] = "\r\n+CME ERROR: 22\r\n";
  entries = {{"1", "2", "3"}};
  EXPECT_EQ(Read(PbStorage::kSim), 1);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ReadFixture, EachFailedStepSaysWhich) {
  const struct {
    const char* name;
    PbStorage storage;
    const char* silentOrRefused;  // the command that fails
    bool refused;
    int result;
    const char* message;
  } cases[] = {
      {"LD not selected", PbStorage::kLastDialled, "AT+CPBS=\"LD\"", false, -3, "Error setting last call"},
      {"LD refused", PbStorage::kLastDialled, "AT+CPBS=\"LD\"", true, -3,
       "Error setting last call\nThe module answered: +CME ERROR: 10"},
      {"LD no test", PbStorage::kLastDialled, "AT+CPBR=?", false, -4, "Error getting test last call entries"},
      {"LD no read", PbStorage::kLastDialled, "AT+CPBR=1,10", false, -5, "Error getting ,last calls entries"},
      {"SM not selected", PbStorage::kSim, "AT+CPBS=\"SM\"", false, -3, "Error setting SIM phonebook storage"},
      {"SM no test", PbStorage::kSim, "AT+CPBR=?", true, -4,
       "Error getting test phonebook entries\nThe module answered: +CME ERROR: 10"},
      {"SM no read", PbStorage::kSim, "AT+CPBR=1,10", false, -5, "Error getting phonebook entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    module.answers = {{"AT+CPBS=\"LD\"", ""}, {"AT+CPBS=\"SM\"", ""}, {"AT+CPBR=?", "+CPBR: (1-10),40,14"},
                      {"AT+CPBR=1,10", "+CPBR: 1,\"1\",129,\"x\""}};
    module.silent.clear();
    module.raw.clear();
    module.answers.erase(c.silentOrRefused);
    if (c.refused)
      module.raw[c.silentOrRefused] = "\r\n+CME ERROR: 10\r\n";
    else
      module.silent.insert(c.silentOrRefused);
    boxes.shown.clear();
    entries = {{"9", "9", "kept"}};
    EXPECT_EQ(Read(c.storage), c.result);
    EXPECT_EQ(boxes.shown, std::vector<std::string>{c.message});
    EXPECT_EQ(entries.size(), 1u);  // as it was
  }
  // No range in the test answer.
  module.answers = {{"AT+CPBS=\"LD\"", ""}, {"AT+CPBR=?", "+CPBR: 40,14"}};
  boxes.shown.clear();
  EXPECT_EQ(Read(PbStorage::kLastDialled), -5);
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Error getting values in last calls"});
  // No channel, or a closed one.
  boxes.shown.clear();
  EXPECT_EQ(ReadPhonebook(nullptr, PbStorage::kSim, boxes.notifier(), false, entries), -1);
  link.open = false;
  EXPECT_EQ(Read(PbStorage::kSim), -2);
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Error serial null", "Error serial not inited"}));
}

// Each step reads the answer after its own echo: a late answer ahead of it
// (the storages' AT+CPMS? held past its wait, a late refusal) ends no wait
// and is taken neither for the selection, the range nor the list; an
// unsolicited line ahead of the echo is passed over. At every cut of the
// step's stream, its answer 150 ms after the echo.
TEST(PhonebookOwnAnswer, EachStepReadsAfterItsOwnEchoAtEveryCut) {
  const std::map<std::string, std::string> answers = {
      {"AT+CPBS=\"SM\"\r", "\r\nOK\r\n"},
      {"AT+CPBR=?\r", "\r\n+CPBR: (1-250),40,14\r\n\r\nOK\r\n"},
      {"AT+CPBR=1,250\r", "\r\n+CPBR: 3,\"0612\",129,\"Anna\"\r\n\r\nOK\r\n"},
  };
  const std::string lateStorage = "\r\n+CPMS: \"SM\",3,50,\"SM\",3,50\r\n\r\nOK\r\n";
  const struct {
    const char* step;
    std::string late;
  } cases[] = {
      {"AT+CPBS=\"SM\"\r", "\r\n+CME ERROR: 10\r\n"},
      {"AT+CPBR=?\r", lateStorage},
      {"AT+CPBR=?\r", "\r\nRING\r\n"},
      {"AT+CPBR=1,250\r", lateStorage},
      {"AT+CPBR=1,250\r", "\r\n+CPBR: 9,\"0699\",129,\"Late\"\r\n\r\nOK\r\n"},
  };
  const auto others = [&](const std::string& w) { return std::vector<Chunk>{{5, w + answers.at(w)}}; };
  for (const auto& c : cases) {
    ForEveryCut(c.step, c.late + c.step, answers.at(c.step), [&](const FakeLink::Responder& module) {
      FakeLink link;
      link.responder = module;
      Boxes boxes;
      std::vector<PbEntry> entries;
      EXPECT_EQ(ReadPhonebook(&link, PbStorage::kSim, boxes.notifier(), false, entries), 1);
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(Row(entries[0]), (std::vector<std::string>{"3", "0612", "Anna"}));
      EXPECT_TRUE(boxes.shown.empty());
    }, others);
  }
}

TEST_F(ReadFixture, WriteAndDeleteEndAtTheModulesAnswer) {
  module.answers = {{"AT+CPBW=,\"+39333\",145,\"Mario\"", ""}, {"AT+CPBW=4", ""}};
  std::string error;
  EXPECT_EQ(WritePbEntry(&link, "0", "+39 333", "Mario", false, &error), 0);
  EXPECT_EQ(DeletePbEntry(&link, "4", false, &error), 0);
  // A refusal ends the wait at once and says what the module answered.
  module.raw["AT+CPBW=,\"0612\",129,\"Full\""] = "\r\n+CME ERROR: 20\r\n";
  const uint64_t before = link.now;
  EXPECT_EQ(WritePbEntry(&link, "0", "0612", "Full", false, &error), -3);
  EXPECT_EQ(error, "+CME ERROR: 20");
  EXPECT_LT(link.now - before, 1000u);
  // Silence: -3 after 5000 ms.
  module.silent.insert("AT+CPBW=5");
  EXPECT_EQ(DeletePbEntry(&link, "5", false, &error), -3);
  // An entry the command cannot carry is not sent.
  const size_t sent = link.written.size();
  EXPECT_EQ(WritePbEntry(&link, "0", "0612", "a\"b", false, &error), -4);
  EXPECT_EQ(link.written.size(), sent);
  EXPECT_EQ(Commands(link), (std::vector<std::string>{"AT+CPBW=,\"+39333\",145,\"Mario\"", "AT+CPBW=4",
                                                      "AT+CPBW=,\"0612\",129,\"Full\"", "AT+CPBW=5"}));
  EXPECT_EQ(WritePbEntry(nullptr, "0", "1", "a", false, &error), -1);
  link.open = false;
  EXPECT_EQ(DeletePbEntry(&link, "1", false, &error), -2);
}

}  // namespace
