// Loading and saving the settings against the in-memory key and the real file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "QuillonSettings.h"

namespace {

// A secret store whose writes can fail.
struct FlakySecrets : ISecretStore {
  // Does the real keeping, so lookups behave as in the run-only store and only writes can be made
  // to fail.
  RunOnlySecretStore inner;
  bool failStore = false;
  bool IsPersistent() const override { return true; }
  SecretStatus Lookup(const std::string& n, std::string& out) override { return inner.Lookup(n, out); }
  bool Store(const std::string& n, const std::string& s) override {
    // A refused write never reaches inner, so a secret kept earlier stays as it was.
    return !failStore && inner.Store(n, s);
  }
};

// The values written first when the key does not exist, in this order. SeedFailure also uses a
// name's place in this list to work out how many writes came before the failing one.
const std::vector<std::string> kSeedOrder = {
    "ComPort", "ComSpeed", "ComParity", "ComDataBits", "ComStopBits", "ComFlowControl",
    "AutoEnterPIN", "DTRLowHighAfterReboot", "TimerSeq"};
// The values written after the seeds because they are still missing. Together the two lists name
// 24 values, and CPIN_pin is in neither, since the PIN does not belong in the file.
const std::vector<std::string> kFillOrder = {
    "AutoEnterAPN", "CGDCONT_ip_apn", "AutoCheckMyPhoneNbr", "MyPhoneNbr",
    "SendInitialATCommands", "showAlways", "EnableHexTabLog", "TimeInMainTab",
    "TimeInMainTabOUT", "Hide_Unhide_0", "Hide_Unhide_1", "Hide_Unhide_2", "UsbModemRules",
    "FlashToolPath", "PaneScrollbackLines"};

// Every value present, each different from its constructor value.
void FillComplete(FakeSettingsStore& s) {
  // An existing key keeps the load off the path that writes the seeds. CPIN_pin is left out on
  // purpose: a test about the old clear-text PIN adds it.
  s.exists = true;
  s.values = {{"ComPort", std::string("/dev/ttyUSB2")}, {"ComSpeed", std::string("921600")},
              {"ComParity", 2}, {"ComDataBits", 1}, {"ComStopBits", 1}, {"ComFlowControl", 2},
              {"AutoEnterPIN", 1}, {"AutoEnterAPN", 1}, {"CGDCONT_ip_apn", std::string("web.apn")},
              {"AutoCheckMyPhoneNbr", 1}, {"MyPhoneNbr", std::string("+4912345")},
              {"SendInitialATCommands", 0}, {"DTRLowHighAfterReboot", 0}, {"showAlways", 1},
              {"TimerSeq", 9}, {"EnableHexTabLog", 1}, {"TimeInMainTab", 1},
              {"TimeInMainTabOUT", 1}, {"Hide_Unhide_0", 1}, {"Hide_Unhide_1", 0},
              {"Hide_Unhide_2", 1},
              {"UsbModemRules", std::string("1bc7:1201:03:Zarel LTE Modem;1bc7:1202:*:Zarel NB")},
              {"FlashToolPath", std::string("/opt/vorrak/Vorrak")}, {"PaneScrollbackLines", 5000}};
}

// Each test gets a new store, secret store, prompt and settings object, so s starts with its
// constructor values.
class SettingsLoad : public ::testing::Test {
 protected:
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuillonSettings s;
};

// Without a key the load makes one, writes the nine seeds and then treats the other fifteen values
// as missing. The order of all 24 writes is checked, not just their presence.
TEST_F(SettingsLoad, MissingKeyWritesSeedsThenMissingValuesInOrder) {
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  std::vector<std::string> expected = kSeedOrder;
  expected.insert(expected.end(), kFillOrder.begin(), kFillOrder.end());
  EXPECT_EQ(store.writes, expected);
  EXPECT_TRUE(prompt.shown.empty());
  EXPECT_EQ(store.values.count("CPIN_pin"), 0u);
  // The seeds win over the constructor values; TimerSeq starts at 4, not 0.
  EXPECT_EQ(s.m_nComFlowControl, 0);
  // This and the flow control are 1 in a new QuillonSettings, as SeedFailure checks, so the zeros
  // can only have come from the seeds.
  EXPECT_EQ(s.m_bDTRLowHighAfterReboot, 0);
  EXPECT_EQ(s.m_nTimerSeq, 4);
  EXPECT_EQ(s.m_bSendInitialATCommands, 1);
  EXPECT_EQ(s.m_strComPort, "COM1");
  // What is written for a missing value is the same as what the settings object holds afterwards,
  // so the next load finds it and has nothing to fill.
  EXPECT_EQ(std::get<int32_t>(store.values["SendInitialATCommands"]), 1);
  EXPECT_EQ(std::get<int32_t>(store.values["PaneScrollbackLines"]), 100000);
}

// Nothing is missing and every value is in range, so the load only reads. A write here would mean
// that each start touches the user's file.
TEST_F(SettingsLoad, CompleteKeyLoadsWithoutWriting) {
  FillComplete(store);
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_TRUE(store.writes.empty());
  EXPECT_EQ(s.m_strComPort, "/dev/ttyUSB2");
  EXPECT_EQ(s.m_strComSpeed, "921600");
  EXPECT_EQ(s.m_nComParity, 2);
  EXPECT_EQ(s.m_nComFlowControl, 2);
  EXPECT_EQ(s.m_strApn, "web.apn");
  EXPECT_EQ(s.m_strMyPhoneNbr, "+4912345");
  EXPECT_EQ(s.m_bSendInitialATCommands, 0);
  EXPECT_EQ(s.m_bDTRLowHighAfterReboot, 0);
  EXPECT_EQ(s.m_nTimerSeq, 9);
  EXPECT_EQ(s.m_bHideUnhide[0], 1);
  EXPECT_EQ(s.m_bHideUnhide[1], 0);
  EXPECT_EQ(s.m_bHideUnhide[2], 1);
  EXPECT_EQ(s.m_strUsbModemRules, "1bc7:1201:03:Zarel LTE Modem;1bc7:1202:*:Zarel NB");
  EXPECT_EQ(s.m_strFlashToolPath, "/opt/vorrak/Vorrak");
  EXPECT_EQ(s.m_nPaneScrollbackLines, 5000);
}

// The key exists, so no seed is used: the missing flow control becomes the constructor's 1 and not
// the seed's 0. Only the two erased values are written, in the order the load goes through them.
TEST_F(SettingsLoad, MissingValueIsWrittenFromItsDefaultAndReadBack) {
  FillComplete(store);
  store.values.erase("ComFlowControl");
  store.values.erase("MyPhoneNbr");
  s.m_strMyPhoneNbr = "";
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(store.writes, (std::vector<std::string>{"ComFlowControl", "MyPhoneNbr"}));
  EXPECT_EQ(std::get<int32_t>(store.values["ComFlowControl"]), 1);
  EXPECT_EQ(s.m_nComFlowControl, 1);
  EXPECT_EQ(s.m_strMyPhoneNbr, "");
  EXPECT_EQ(s.m_nTimerSeq, 9);  // the others still come from the key
}

// Without a key to write into, the load gives up with this one message and returns false.
TEST_F(SettingsLoad, FailingKeyCreationShowsItsMessage) {
  store.failCreate = true;
  EXPECT_FALSE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"failed to create port registry"}));
}

