// Port settings through termios2 (TCGETS2/TCSETS2), so that rates without a
// B-constant (BOTHER) work and a port left at such a rate can still be
// changed. Kept apart from <termios.h>, whose struct termios clashes with
// the kernel's.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "SerialPort.h"

namespace {

struct BaudCode {
  uint32_t rate;
  unsigned code;
};
constexpr BaudCode kBauds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

bool PortT2GetState(int fd, PortState& s) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  s.baud = t.c_ospeed;
  if (!(t.c_cflag & PARENB))
    s.parity = kParityNone;
  else if (t.c_cflag & CMSPAR)
    s.parity = (t.c_cflag & PARODD) ? kParityMark : kParitySpace;
  else
    s.parity = (t.c_cflag & PARODD) ? kParityOdd : kParityEven;
  switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
  s.ctsFlow = (t.c_cflag & CRTSCTS) != 0;
  s.xonXoff = (t.c_iflag & IXON) != 0;
  s.xonChar = static_cast<char>(t.c_cc[VSTART]);
  s.xoffChar = static_cast<char>(t.c_cc[VSTOP]);
  return true;
}

bool PortT2SetState(int fd, const PortState& s) {
  if (s.dataBits < 5 || s.dataBits > 8) {
    errno = EINVAL;
    return false;
  }
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~(PARENB | PARODD | CMSPAR | CSIZE | CSTOPB | CRTSCTS);
  switch (s.parity) {
    case kParityOdd: t.c_cflag |= PARENB | PARODD; break;
    case kParityEven: t.c_cflag |= PARENB; break;
    case kParityMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case kParitySpace: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  static constexpr unsigned kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[s.dataBits - 5];
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  if (s.ctsFlow) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (s.xonXoff) t.c_iflag |= IXON | IXOFF;
  t.c_cc[VSTART] = static_cast<unsigned char>(s.xonChar);
  t.c_cc[VSTOP] = static_cast<unsigned char>(s.xoffChar);
  // A baud of 0 keeps the current rate (B0 would drop the line).
  if (s.baud != 0) {
    unsigned code = BOTHER;
    for (const BaudCode& b : kBauds)
      if (b.rate == s.baud) code = b.code;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= code;  // input rate follows the output rate
    t.c_ospeed = s.baud;
    t.c_ispeed = s.baud;
  }
  return ioctl(fd, TCSETS2, &t) == 0;
}

bool PortT2ApplyModes(int fd, unsigned iflag, unsigned oflag, unsigned cflag, unsigned lflag,
                      const unsigned char* cc, size_t ncc) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  const unsigned speedBits = CBAUD | (CBAUD << IBSHIFT);
  t.c_iflag = iflag;
  t.c_oflag = oflag;
  t.c_cflag = (cflag & ~speedBits) | (t.c_cflag & speedBits);
  t.c_lflag = lflag;
  for (size_t i = 0; i < ncc && i < NCCS; ++i) t.c_cc[i] = cc[i];
  return ioctl(fd, TCSETS2, &t) == 0;
}
