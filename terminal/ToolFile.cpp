#include "ToolFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "FileKind.h"

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// Why a file of this kind cannot be used, or empty for a regular file.
std::string NotRegular(const std::string& path, mode_t mode) {
  if (S_ISREG(mode)) return {};
  return "The file " + Quoted(path) + " cannot be used: it is " + FileKind(mode) + ", not a regular file.";
}

std::string TooLarge(const std::string& path, uint64_t size, uint64_t maxSize) {
  return "The file " + Quoted(path) + " is too large: " + std::to_string(size) + " bytes, at most " +
         std::to_string(maxSize) + " are taken.";
}

}  // namespace

bool ToolFile::Open(const std::string& path, uint64_t maxSize, std::string& reason) {
  Close();
  // The kind is looked at before the open: opening a FIFO waits for a
  // writer, opening a serial device raises its lines.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    reason = "The file " + Quoted(path) + " cannot be read: " + std::strerror(errno) + ".";
    return false;
  }
  reason = NotRegular(path, st.st_mode);
  if (!reason.empty()) return false;
  if (static_cast<uint64_t>(st.st_size) > maxSize) {
    reason = TooLarge(path, static_cast<uint64_t>(st.st_size), maxSize);
    return false;
  }
  // Non-blocking all the same: the path may have been replaced meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = "The file " + Quoted(path) + " cannot be opened: " + std::strerror(errno) + ".";
    return false;
  }
  if (::fstat(fd, &st) != 0)
    reason = "The file " + Quoted(path) + " cannot be read: " + std::strerror(errno) + ".";
  else
    reason = NotRegular(path, st.st_mode);
  if (reason.empty() && static_cast<uint64_t>(st.st_size) > maxSize)
    reason = TooLarge(path, static_cast<uint64_t>(st.st_size), maxSize);
  if (!reason.empty()) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_size = static_cast<uint64_t>(st.st_size);
  return true;
}

void ToolFile::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_size = 0;
}

int64_t ToolFile::CurrentSize() const {
  struct stat st {};
  if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t ToolFile::ReadAt(uint64_t offset, char* buffer, size_t n) const {
  if (m_fd < 0) return -1;
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(m_fd, buffer + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}
