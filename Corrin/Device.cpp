#include "Device.h"

#include <algorithm>

CDevice::CDevice() : m_shared(std::make_unique<DeviceSharedBlock>()) {
  if (!m_shared->tx.Allocated() || !m_shared->rx.Allocated()) {
    m_noRings = true;
    SetErrorText("HeapAlloc LowLevelError");
  }
}

CDevice::~CDevice() {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  m_inited = false;
}

std::string CDevice::ErrorText() const {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  return m_errorText;
}

void CDevice::SetErrorText(const std::string& message) {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  m_errorText = " - " + message;
  if (m_errorText.size() > kErrorTextMax) m_errorText.resize(kErrorTextMax);
}

uint32_t CDevice::RxPut(const char* data, uint32_t n) {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  n = std::min(n, m_shared->rx.Free());
  if (n == 0) return 0;
  m_shared->rx.Put(data, n);
  ++m_shared->rxGeneration;
  m_shared->rxEvent.notify_all();
  return n;
}

void CDevice::RxCommit(uint32_t n) {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  m_shared->rx.CommitWrite(n);
  ++m_shared->rxGeneration;
  m_shared->rxEvent.notify_all();
}

uint32_t CDevice::TxTake(char* dst, uint32_t max) {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  uint32_t n = std::min(max, m_shared->tx.Held());
  if (n) m_shared->tx.Get(dst, n);
  return n;
}

uint32_t CDevice::RxFree() {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  return m_shared->rx.Free();
}

uint32_t CDevice::TxHeld() {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  return m_shared->tx.Held();
}

void CDevice::RecordThreadError(int bits, int line) {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  m_shared->threadErrorCode |= bits;
  m_shared->threadErrorLine = line;
}

void CDevice::SignalRx() {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  ++m_shared->rxGeneration;
  m_shared->rxEvent.notify_all();
}

void CDevice::MarkPortLost(const std::string& reason) {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  if (m_shared->portLost.empty()) m_shared->portLost = reason.empty() ? "unknown reason" : reason;
}

std::string CDevice::PortLostReason() {
  std::lock_guard<std::mutex> lk(m_shared->lock);
  return m_shared->portLost;
}