// One failing write: name is the value whose write the store refuses, message the exact text the
// user must then see.
struct FailCase {
  const char* name;
  const char* message;
};
// Names the case in test lists by its key, not by the bytes of two pointers.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class SeedFailure : public ::testing::TestWithParam<FailCase> {};

// Runs against a store without a key, so the first writes are the seeds. A refused seed ends the
// load with false and leaves the settings object as it was, even for seeds that had already been
// written.
TEST_P(SeedFailure, ShowsItsMessageAndKeepsTheConstructorValues) {
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuillonSettings s;
  // 11 is neither the seed 4 nor a default, so finding it again proves that the field was not
  // assigned.
  s.m_nTimerSeq = 11;  // a value the load must not touch after a failure
  // The store's list holds only writes that went through, so its length must equal the failing
  // name's place in kSeedOrder. For ComParity that is 2, after ComPort and ComSpeed.
  store.failWrite = {GetParam().name};
  EXPECT_FALSE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{GetParam().message}));
  EXPECT_EQ(s.m_nTimerSeq, 11);
  EXPECT_EQ(s.m_nComFlowControl, 1);
  EXPECT_EQ(s.m_bDTRLowHighAfterReboot, 1);
  // Nothing after the failed write was attempted.
  EXPECT_EQ(store.writes.size(),
            static_cast<size_t>(std::find(kSeedOrder.begin(), kSeedOrder.end(), GetParam().name) -
                                kSeedOrder.begin()));
}

