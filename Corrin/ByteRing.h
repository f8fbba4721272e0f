#pragma once
// Fixed 1 MiB byte ring. One byte always stays free so that full and empty
// differ: at most 1,048,575 bytes are held. Not synchronised: the owner's
// device lock guards it.

#include <cstdint>
#include <memory>

class ByteRing {
 public:
  static constexpr uint32_t kSize = 1u << 20;
  static constexpr uint32_t kMask = kSize - 1;
  static constexpr uint32_t kCapacity = kSize - 1;

  struct Span {
    uint32_t first = 0;   // bytes from the index up to the end (or fewer)
    uint32_t second = 0;  // bytes from the start of the buffer
  };
  // How a copy of n bytes at index splits at the ring end.
  static Span Split(uint32_t index, uint32_t n) {
    uint32_t toEnd = kSize - (index & kMask);
    return n <= toEnd ? Span{n, 0} : Span{toEnd, n - toEnd};
  }
  static uint32_t Distance(uint32_t from, uint32_t to) { return (to - from) & kMask; }

  // Allocates the buffer; Allocated() tells whether that worked. A ring
  // without a buffer must not be used.
  ByteRing();
  bool Allocated() const { return buf_ != nullptr; }
  // Tests: the next count rings get no buffer, as when memory runs out.
  static void FailNextAllocations(int count);

  uint32_t Held() const { return Distance(read, write); }
  uint32_t Free() const { return kCapacity - Held(); }
  bool Empty() const { return read == write; }

  // Copies n bytes in at the write index (n <= Free()) and advances it.
  void Put(const char* src, uint32_t n);
  // Copies n bytes out from the read index (n <= Held()) and advances it.
  void Get(char* dst, uint32_t n);
  // Copies n bytes starting at index without moving anything.
  void CopyOut(uint32_t index, char* dst, uint32_t n) const;
  char At(uint32_t index) const { return buf_[index & kMask]; }

  // Contiguous free bytes at the write index, for a producer that fills the
  // ring outside the lock and then commits.
  char* WritePtr() { return buf_.get() + write; }
  uint32_t WritableContiguous() const;
  // Contiguous held bytes at the read index.
  const char* ReadPtr() const { return buf_.get() + read; }
  uint32_t ReadableContiguous() const;

  void CommitWrite(uint32_t n) { write = (write + n) & kMask; }
  void CommitRead(uint32_t n) { read = (read + n) & kMask; }

  uint32_t write = 0;
  uint32_t read = 0;

 private:
  std::unique_ptr<char[]> buf_;
};
