#include "FaultPort.h"

#include <algorithm>
#include <cerrno>
#include <utility>

bool FaultControl::Draw(uint32_t ppm) { return ppm && m_rng() % 1000000 < ppm; }

FaultControl::Counts FaultControl::Faults() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_counts;
}

std::string FaultControl::TakeRead() {
  std::lock_guard<std::mutex> lk(m_mu);
  return std::exchange(m_read, {});
}

std::string FaultControl::TakeWritten() {
  std::lock_guard<std::mutex> lk(m_mu);
  return std::exchange(m_written, {});
}

void FaultControl::SetLossFaults(bool on) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_lossFaults = on;
}

void FaultControl::SetEnabled(bool on) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_enabled = on;
}

FaultControl::Fault FaultControl::NextRead(size_t size, size_t* cut) {
  std::lock_guard<std::mutex> lk(m_mu);
  if (!m_enabled) return Fault::None;
  if (m_lossFaults && Draw(m_plan.readEioPpm)) {
    ++m_counts.readEio;
    return Fault::Eio;
  }
  if (size > 1 && Draw(m_plan.shortReadPpm)) {
    // A driver hands bytes over in pieces of a few dozen.
    *cut = 1 + m_rng() % std::min<size_t>(size - 1, 64);
    return Fault::Short;  // counted when bytes were there to cut
  }
  return Fault::None;
}

FaultControl::Fault FaultControl::NextWrite(size_t size, size_t* cut) {
  std::lock_guard<std::mutex> lk(m_mu);
  if (!m_enabled) return Fault::None;
  if (m_lossFaults && Draw(m_plan.writeEioPpm)) {
    ++m_counts.writeEio;
    return Fault::Eio;
  }
  if (Draw(m_plan.writeEagainPpm)) {
    ++m_counts.writeEagain;
    return Fault::Eagain;
  }
  if (size > 1 && Draw(m_plan.shortWritePpm)) {
    ++m_counts.shortWrites;
    *cut = 1 + m_rng() % (size - 1);
    return Fault::Short;
  }
  return Fault::None;
}

void FaultControl::Read(const char* bytes, size_t n, bool cutShort) {
  std::lock_guard<std::mutex> lk(m_mu);
  if (cutShort) ++m_counts.shortReads;
  m_read.append(bytes, n);
}

void FaultControl::Wrote(const char* bytes, size_t n) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_written.append(bytes, n);
}

ssize_t FaultPort::Read(char* buffer, size_t size) {
  size_t cut = size;
  if (m_gone) return errno = EIO, -1;
  switch (m_control->NextRead(size, &cut)) {
    case FaultControl::Fault::Eio:
      m_gone = true;
      errno = EIO;
      return -1;
    default:
      break;
  }
  const ssize_t n = m_inner->Read(buffer, cut);
  if (n > 0) {
    // A cut that left bytes behind counts; one past what waited did nothing.
    m_control->Read(buffer, static_cast<size_t>(n), cut < size && static_cast<size_t>(n) == cut);
  }
  return n;
}

ssize_t FaultPort::Write(const char* bytes, size_t size) {
  size_t cut = size;
  if (m_gone) return errno = EIO, -1;
  switch (m_control->NextWrite(size, &cut)) {
    case FaultControl::Fault::Eio:
      m_gone = true;
      errno = EIO;
      return -1;
    case FaultControl::Fault::Eagain:
      errno = EAGAIN;
      return -1;
    default:
      break;
  }
  const ssize_t n = m_inner->Write(bytes, cut);
  if (n > 0) m_control->Wrote(bytes, static_cast<size_t>(n));
  return n;
}