// All nine seeds are covered. The texts belong to this step only: the same value has another
// message when it is filled in or saved, for instance "com speed" here and "COM speed" at a save.
INSTANTIATE_TEST_SUITE_P(
    Seeds, SeedFailure,
    ::testing::Values(FailCase{"ComPort", "failed to set com port registry value"},
                      FailCase{"ComSpeed", "failed to set com speed registry value"},
                      FailCase{"ComParity", "failed to set com parity registry value"},
                      FailCase{"ComDataBits", "failed to set com data bits registry value"},
                      FailCase{"ComStopBits", "failed to set com stop bits registry value"},
                      FailCase{"ComFlowControl", "failed to set com flow control registry value"},
                      FailCase{"AutoEnterPIN", "failed to set com auto enter PIN registry value"},
                      FailCase{"DTRLowHighAfterReboot",
                               "failed to set DTRLowHighAfterReboot registry value"},
                      FailCase{"TimerSeq", "failed to set timer registry value"}));

class FillFailure : public ::testing::TestWithParam<FailCase> {};

// A store that refuses to fill a missing value costs none of the values
// that were read: the defaults would otherwise be written over them at close.
TEST_P(FillFailure, ShowsItsMessageAndKeepsWhatWasRead) {
  FakeSettingsStore store;
  FillComplete(store);
  // The value must be missing for the load to write it at all, and the next statement makes that
  // write fail.
  store.values.erase(GetParam().name);
  store.failWrite = {GetParam().name};
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuillonSettings s;
  // True, unlike after a refused seed: the load goes on with the default for this one value and
  // still reads those that follow.
  EXPECT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{GetParam().message}));
  // The name is compared as a std::string, because two plain character pointers would be compared
  // by address. The failing value shows its default, and in every other case the stored 921600
  // must have been read.
  EXPECT_EQ(s.m_strComSpeed, GetParam().name == std::string("ComSpeed") ? "115200" : "921600");
  EXPECT_EQ(s.m_strComPort, "/dev/ttyUSB2");
  EXPECT_EQ(s.m_nTimerSeq, GetParam().name == std::string("TimerSeq") ? 4 : 9);
  // Unless it is the failing value itself, the stored 5000 shows that values far behind the
  // refused one are still read.
  EXPECT_EQ(s.m_nPaneScrollbackLines, GetParam().name == std::string("PaneScrollbackLines") ? 100000 : 5000);
}

// A choice of the values rather than all of them. ComSpeed and TimerSeq share one message on this
// path, so the name and not the text tells their cases apart.
INSTANTIATE_TEST_SUITE_P(
    Values, FillFailure,
    ::testing::Values(FailCase{"ComSpeed", "failed to set port registry value"},
                      FailCase{"ComStopBits", "failed to create port registry value"},
                      FailCase{"SendInitialATCommands",
                               "failed to set SendInitialATCommands registry value"},
                      FailCase{"showAlways", "failed to set showAlways registry value"},
                      FailCase{"TimerSeq", "failed to set port registry value"},
                      FailCase{"EnableHexTabLog", "failed to create Enable Hex Tab Log value"},
                      FailCase{"TimeInMainTabOUT", "failed to create Time In Main Tab OUT value"},
                      FailCase{"Hide_Unhide_2", "failed to set Hide_Unhide_2 registry value"},
                      FailCase{"UsbModemRules", "failed to set UsbModemRules registry value"},
                      FailCase{"FlashToolPath", "failed to set FlashToolPath registry value"},
                      FailCase{"PaneScrollbackLines",
                               "failed to set PaneScrollbackLines registry value"}));

// A value of the wrong type is not converted, and a text is refused from one character above
// kMaxSettingsText on: a text of exactly that length is loaded whole, one longer leaves the field
// as it was.
TEST_F(SettingsLoad, BadStoredValuesKeepTheConstructorValues) {
  FillComplete(store);
  store.values["ComParity"] = std::string("two");                    // text for a number
  store.values["ComPort"] = int32_t{3};                              // number for a text
  store.values["CGDCONT_ip_apn"] = std::string(kMaxSettingsText + 1, 'a');  // too long
  store.values["MyPhoneNbr"] = std::string(kMaxSettingsText, '1');          // just fits
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(s.m_nComParity, 0);
  EXPECT_EQ(s.m_strComPort, "COM1");
  EXPECT_EQ(s.m_strApn, "");
  EXPECT_EQ(s.m_strMyPhoneNbr, std::string(kMaxSettingsText, '1'));
  EXPECT_TRUE(store.writes.empty());  // bad values are not missing values
}

