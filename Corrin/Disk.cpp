#include "Disk.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

namespace {
constexpr auto kIdleWait = std::chrono::milliseconds(1000);
constexpr uint32_t kChunk = 65536;
}  // namespace

CDisk::CDisk(const std::string& fileName, int mode, Options options) : m_mode(mode) {
  SetKind(kDeviceFile);
  if (!HasRings()) return;
  if (mode != 0 && mode != 1) {
    SetErrorText("Bad file mode");
    return;
  }
  m_fd = mode == 0 ? open(fileName.c_str(), O_RDONLY | O_CLOEXEC)
                   : open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_fd < 0) {
    SetErrorText("Can not open DllFileName");
    return;
  }
  {
    std::lock_guard<std::mutex> lk(Shared().lock);
    Shared().lineState = 63;
    Shared().prevLineState = 63;
    m_ready = true;
  }
  m_speedText = "115200";
  if (options.startThread) {
    try {
      m_thread = std::thread([this] { ThreadMain(); });
    } catch (const std::system_error&) {
      SetErrorText("CreateThread LowLevelError");
      std::lock_guard<std::mutex> lk(Shared().lock);
      m_ready = false;
      close(m_fd);
      m_fd = -1;
      return;
    }
  }
  SetInitedFlag(true);
}

CDisk::~CDisk() {
  {
    std::lock_guard<std::mutex> lk(m_wakeLock);
    m_stop = true;
  }
  m_wakeCv.notify_all();
  if (m_thread.joinable()) m_thread.join();
  if (m_fd >= 0) close(m_fd);
}

bool CDisk::IsInited() {
  std::lock_guard<std::mutex> lk(Shared().lock);
  return m_ready;
}

void CDisk::Wake() {
  {
    std::lock_guard<std::mutex> lk(m_wakeLock);
    m_wake = true;
  }
  m_wakeCv.notify_all();
}

uint32_t CDisk::Cycle() {
  auto& sh = Shared();
  uint32_t moved = 0;
  if (m_mode == 0) {
    while (!m_eof) {
      char* dst;
      uint32_t room;
      {
        std::lock_guard<std::mutex> lk(sh.lock);
        room = sh.rx.WritableContiguous();
        dst = sh.rx.WritePtr();
      }
      if (room == 0) break;
      ssize_t n = read(m_fd, dst, room);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_eof = true;  // end of file, or a file that cannot be read further
        break;
      }
      RxCommit(static_cast<uint32_t>(n));
      moved += static_cast<uint32_t>(n);
    }
  } else {
    // The bytes leave the ring only as far as the file took them: a write
    // that fails (disk full) leaves the rest queued for the next cycle.
    std::vector<char> buf;
    for (;;) {
      uint32_t n, flushes;
      {
        std::lock_guard<std::mutex> lk(sh.lock);
        n = std::min(sh.tx.Held(), kChunk);
        if (n == 0) break;
        buf.resize(n);
        sh.tx.CopyOut(sh.tx.read, buf.data(), n);
        flushes = sh.txFlushes;
      }
      size_t off = 0;
      bool failed = false;
      while (off < n) {
        ssize_t w = write(m_fd, buf.data() + off, n - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          failed = true;
          break;
        }
        off += static_cast<size_t>(w);
      }
      {
        std::lock_guard<std::mutex> lk(sh.lock);
        // A flush meanwhile has dropped these bytes already; what was
        // written since belongs to the new ones.
        if (sh.txFlushes == flushes) sh.tx.CommitRead(static_cast<uint32_t>(off));
      }
      moved += static_cast<uint32_t>(off);
      if (failed) {
        RecordThreadError(kErrIo, 0);
        return moved;
      }
    }
  }
  return moved;
}

void CDisk::ThreadMain() {
  if (m_mode == 0) {
    // The channel flushes its rings as the last step of its open; replaying
    // before that would throw the start of the file away. Its flush (or any
    // Read) wakes us; without one the replay starts after the idle wait.
    std::unique_lock<std::mutex> lk(m_wakeLock);
    m_wakeCv.wait_for(lk, kIdleWait, [this] { return m_stop || m_wake; });
    if (m_stop) return;
    m_wake = false;
  }
  for (;;) {
    Cycle();
    std::unique_lock<std::mutex> lk(m_wakeLock);
    m_wakeCv.wait_for(lk, kIdleWait, [this] { return m_stop || m_wake; });
    if (m_stop) return;
    m_wake = false;
  }
}

int CDisk::SetLines(int mask) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState |= mask & 0x3C;
  return 0;
}

int CDisk::ClearLines(int mask) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState &= ~(mask & 0x3C);
  return 0;
}

int CDisk::GetLineStatus(int* word) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  if (word) *word = Shared().lineState;
  return 0;
}

int CDisk::SetModuleLines(int bits) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState |= bits;
  return 0;
}

int CDisk::ClearModuleLines(int bits) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState &= ~bits;
  return 0;
}

int CDisk::GetModuleLines(int* bits) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  if (bits) *bits = Shared().lineState;
  return 0;
}
