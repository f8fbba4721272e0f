#pragma once
// A port that fails as real ones do, at seeded random points: it wraps a
// real port (a pseudo-terminal in tests) and, per call, may
//   - read fewer bytes than are waiting (a driver hands them in pieces),
//   - fail a read with EIO (the adapter pulled),
//   - take nothing on a write with EAGAIN (the driver's queue is full),
//   - take only part of a write (a short write),
//   - fail a write with EIO.
// After an injected EIO the port stays failed (every read and write gives
// EIO), as a pulled adapter does.
// A raw terminal's read returns 0 when nothing waits, never EAGAIN, so no
// EAGAIN is injected on reads. Everything the program read and wrote is
// kept, for comparing with what the module sent and got.

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "SerialPort.h"

struct FaultPlan {
  // Chances per call, in parts per million.
  uint32_t shortReadPpm = 0;
  uint32_t readEioPpm = 0;
  uint32_t writeEagainPpm = 0;
  uint32_t shortWritePpm = 0;
  uint32_t writeEioPpm = 0;
  uint64_t seed = 1;
};

// Shared by the test and the ports it opens (one per Connect).
class FaultControl {
 public:
  explicit FaultControl(FaultPlan plan) : m_plan(plan), m_rng(plan.seed) {}
  struct Counts {
    uint64_t shortReads = 0, readEio = 0, writeEagain = 0, shortWrites = 0, writeEio = 0;
    uint64_t Total() const { return shortReads + readEio + writeEagain + shortWrites + writeEio; }
  };
  Counts Faults() const;
  // What the ports returned from reads and took in writes, since the
  // last Take (a connection's worth when taken at each Connect).
  std::string TakeRead();
  std::string TakeWritten();
  // Read-side EIO and write-side EIO switched off or on (e.g. while a
  // test wants a connection to stay up).
  void SetLossFaults(bool on);
  void SetEnabled(bool on);

  // For FaultPort.
  enum class Fault { None, Short, Eagain, Eio };
  Fault NextRead(size_t size, size_t* cut);
  Fault NextWrite(size_t size, size_t* cut);
  void Read(const char* bytes, size_t n, bool cutShort);
  void Wrote(const char* bytes, size_t n);

 private:
  bool Draw(uint32_t ppm);
  mutable std::mutex m_mu;
  FaultPlan m_plan;
  std::mt19937_64 m_rng;
  bool m_enabled = true;
  bool m_lossFaults = true;
  Counts m_counts;
  std::string m_read, m_written;
};

class FaultPort : public ISerialPort {
 public:
  FaultPort(std::unique_ptr<ISerialPort> inner, std::shared_ptr<FaultControl> control)
      : m_inner(std::move(inner)), m_control(std::move(control)) {}
  int Fd() const override { return m_inner->Fd(); }
  bool GetState(PortState& s) override { return m_inner->GetState(s); }
  bool SetState(const PortState& s) override { return m_inner->SetState(s); }
  bool MakeRaw() override { return m_inner->MakeRaw(); }
  bool Purge() override { return m_inner->Purge(); }
  bool SetModem(int bits, bool on) override { return m_inner->SetModem(bits, on); }
  bool GetModem(int* bits) override { return m_inner->GetModem(bits); }
  bool GetCounters(PortCounters& c) override { return m_inner->GetCounters(c); }
  int OutQueued() override { return m_inner->OutQueued(); }
  ssize_t Read(char* buffer, size_t size) override;
  ssize_t Write(const char* bytes, size_t size) override;

 private:
  std::unique_ptr<ISerialPort> m_inner;
  std::shared_ptr<FaultControl> m_control;
  bool m_gone = false;
};
