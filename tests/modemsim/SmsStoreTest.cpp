// The simulated module's SMS store, driven through its pseudo-terminal by a
// plain client: what a real module lists, deletes and sends.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ModemSim.h"
#include "PtyClient.h"
#include "SmsAnswers.h"

namespace {

using modemsim::ModemSim;

// The listing announces 47 for this PDU: its 55 octets less the 8 of the SMSC field in front (one
// length octet and the 7 it counts).
const std::string kFirst =
    "0791933395066900040C9193331332547600003221522143658020C8329BFD0699E5EF36888E2E83C465F718AD03056AA00208807EB7CB";

// Each test gets its own fixture, so messages marked read, deletions and the text mode set in one
// test never reach the next.
struct Store : ::testing::Test {
  void SetUp() override {
    // A fatal failure here keeps the test body from running on a client that was never made.
    ASSERT_TRUE(sim.Start());
    client = std::make_unique<Client>(sim.SlavePath());
  }
  // A command and its answer up to the final result.
  std::string Ask(const std::string& cmd) {
    client->Send(cmd + "\r");
    // The first piece is the echoed command, taken outside the loop so that its text is never
    // tested as a result.
    std::string out = client->Until("\r\n", 5000);
    for (;;) {
      std::string more = client->Until("\r\n", 5000);
      out += more;
      // OK must be the whole piece, so a message that merely contains it doesn't end the read; any
      // line containing ERROR does.
      if (more.find("<timeout>") == 0 || more == "OK\r\n" || more.find("ERROR") != std::string::npos)
        return out;
    }
  }
  // Declared before the client, so it is destroyed after it: the client closes its end while the
  // module still exists.
  ModemSim sim;
  std::unique_ptr<Client> client;
};

TEST_F(Store, PduModeListingOfTheSeededSim) {
  EXPECT_EQ(Ask("AT+CPMS=\"SM\""), "AT+CPMS=\"SM\"\r\r\n+CPMS: 8,50,8,50,8,50\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CPMS?"),
            "AT+CPMS?\r\r\n+CPMS: \"SM\",8,50,\"SM\",8,50,\"SM\",8,50\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CSCA?"), "AT+CSCA?\r\r\n+CSCA: \"+393359609600\",145\r\n\r\nOK\r\n");
  const std::string all = Ask("AT+CMGL=4");
  // The second field is the status: 1 is received and read, 0 received and unread. 4 asks for all
  // of them.
  EXPECT_EQ(all.find("AT+CMGL=4\r\r\n+CMGL: 1,1,,47\r\n" + kFirst + "\r\n+CMGL: 2,0,,57\r\n"), 0u) << all;
  EXPECT_NE(all.find("\r\n+CMGL: 8,2,,18\r\n0011000A8160214365870000AA054479D84C07\r\n\r\nOK\r\n"),
            std::string::npos);
  // Listing marks the unread ones read.
  EXPECT_EQ(Ask("AT+CMGL=0"), "AT+CMGL=0\r\r\nOK\r\n");
  // PDU mode takes the status as a number only; text mode refuses the number in turn, with 305.
  EXPECT_EQ(Ask("AT+CMGL=\"ALL\""), "AT+CMGL=\"ALL\"\r\r\n+CMS ERROR: 304\r\n");

  // Some modules quote the empty name field, others omit it with its comma; the default leaves it
  // empty between two commas.
  for (const auto& [form, line] : {std::pair<std::string, std::string>{"quoted", "+CMGL: 1,1,\"\",47"},
                                   {"none", "+CMGL: 1,1,47"}}) {
    sim.UpdateState([&](modemsim::SimState& s) { s.cmglAlpha = form; });
    EXPECT_NE(Ask("AT+CMGL=1").find("\r\n" + line + "\r\n" + kFirst + "\r\n"), std::string::npos)
        << form;
  }
}

TEST_F(Store, TextModeListing) {
  Ask("AT+CMGF=1");
  const std::string all = Ask("AT+CMGL=\"ALL\"");
  // The literal is split after \xA3 because a hex escape takes every hex digit that follows, the 5
  // included.
  EXPECT_NE(all.find("\r\n+CMGL: 1,\"REC READ\",\"+393331234567\",,\"23/12/25,12:34:56+08\"\r\n"
                     "Hello from the bench: \xA3" "5 \xE9 @home\r\n"),
            std::string::npos)
      << all;
  // UCS2 text and 8-bit data in hex; an alphanumeric sender; a stored sent one.
  EXPECT_NE(all.find("\"REC UNREAD\",\"+306912345678\",,\"24/01/02,08:00:05-20\"\r\n039A03B1"),
            std::string::npos);
  EXPECT_NE(all.find("\"Lumina\",,\"24/02/29,23:59:59+00\"\r\nYour code is 4711. Euro ?, braces {x}\r\n"),
            std::string::npos);
  EXPECT_NE(all.find("\r\nDEADBEEF\r\n"), std::string::npos);
  // A stored outgoing message has no time stamp, so its line ends after the comma.
  EXPECT_NE(all.find("+CMGL: 7,\"STO SENT\",\"+393339876543\",,\r\nSee you at 8\r\n"), std::string::npos);
  EXPECT_NE(Ask("AT+CMGL=4").find("+CMS ERROR: 305"), std::string::npos);
}

