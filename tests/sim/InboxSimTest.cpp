// The inbox read against the simulated module: unsolicited results that
// fall due while the module lists its store come between a "+CMGL:" header
// and its PDU line.
#include <gtest/gtest.h>

#include "AtChannelLink.h"
#include "ModemSim.h"
#include "SimChannel.h"
#include "SmsInbox.h"

namespace {

TEST(InboxSim, UnsolicitedLinesInsideTheListingLeaveEveryMessageDecoded) {
  modemsim::ModemSim sim;
  ASSERT_TRUE(sim.Start());
  sim.UpdateState([](modemsim::SimState& s) {
    s.cmglUnsolicited = {"RING", "+CMTI: \"SM\",3", "+CREG: 1", "+CLIP: \"+393331234567\",145,,,,0"};
  });
  AtChannelLink link(OpenSimChannel(sim.SlavePath()));
  std::vector<std::string> said;
  CSmsPdu pdu;
  std::vector<SmsRecord> records;
  ASSERT_TRUE(ReadInbox(&link, [&](const std::string& t) { said.push_back(t); }, false, pdu, records));
  EXPECT_TRUE(said.empty());
  ASSERT_EQ(records.size(), 8u);
  for (const SmsRecord& r : records) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(r.problem, "");
    EXPECT_FALSE(r.number.empty());
  }
  EXPECT_EQ(records[0].number, "+393331234567");
  EXPECT_EQ(records[0].wideText, u"Hello from the bench: £5 é @home");
  EXPECT_EQ(records[0].timeStamp, "25-12-2023,12:34:56 +2");
}

}  // namespace
