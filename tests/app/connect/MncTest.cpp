#include "Mnc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Imsi(const char* mcc, int mnc) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%03d0123456", mcc, mnc);
  return buf;
}

TEST(Mnc, EveryRangeEdgeOf405) {
  struct Range { int from, to; };
  const Range ranges[] = {{25, 39},   {41, 47},   {750, 756}, {799, 812}, {818, 822},
                          {824, 824}, {827, 827}, {834, 834}, {840, 840}, {844, 875},
                          {880, 881}, {908, 914}, {917, 917}, {927, 927}, {929, 929}};
  for (const Range& r : ranges) {
    EXPECT_TRUE(IsThreeDigitMnc(Imsi("405", r.from))) << r.from;
    EXPECT_TRUE(IsThreeDigitMnc(Imsi("405", r.to))) << r.to;
  }
  for (int outside : {24, 40, 48, 749, 757, 798, 813, 817, 823, 825, 826, 828, 833, 835, 839,
                      841, 843, 876, 879, 882, 907, 915, 916, 918, 926, 928, 930})
    EXPECT_FALSE(IsThreeDigitMnc(Imsi("405", outside))) << outside;
}

TEST(Mnc, ListBHoldsExactly108PairsOutsideListA) {
  // 109 pairs in 12 countries; 338-050 also lies in a list-A country.
  int count = 0;
  for (const char* mcc : {"257", "262", "374", "405", "467", "502", "510", "630", "708", "712", "724"})
    for (int mnc = 0; mnc < 1000; ++mnc) count += IsThreeDigitMnc(Imsi(mcc, mnc));
  EXPECT_EQ(count, 108);
  for (const char* pair : {"257501", "262901", "374130", "467193", "502152", "502156", "510995",
                           "510996", "630992", "708001", "712017", "724055"})
    EXPECT_TRUE(IsThreeDigitMnc(pair)) << pair;
}

TEST(Mnc, ListACountriesAndOthers) {
  for (const char* mcc : {"302", "310", "311", "312", "330", "338", "342", "344", "346", "348",
                          "352", "354", "356", "358", "360", "365", "366", "376", "636", "722",
                          "732"}) {
    EXPECT_TRUE(IsThreeDigitMnc(Imsi(mcc, 0))) << mcc;
    EXPECT_TRUE(IsThreeDigitMnc(mcc)) << mcc;  // the country alone decides
  }
  EXPECT_TRUE(IsThreeDigitMnc("338180"));
  EXPECT_FALSE(IsThreeDigitMnc("262011"));
  EXPECT_FALSE(IsThreeDigitMnc("222015"));
  EXPECT_FALSE(IsThreeDigitMnc("70801"));   // "01" is not "001"
  EXPECT_FALSE(IsThreeDigitMnc("40502"));
  EXPECT_FALSE(IsThreeDigitMnc("31"));
  EXPECT_FALSE(IsThreeDigitMnc(""));
}

}  // namespace
