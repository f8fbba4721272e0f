#pragma once
// The files the terminal's tools read (a file to transfer, an application,
// a firmware file): opened only when they are regular files of a size the
// tools can handle, so that a FIFO, a device or a link to one never blocks
// the window and a huge file is refused with a word instead of read for hours.

#include <cstdint>
#include <string>

// The size shown and announced is formatted as a 32-bit number: nothing
// larger is taken.
constexpr uint64_t kMaxToolFileSize = 0x7FFFFFFF;

class ToolFile {
 public:
  ToolFile() = default;
  ~ToolFile() { Close(); }
  ToolFile(const ToolFile&) = delete;
  ToolFile& operator=(const ToolFile&) = delete;

  // Opens path for reading when it is (or links to) a regular file of at
  // most maxSize bytes; never waits for a writer. false with reason, a
  // sentence that names the file, otherwise.
  bool Open(const std::string& path, uint64_t maxSize, std::string& reason);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }
  // The size when it was opened.
  uint64_t Size() const { return m_size; }
  // The size now; -1 when it cannot be read.
  int64_t CurrentSize() const;
  // Reads up to n bytes at offset; fewer only at the end of the file. -1 on
  // a read error.
  int64_t ReadAt(uint64_t offset, char* buffer, size_t n) const;

 private:
  int m_fd = -1;
  uint64_t m_size = 0;
};
