#include "ByteRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

TEST(ByteRing, FullRingHoldsOneLessThanItsSize) {
  ByteRing r;
  r.read = 10;
  r.write = 9;  // one behind the read index
  EXPECT_EQ(r.Held(), 1048575u);
  EXPECT_EQ(r.Free(), 0u);
  r.write = r.read;
  EXPECT_EQ(r.Held(), 0u);
  EXPECT_EQ(r.Free(), 1048575u);
}

TEST(ByteRing, SplitAtTheEnd) {
  struct Case { uint32_t index, n, first, second; };
  const Case cases[] = {
      {ByteRing::kSize - 5, 12, 5, 7},   // k bytes before the end: k and n - k
      {ByteRing::kSize - 12, 12, 12, 0}, // exactly to the end: one piece
      {0, 100, 100, 0},
      {ByteRing::kSize - 1, 2, 1, 1},
  };
  for (const Case& c : cases) {
    ByteRing::Span s = ByteRing::Split(c.index, c.n);
    EXPECT_EQ(s.first, c.first) << c.index;
    EXPECT_EQ(s.second, c.second) << c.index;
  }
}

TEST(ByteRing, CopyAcrossTheEndKeepsOrderAndWrapsIndex) {
  ByteRing r;
  r.read = r.write = ByteRing::kSize - 5;
  std::vector<char> in(12);
  std::iota(in.begin(), in.end(), 'a');
  r.Put(in.data(), 12);
  EXPECT_EQ(r.write, 7u);
  EXPECT_EQ(r.At(ByteRing::kSize - 1), 'e');
  EXPECT_EQ(r.At(0), 'f');
  std::vector<char> out(12);
  r.Get(out.data(), 12);
  EXPECT_EQ(out, in);
  EXPECT_EQ(r.read, 7u);

  // A copy that ends exactly at the end wraps the index to 0.
  r.read = r.write = ByteRing::kSize - 3;
  r.Put("xyz", 3);
  EXPECT_EQ(r.write, 0u);
}

TEST(ByteRing, ContiguousSpansStopAtTheEndAndAtTheFreeLimit) {
  ByteRing r;
  r.read = r.write = ByteRing::kSize - 4;
  EXPECT_EQ(r.WritableContiguous(), 4u);
  r.CommitWrite(4);
  EXPECT_EQ(r.write, 0u);
  EXPECT_EQ(r.ReadableContiguous(), 4u);
  EXPECT_EQ(r.WritableContiguous(), ByteRing::kSize - 4 - 1);  // one byte stays free
}

}  // namespace
