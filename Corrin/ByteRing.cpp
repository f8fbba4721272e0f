#include "ByteRing.h"

#include <algorithm>
#include <cstring>

ByteRing::ByteRing() : buf_(std::make_unique<char[]>(kSize)) {}

void ByteRing::Put(const char* src, uint32_t n) {
  Span s = Split(write, n);
  std::memcpy(buf_.get() + write, src, s.first);
  if (s.second) std::memcpy(buf_.get(), src + s.first, s.second);
  CommitWrite(n);
}

void ByteRing::Get(char* dst, uint32_t n) {
  CopyOut(read, dst, n);
  CommitRead(n);
}

void ByteRing::CopyOut(uint32_t index, char* dst, uint32_t n) const {
  index &= kMask;
  Span s = Split(index, n);
  std::memcpy(dst, buf_.get() + index, s.first);
  if (s.second) std::memcpy(dst + s.first, buf_.get(), s.second);
}

uint32_t ByteRing::WritableContiguous() const {
  return std::min(Free(), kSize - write);
}

uint32_t ByteRing::ReadableContiguous() const {
  return std::min(Held(), kSize - read);
}