// Every number comes out of the load in the range it is used in (the
// Settings window's where it has one): PaneScrollbackLines=1717986919
// overflowed the pane's bound and TimerSeq=2147484 overflowed TimerSeq * 1000.
TEST(SettingsRange, EveryNumberIsBroughtIntoItsRange) {
  // What the load must make of four stored numbers: INT32_MAX, INT32_MIN, -1 and 0, in the order
  // of the fields.
  struct Row {
    int max, min, minusOne, zero;
  };
  // A flag turns any number but 0 into 1. A choice outside its range falls back to 0 and is not
  // moved to the nearest end. TimerSeq is moved to the nearest end, so 0 becomes 1 and INT32_MAX
  // becomes 180. PaneScrollbackLines takes 100000 for a negative number, but keeps 0.
  const Row flag{1, 1, 1, 0}, choice{0, 0, 0, 0};
  const std::map<std::string, Row> expected = {
      {"ComParity", choice}, {"ComDataBits", choice}, {"ComStopBits", choice},
      {"ComFlowControl", choice}, {"AutoEnterPIN", flag}, {"AutoEnterAPN", flag},
      {"AutoCheckMyPhoneNbr", flag}, {"SendInitialATCommands", flag},
      {"DTRLowHighAfterReboot", flag}, {"showAlways", flag}, {"TimerSeq", {180, 1, 1, 1}},
      {"EnableHexTabLog", flag}, {"TimeInMainTab", flag}, {"TimeInMainTabOUT", flag},
      {"Hide_Unhide_0", flag}, {"Hide_Unhide_1", flag}, {"Hide_Unhide_2", flag},
      {"PaneScrollbackLines", {1000000, 100000, 100000, 0}}};
  size_t count = 0;
  // Going through the program's own table means that a number added there without a row in
  // expected fails the test.
  const SettingEntry* table = SettingsTable(&count);
  size_t numbers = 0;
  for (size_t i = 0; i < count; ++i) {
    const SettingEntry& e = table[i];
    if (e.kind != SettingKind::Number) continue;
    ++numbers;
    ASSERT_EQ(expected.count(e.name), 1u) << e.name << " has no expected range";
    const Row& r = expected.at(e.name);
    const std::pair<int32_t, int> cases[] = {
        {INT32_MAX, r.max}, {INT32_MIN, r.min}, {-1, r.minusOne}, {0, r.zero}};
    for (const auto& [stored, want] : cases) {
      SCOPED_TRACE(std::string(e.name) + "=" + std::to_string(stored));
      // Each stored number gets its own store and settings object, so nothing one case saved can
      // reach the next.
      FakeSettingsStore store;
      FillComplete(store);
      store.values[e.name] = stored;
      RunOnlySecretStore secrets;
      RecordingPrompt prompt;
      QuillonSettings s;
      ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
      // The table entry finds its field in the settings object it is given, so one check serves
      // all the numbers.
      EXPECT_EQ(*e.number(s), want);
      EXPECT_TRUE(prompt.shown.empty());
      // The file keeps what the user wrote as long as the run leaves it.
      ASSERT_TRUE(SaveSettings(store, secrets, prompt, s));
      // The field holds the corrected number, yet the save must leave the stored one. With
      // TimerSeq=0 the run uses 1 and the file still says 0.
      EXPECT_EQ(std::get<int32_t>(store.values[e.name]), stored);
    }
  }
  // The other direction: a row in expected whose name is no longer a number in the table makes the
  // two counts differ.
  EXPECT_EQ(numbers, expected.size());

  // The two values that broke the terminal.
  FakeSettingsStore store;
  FillComplete(store);
  store.values["PaneScrollbackLines"] = int32_t{1717986919};
  // 2147484 * 1000 is 2147484000, which is 353 more than an int can hold, whereas the 180 it is
  // brought down to gives 180000.
  store.values["TimerSeq"] = int32_t{2147484};
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuillonSettings s;
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(s.m_nPaneScrollbackLines, kMaxPaneScrollbackLines);
  EXPECT_EQ(s.m_nTimerSeq, 180);
  // Changed during the run: written as changed.
  s.m_nTimerSeq = 7;
  ASSERT_TRUE(SaveSettings(store, secrets, prompt, s));
  EXPECT_EQ(std::get<int32_t>(store.values["TimerSeq"]), 7);
  EXPECT_EQ(std::get<int32_t>(store.values["PaneScrollbackLines"]), 1717986919);
}

