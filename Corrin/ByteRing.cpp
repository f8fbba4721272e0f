#include "ByteRing.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace {
std::atomic<int> g_failAllocations{0};
}  // namespace

ByteRing::ByteRing() {
  int pending = g_failAllocations.load();
  while (pending > 0 && !g_failAllocations.compare_exchange_weak(pending, pending - 1)) {
  }
  if (pending > 0) return;
  // Out of memory is an answer here, not an exception: the device then
  // reports itself not inited and Connect says why.
  buf_.reset(new (std::nothrow) char[kSize]());
}

void ByteRing::FailNextAllocations(int count) { g_failAllocations.store(count); }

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
