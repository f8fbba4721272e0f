#include "PtyDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ChnlConfig.h"
#include "DeviceFactory.h"

PtyDevice::PtyDevice(const std::string& path) {
  SetKind(kDeviceSerial);
  m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (m_fd < 0) {
    SetErrorText(std::strerror(errno));
    return;
  }
  termios t{};
  if (::tcgetattr(m_fd, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(m_fd, TCSANOW, &t);
  }
  m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  SetInitedFlag(true);
  m_thread = std::thread([this] { Run(); });
}

PtyDevice::~PtyDevice() {
  m_stop = true;
  NotifyTxQueued();
  if (m_thread.joinable()) m_thread.join();
  if (m_fd >= 0) ::close(m_fd);
  if (m_wake >= 0) ::close(m_wake);
}

void PtyDevice::NotifyTxQueued() {
  if (m_wake < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
}

void PtyDevice::Run() {
  char buf[65536];
  std::string pending;  // taken from the ring, not yet written
  while (!m_stop) {
    if (pending.empty()) {
      pending.resize(sizeof buf);
      pending.resize(TxTake(pending.data(), sizeof buf));
    }
    const bool roomForRx = RxFree() > 0;
    pollfd fds[2] = {{m_fd, static_cast<short>((roomForRx ? POLLIN : 0) | (pending.empty() ? 0 : POLLOUT)), 0},
                     {m_wake, POLLIN, 0}};
    if (::poll(fds, 2, 100) < 0 && errno != EINTR) break;
    if (fds[1].revents & POLLIN) {
      uint64_t v;
      [[maybe_unused]] ssize_t n = ::read(m_wake, &v, sizeof v);
    }
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(m_fd, buf, std::min<size_t>(sizeof buf, RxFree()));
      if (n > 0) RxPut(buf, static_cast<uint32_t>(n));
    }
    if (!pending.empty() && (fds[0].revents & POLLOUT)) {
      const ssize_t n = ::write(m_fd, pending.data(), pending.size());
      if (n > 0) pending.erase(0, static_cast<size_t>(n));
    }
  }
}

PtyPair::PtyPair() {
  int slave = -1;
  char name[256] = {};
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
  termios t{};
  if (::tcgetattr(master, &t) == 0) {
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
  }
  slavePath = name;
  m_slave = slave;  // kept open so that the master never sees a hang-up
  OverrideDeviceFactory(kType, [](const CChnlConfig& cfg) { return std::make_unique<PtyDevice>(cfg.ChnlPort); });
}

PtyPair::~PtyPair() {
  OverrideDeviceFactory(kType, {});
  if (master >= 0) ::close(master);
  if (m_slave >= 0) ::close(m_slave);
}