// A value that cannot be read is named, the default stands in for it, and
// the file keeps it as written unless the run changes it.
TEST_F(SettingsLoad, AnUnreadableValueIsNamedAndKeptInTheFile) {
  FillComplete(store);
  // One value has the wrong type and the other is one character too long. Both are named in a
  // single message, each with the default used in its place.
  store.values["ComParity"] = std::string("two");
  store.values["ComSpeed"] = std::string(kMaxSettingsText + 1, '9');
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(s.m_strComPort, "/dev/ttyUSB2");
  EXPECT_EQ(s.m_strComSpeed, "115200");
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].find("ComSpeed: could not be read; \"115200\" is used"), std::string::npos)
      << prompt.shown[0];
  EXPECT_NE(prompt.shown[0].find("ComParity: could not be read; \"0\" is used"), std::string::npos);
  // Changing the field is what gives up the stored text: ComParity becomes the number 3, while the
  // untouched ComSpeed keeps its overlong text and not the 115200 used in the run.
  s.m_nComParity = 3;
  ASSERT_TRUE(SaveSettings(store, secrets, prompt, s));
  EXPECT_EQ(std::get<std::string>(store.values["ComSpeed"]), std::string(kMaxSettingsText + 1, '9'));
  EXPECT_EQ(std::get<int32_t>(store.values["ComParity"]), 3);
}

// The PIN has to reach three places in one load: the settings object, the secret store, and out of
// the file. A later save must not bring it back.
TEST_F(SettingsLoad, LegacyClearTextPinMovesToTheSecretStore) {
  FillComplete(store);
  store.values["CPIN_pin"] = std::string("4321");
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(s.m_strPin, "4321");
  std::string kept;
  ASSERT_EQ(secrets.Lookup(kPinSecretName, kept), SecretStatus::Ok);
  EXPECT_EQ(kept, "4321");
  EXPECT_EQ(store.values.count("CPIN_pin"), 0u);
  // And a save puts it nowhere in the file either.
  ASSERT_TRUE(SaveSettings(store, secrets, prompt, s));
  EXPECT_EQ(store.values.count("CPIN_pin"), 0u);
}

// A PIN stored as a number is not taken over, but it is still removed, whereas other unreadable
// values stay in the file. The PIN already in the secret store wins and is not overwritten.
TEST_F(SettingsLoad, ABadPinValueLeavesTheFileAndThePinComesFromTheSecretStore) {
  FillComplete(store);
  store.values["CPIN_pin"] = int32_t{1234};
  secrets.Store(kPinSecretName, "5555");
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(store.values.count("CPIN_pin"), 0u);
  EXPECT_EQ(s.m_strPin, "5555");
}

// The usual start: the file has no PIN entry, and the load asks the secret store for it.
TEST_F(SettingsLoad, PinComesFromTheSecretStore) {
  FillComplete(store);
  secrets.Store(kPinSecretName, "1111");
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(s.m_strPin, "1111");
}

class SettingsSave : public ::testing::Test {
 protected:
  // The settings object was never loaded here. It has constructor values apart from the three set
  // below, and those differ from what the key holds (TimerSeq 9, Hide_Unhide_1 0), so a save that
  // skipped them would show.
  void SetUp() override {
    FillComplete(store);
    s.m_strPin = "2468";
    s.m_nTimerSeq = 33;
    s.m_bHideUnhide[1] = 1;
  }
  FakeSettingsStore store;
  FlakySecrets secrets;
  RecordingPrompt prompt;
  QuillonSettings s;
};