TEST_F(Store, DeleteChangesTheStore) {
  EXPECT_EQ(Ask("AT+CMGD=3"), "AT+CMGD=3\r\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CMGD=3"), "AT+CMGD=3\r\r\nOK\r\n");  // an empty place
  EXPECT_EQ(Ask("AT+CMGD=51"), "AT+CMGD=51\r\r\n+CMS ERROR: 321\r\n");
  EXPECT_EQ(sim.State().smsMemories.at("SM").messages.count(3), 0u);
  // The echo takes 11 characters, 8 for the command and 3 for its line end, so the answer starts
  // at 11.
  EXPECT_EQ(Ask("AT+CPMS?").find("+CPMS: \"SM\",7,50"), 11u);
  // With the flag 4 the index no longer matters: everything goes, not just place 1.
  EXPECT_EQ(Ask("AT+CMGD=1,4"), "AT+CMGD=1,4\r\r\nOK\r\n");
  EXPECT_TRUE(sim.State().smsMemories.at("SM").messages.empty());
}

TEST_F(Store, SendingInPduAndTextMode) {
  const std::string pdu = "0011000A8160214365870000AA054479D84C07";
  client->Send("AT+CMGS=18\r");
  EXPECT_EQ(client->Until("> "), "AT+CMGS=18\r\r\n> ");
  client->Send(pdu + "\x1A");
  // The PDU comes back as typed, then the reference.
  EXPECT_EQ(client->Until("OK\r\n"), pdu + "\r\n+CMGS: 0\r\n\r\nOK\r\n");
  // Announced with the SMSC octet counted: refused.
  client->Send("AT+CMGS=19\r");
  // Reads away the echo and the prompt, so the next read starts at the PDU.
  client->Until("> ");
  client->Send(pdu + "\x1A");
  EXPECT_EQ(client->Until("\r\n+CMS ERROR: 304\r\n"), pdu + "\r\n+CMS ERROR: 304\r\n");
  // ESC leaves the text input: nothing is sent.
  client->Send("AT+CMGS=18\r");
  client->Until("> ");
  client->Send(pdu + "\x1B");
  // The typed PDU was echoed but not yet read, so it stands ahead of this command's own echo.
  EXPECT_EQ(Ask("AT"), pdu + "AT\r\r\nOK\r\n");

  Ask("AT+CMGF=1");
  client->Send("AT+CMGS=\"+393331234567\",145\r");
  EXPECT_EQ(client->Until("> "), "AT+CMGS=\"+393331234567\",145\r\r\n> ");
  client->Send("caf\xE9\x1A");
  // The reference is 1: the refused and the abandoned message used up none.
  EXPECT_EQ(client->Until("OK\r\n"), "caf\xE9\r\n+CMGS: 1\r\n\r\nOK\r\n");

  const std::vector<modemsim::SentSms> sent = sim.State().smsSent;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0].pduMode);
  EXPECT_EQ(sent[0].pdu, pdu);
  EXPECT_EQ(sent[0].length, 18);
  EXPECT_FALSE(sent[1].pduMode);
  EXPECT_EQ(sent[1].da, "+393331234567");
  EXPECT_EQ(sent[1].toda, 145);
  EXPECT_EQ(sent[1].text, "caf\xE9");
}

TEST_F(Store, NothingWhileTheSimWaitsForItsPin) {
  sim.UpdateState([](modemsim::SimState& s) { s.sim = "SIM PIN"; });
  // AT+CMGS must fail before its prompt: "> " has no line end, so Ask would time out on it.
  for (const char* cmd : {"AT+CPMS=\"SM\"", "AT+CMGL=4", "AT+CMGD=1", "AT+CMGS=18"})
    EXPECT_NE(Ask(cmd).find("\r\n+CMS ERROR: 311\r\n"), std::string::npos) << cmd;
}

TEST(SmsPduContent, TheSeededMessagesReadBack) {
  const modemsim::SmsMemory m = modemsim::DefaultSimMessages();
  ASSERT_EQ(m.messages.size(), 8u);
  const modemsim::SmsContent part = modemsim::ReadSmsPdu(m.messages.at(5).pdu);
  EXPECT_TRUE(part.ok);
  EXPECT_EQ(part.text, u"and part two.");
  const modemsim::SmsContent ucs2 = modemsim::ReadSmsPdu(m.messages.at(2).pdu);
  // The last character lies outside the 16-bit range and takes two UTF-16 units, so this also
  // checks that surrogate pairs survive.
  EXPECT_EQ(ucs2.text, u"Καλημέρα! Привет 👋");
  // The PDU has 19 octets; the single SMSC octet isn't counted, which gives the 18 that the
  // listing shows and AT+CMGS expects.
  EXPECT_EQ(modemsim::TpduLength(m.messages.at(8).pdu), 18);
}

}  // namespace
