#include "SerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <system_error>

// The settings go through termios2 in a unit of their own (rates without a
// B-constant): <asm/termbits.h> and <termios.h> cannot meet in one file.
bool PortT2GetState(int fd, PortState& s);
bool PortT2SetState(int fd, const PortState& s);
bool PortT2ApplyModes(int fd, unsigned iflag, unsigned oflag, unsigned cflag, unsigned lflag,
                      const unsigned char* cc, size_t ncc);

namespace {

class PosixPort final : public ISerialPort {
 public:
  explicit PosixPort(int fd) : m_fd(fd) {}
  ~PosixPort() override {
    if (m_fd >= 0) {
      flock(m_fd, LOCK_UN);
      ioctl(m_fd, TIOCNXCL);
      close(m_fd);
    }
  }

  int Fd() const override { return m_fd; }

  bool GetState(PortState& s) override { return PortT2GetState(m_fd, s); }
  bool SetState(const PortState& s) override { return PortT2SetState(m_fd, s); }

  bool MakeRaw() override {
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // Applied through termios2 so that a rate set there survives.
    return PortT2ApplyModes(m_fd, t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, t.c_cc, NCCS);
  }

  bool Purge() override { return tcflush(m_fd, TCIOFLUSH) == 0; }

  bool SetModem(int bits, bool on) override {
    return ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
  }

  bool GetModem(int* bits) override { return ioctl(m_fd, TIOCMGET, bits) == 0; }

  bool GetCounters(PortCounters& c) override {
    serial_icounter_struct ic{};
    if (ioctl(m_fd, TIOCGICOUNT, &ic) != 0) return false;
    c.overrun = static_cast<uint32_t>(ic.overrun);
    c.bufOverrun = static_cast<uint32_t>(ic.buf_overrun);
    c.parity = static_cast<uint32_t>(ic.parity);
    c.frame = static_cast<uint32_t>(ic.frame);
    c.brk = static_cast<uint32_t>(ic.brk);
    return true;
  }

  int OutQueued() override {
    int n = 0;
    return ioctl(m_fd, TIOCOUTQ, &n) == 0 ? n : -1;
  }

  ssize_t Read(char* buffer, size_t size) override { return read(m_fd, buffer, size); }
  ssize_t Write(const char* bytes, size_t size) override { return write(m_fd, bytes, size); }

 private:
  int m_fd;
};

}  // namespace

std::unique_ptr<ISerialPort> OpenPosixPort(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto fail = [fd](int err) {
    close(fd);
    errno = err;
    return nullptr;
  };
  if (!isatty(fd)) return fail(ENOTTY);
  // flock first: it refuses a second user even where TIOCEXCL does not
  // (a privileged process passes TIOCEXCL). A lock we cannot take means
  // someone else holds the port.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(EBUSY);
  if (ioctl(fd, TIOCEXCL) != 0) return fail(errno);
  return std::make_unique<PosixPort>(fd);
}

std::string OpenFailureReason(int err) {
  switch (err) {
    case 0: return "unknown reason";
    case EACCES:
      return std::generic_category().message(err) + ": add yourself to the dialout group";
    case EBUSY:
      return std::generic_category().message(err) + ": another program has the port open";
    case ENOTTY: return "Not a terminal device, so no serial port";
    default: return std::generic_category().message(err);
  }
}

std::string SerialPathFor(const std::string& portName) {
  if (portName.size() > 3 && (portName[0] == 'C' || portName[0] == 'c') &&
      (portName[1] == 'O' || portName[1] == 'o') && (portName[2] == 'M' || portName[2] == 'm')) {
    bool digits = true;
    for (size_t i = 3; i < portName.size(); ++i)
      digits = digits && std::isdigit(static_cast<unsigned char>(portName[i]));
    if (digits && portName.size() < 12) {
      long n = std::stol(portName.substr(3));
      if (n >= 1) return "/dev/ttyS" + std::to_string(n - 1);
    }
  }
  if (!portName.empty() && portName.find('/') == std::string::npos) return "/dev/" + portName;
  return portName;
}

int LineWordFromModem(int tiocm) {
  int word = 0;
  if (tiocm & kTiocmCts) word |= 4;
  if (tiocm & kTiocmDsr) word |= 8;
  if (tiocm & kTiocmCar) word |= 16;
  if (tiocm & kTiocmRng) word |= 32;
  return word;
}

uint32_t ParseSpeed(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint64_t v = 0;
  bool any = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    if (v > 0xFFFFFFFFull) return 0;
    any = true;
  }
  return any ? static_cast<uint32_t>(v) : 0;
}

FormatSpec ParseFormat(const std::string& text) {
  FormatSpec f;
  if (text.size() < 2) return f;  // N81
  switch (text[0]) {
    case 'E': f.parity = kParityEven; break;
    case 'O': f.parity = kParityOdd; break;
    case 'M': f.parity = kParityMark; break;
    case 'S': f.parity = kParitySpace; break;
    default: f.parity = kParityNone; break;
  }
  f.dataBits = text[1] - '0';
  f.ok = f.dataBits >= 5 && f.dataBits <= 8;
  f.stopBits = (text.size() > 2 && text[2] == '2') ? 2 : 1;
  return f;
}

FlowSpec ParseFlow(const std::string& text, bool withCtsLetter) {
  FlowSpec f;
  char c = text.empty() ? '\0' : text[0];
  if (c == 'H' || (withCtsLetter && c == 'C'))
    f.ctsFlow = true;
  else if (c == 'S')
    f.xonXoff = true;
  return f;
}