// The save follows the table, not the load's order of seeds and fills: DTRLowHighAfterReboot comes
// right after SendInitialATCommands and TimerSeq after showAlways. All 24 values are written,
// changed or not.
TEST_F(SettingsSave, WritesEveryValueInTableOrderAndThePinOnlyToTheSecretStore) {
  ASSERT_TRUE(SaveSettings(store, secrets, prompt, s));
  std::vector<std::string> expected = {
      "ComPort", "ComSpeed", "ComParity", "ComDataBits", "ComStopBits", "ComFlowControl",
      "AutoEnterPIN", "AutoEnterAPN", "CGDCONT_ip_apn", "AutoCheckMyPhoneNbr", "MyPhoneNbr",
      "SendInitialATCommands", "DTRLowHighAfterReboot", "showAlways", "TimerSeq",
      "EnableHexTabLog", "TimeInMainTab", "TimeInMainTabOUT", "Hide_Unhide_0", "Hide_Unhide_1",
      "Hide_Unhide_2", "UsbModemRules", "FlashToolPath",
      "PaneScrollbackLines"};
  EXPECT_EQ(store.writes, expected);
  EXPECT_EQ(std::get<int32_t>(store.values["TimerSeq"]), 33);
  EXPECT_EQ(std::get<int32_t>(store.values["Hide_Unhide_1"]), 1);
  EXPECT_EQ(store.values.count("CPIN_pin"), 0u);
  std::string pin;
  ASSERT_EQ(secrets.Lookup(kPinSecretName, pin), SecretStatus::Ok);
  EXPECT_EQ(pin, "2468");
}

// Unlike the load, the save does not create a missing key. It reports that once and writes
// nothing.
TEST_F(SettingsSave, MissingKeyShowsItsMessage) {
  store.exists = false;
  EXPECT_FALSE(SaveSettings(store, secrets, prompt, s));
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"failed to open the registry"}));
  EXPECT_TRUE(store.writes.empty());
}

// A refused PIN makes the result false, but it must not cost the user the other settings, nor may
// the PIN end up in the file instead.
TEST_F(SettingsSave, RefusedPinIsReportedOnceAndTheFileIsStillWrittenWhole) {
  secrets.failStore = true;
  s.m_strApn = "apn.after.pin";
  EXPECT_FALSE(SaveSettings(store, secrets, prompt, s));
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"failed to set CPIN PIN registry value"}));
  size_t count = 0;
  SettingsTable(&count);
  // The table counts the PIN as an entry, although it is never written to the store.
  EXPECT_EQ(store.writes.size(), count - 1);  // every value but the PIN
  EXPECT_EQ(std::get<std::string>(store.values["CGDCONT_ip_apn"]), "apn.after.pin");
  EXPECT_EQ(std::get<int32_t>(store.values["TimerSeq"]), 33);
  EXPECT_EQ(store.values.count("CPIN_pin"), 0u);
}

// The two failures are handled differently. The refused PIN is reported and the save goes on,
// while the refused TimerSeq ends it, which leaves showAlways, the entry before it, as the last
// write.
TEST_F(SettingsSave, RefusedPinAndAFailingFileValueAreBothReported) {
  secrets.failStore = true;
  store.failWrite = {"TimerSeq"};
  EXPECT_FALSE(SaveSettings(store, secrets, prompt, s));
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{"failed to set CPIN PIN registry value",
                                                    "failed to set TimerSeq registry value"}));
  EXPECT_EQ(store.writes.back(), "showAlways");
}

class SaveFailure : public ::testing::TestWithParam<FailCase> {};

// The first value the store refuses ends the save with one message. What was written before it
// stays written.
TEST_P(SaveFailure, StopsAtTheFirstFailureWithItsMessage) {
  FakeSettingsStore store;
  FillComplete(store);
  store.failWrite = {GetParam().name};
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuillonSettings s;  // constructor values, different from the key's
  EXPECT_FALSE(SaveSettings(store, secrets, prompt, s));
  EXPECT_EQ(prompt.shown, (std::vector<std::string>{GetParam().message}));
  size_t count = 0;
  const SettingEntry* table = SettingsTable(&count);
  std::vector<std::string> before;
  // Builds the expected writes from the table: all names before the failing one, without the PIN.
  // For ComParity that gives ComPort and ComSpeed.
  for (size_t i = 0; i < count && GetParam().name != std::string(table[i].name); ++i)
    if (table[i].kind != SettingKind::Pin) before.push_back(table[i].name);
  EXPECT_EQ(store.writes, before);
  // Values after the failed one keep what the key held (the last one always is).
  EXPECT_EQ(std::get<int32_t>(store.values["PaneScrollbackLines"]), 5000);
}

// Covers each of the 24 values the save writes to the file, so a new table entry needs its own
// case here.
INSTANTIATE_TEST_SUITE_P(
    Values, SaveFailure,
    ::testing::Values(
        FailCase{"ComPort", "failed to set COM port registry value"},
        FailCase{"ComSpeed", "failed to set COM speed registry value"},
        FailCase{"ComParity", "failed to set COM parity registry value"},
        FailCase{"ComDataBits", "failed to set COM data bits registry value"},
        FailCase{"ComStopBits", "failed to set COM stop bits registry value"},
        FailCase{"ComFlowControl", "failed to create COM flow control registry value"},
        FailCase{"AutoEnterPIN", "failed to set Auto Enter PIN registry value"},
        FailCase{"AutoEnterAPN", "failed to set Auto Enter APN registry value"},
        FailCase{"CGDCONT_ip_apn", "failed to set CGDCONT IP APN registry value"},
        FailCase{"AutoCheckMyPhoneNbr", "failed to set Auto Check Phone Nbr registry value"},
        FailCase{"MyPhoneNbr", "failed to set Own Phone Nbr registry value"},
        FailCase{"SendInitialATCommands", "failed to set secr00 registry value"},
        FailCase{"DTRLowHighAfterReboot", "failed to set secr02 registry value"},
        FailCase{"showAlways", "failed to set secr04 registry value"},
        FailCase{"TimerSeq", "failed to set TimerSeq registry value"},
        FailCase{"EnableHexTabLog", "failed to set Enable Hex Tab Log registry value"},
        FailCase{"TimeInMainTab", "failed to set Time In Main Tab registry value"},
        FailCase{"TimeInMainTabOUT", "failed to set Time In Main Tab OUT registry value"},
        FailCase{"Hide_Unhide_0", "failed to set File Custom 0 visibility registry value"},
        FailCase{"Hide_Unhide_1", "failed to set File Custom 1 visibility registry value"},
        FailCase{"Hide_Unhide_2", "failed to set File Custom 2 visibility registry value"},
        FailCase{"UsbModemRules", "failed to set USB modem rules registry value"},
        FailCase{"FlashToolPath", "failed to set flashing tool path registry value"},
        FailCase{"PaneScrollbackLines", "failed to set Pane Scrollback Lines registry value"}));

// The same load and save through the real settings file.
class SettingsFile : public ::testing::Test {
 protected:
  // The folder does not exist at first. WriteFile makes it for the tests that need a file in
  // advance, and otherwise the store has to create it.
  QString Path() const { return dir.path() + "/Zarel/Vantorel.conf"; }
  // Opens the file afresh on each call, so it shows what is on disk and not what a store still
  // holds in memory. A missing file gives an empty text.
  QByteArray FileText() const {
    QFile f(Path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Replaces the whole file, so a test that wants to add a line passes the old text together with
  // the new one.
  void WriteFile(const QByteArray& text) {
    QDir().mkpath(dir.path() + "/Zarel");
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QTemporaryDir dir;
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
};

// Starts with neither file nor folder, so the load has to make both before the save can succeed.
TEST_F(SettingsFile, FirstRunCreatesTheFileAndRoundTrips) {
  QSettingsStore store(Path().toStdString());
  QuillonSettings s;
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(s.m_nTimerSeq, 4);
  s.m_strComPort = "/dev/ttyUSB0, odd";  // a comma must not turn it into a list
  // Saved as it is, since the run changed it. Only the next load brings it into range.
  s.m_nComParity = -1;
  s.m_strPin = "97531";
  ASSERT_TRUE(SaveSettings(store, secrets, prompt, s));
  EXPECT_FALSE(FileText().contains("97531"));
  EXPECT_FALSE(FileText().contains("CPIN_pin"));

  // A second store on the same path, while the first still exists: it can only see what the save
  // has really put on disk. The PIN comes back because both loads share one secret store.
  QSettingsStore again(Path().toStdString());
  QuillonSettings t;
  ASSERT_TRUE(LoadSettings(again, secrets, prompt, t));
  EXPECT_EQ(t.m_strComPort, "/dev/ttyUSB0, odd");
  EXPECT_EQ(t.m_nComParity, 0);  // out of range: None, as Connect takes it
  EXPECT_EQ(t.m_strPin, "97531");
  EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(SettingsFile, GarbageValuesFallBackAndLegacyPinLeavesTheFile) {
  // Each value is bad in its own way: abc is no number, 99999999999 does not fit into 32 bits, and
  // the unquoted comma makes QSettings read the speed as a list instead of a text.
  WriteFile("[General]\nComPort=/dev/ttyACM0\nComParity=abc\nComDataBits=99999999999\n"
            "TimerSeq=4294967295\nComSpeed=a, b\nCPIN_pin=8642\n");
  QSettingsStore store(Path().toStdString());
  QuillonSettings s;
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(s.m_strComPort, "/dev/ttyACM0");
  EXPECT_EQ(s.m_nComParity, 0);
  EXPECT_EQ(s.m_nComDataBits, 0);
  EXPECT_EQ(s.m_nTimerSeq, 1);  // a 32-bit word read as -1, brought into 1..180
  EXPECT_EQ(s.m_strComSpeed, "115200");
  EXPECT_EQ(s.m_strPin, "8642");
  // Checked right after the load, without a save: moving the PIN out must already have changed the
  // file on disk.
  EXPECT_FALSE(FileText().contains("8642"));
  EXPECT_FALSE(FileText().contains("CPIN_pin"));
}

// A line the settings file cannot read (here a comment of another syntax)
// made the load fail and the close write the defaults over the user's port
// and speed.
TEST_F(SettingsFile, ALineThatCannotBeReadCostsNoSavedValue) {
  // The third line has no equals sign and so is not a setting. The two before it are good and must
  // survive both the load and the save.
  const QByteArray text = "ComPort=/dev/ttyUSB3\nComSpeed=9600\n# note\n";
  WriteFile(text);
  QSettingsStore store(Path().toStdString());
  QuillonSettings s;
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  EXPECT_EQ(s.m_strComPort, "/dev/ttyUSB3");
  EXPECT_EQ(s.m_strComSpeed, "9600");
  // One message both quotes the line with its number and says where the copy of the file is, so
  // the user can get the line back.
  ASSERT_EQ(prompt.shown.size(), 1u);
  const std::string& m = prompt.shown[0];
  EXPECT_NE(m.find("line 3: \"# note\" (could not be read)"), std::string::npos) << m;
  EXPECT_NE(m.find((Path() + ".bak").toStdString()), std::string::npos) << m;
  ASSERT_TRUE(SaveSettings(store, secrets, prompt, s));
  EXPECT_TRUE(FileText().contains("ComPort=/dev/ttyUSB3")) << FileText().constData();
  EXPECT_TRUE(FileText().contains("ComSpeed=9600"));
  QFile copy(Path() + ".bak");
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  // The copy is the file byte for byte as the user left it, with the line that the rewritten file
  // no longer has.
  EXPECT_EQ(copy.readAll(), text);
  // Still one message: the save must not report again what the load has already shown.
  EXPECT_EQ(prompt.shown.size(), 1u);
}

// A line added to the file while the program runs is named at the close,
// which writes the file without it, and kept in the copy.
TEST_F(SettingsFile, ALineAddedDuringTheRunIsNamedAtTheClose) {
  QSettingsStore store(Path().toStdString());
  QuillonSettings s;
  ASSERT_TRUE(LoadSettings(store, secrets, prompt, s));
  ASSERT_TRUE(prompt.shown.empty());
  // The first load has already written the defaults, so this is a good file with one unreadable
  // line at its end.
  const QByteArray edited = FileText() + "remember the APN\n";
  // Written behind the open store's back, so the save has to look at the file on disk to notice
  // the line.
  WriteFile(edited);
  s.m_strComPort = "/dev/ttyACM1";
  ASSERT_TRUE(SaveSettings(store, secrets, prompt, s));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].find("\"remember the APN\" (could not be read)"), std::string::npos) << prompt.shown[0];
  EXPECT_TRUE(FileText().contains("ComPort=/dev/ttyACM1"));
  QFile copy(Path() + ".bak");
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  // The copy must be made before the save rewrites the file, otherwise it would lack the added
  // line.
  EXPECT_EQ(copy.readAll(), edited);
}

// The callback runs when a secret is first really kept. Storing an empty text keeps nothing, so it
// does not count as the first, and replacing a kept secret does not call again.
TEST(RunOnlySecrets, TellsOnceWhenTheFirstSecretIsKept) {
  int told = 0;
  RunOnlySecretStore store([&] { ++told; });
  EXPECT_TRUE(store.Store("a", ""));
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(store.Store("a", "1"));
  EXPECT_TRUE(store.Store("a", "2"));
  EXPECT_EQ(told, 1);
  std::string out;
  EXPECT_EQ(store.Lookup("a", out), SecretStatus::Ok);
  EXPECT_EQ(out, "2");
  // Storing an empty text removes the secret: the lookup then reports NotFound and not an empty
  // value.
  EXPECT_TRUE(store.Store("a", ""));
  EXPECT_EQ(store.Lookup("a", out), SecretStatus::NotFound);
}

}  // namespace
