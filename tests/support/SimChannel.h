#pragma once
// A serial channel to the simulated module's pseudo-terminal, set up as
// Connect sets up a serial port: 115200 baud, N81, no flow control.

#include <chrono>
#include <memory>
#include <string>

#include "AtChannel.h"
#include "ChnlConfig.h"

inline CChnlConfig SimPortConfig(const std::string& port) {
  CChnlConfig cfg;
  cfg.ChnlType = kChnlSerial;
  cfg.ChnlPort = port;
  cfg.ChnlSpeed = "115200";
  cfg.ChnlFormat = "N81";
  cfg.ChnlFlow = "N";
  return cfg;
}

inline std::shared_ptr<CAtChannel> OpenSimChannel(const std::string& port) {
  return std::make_shared<CAtChannel>(SimPortConfig(port));
}

// Reads until n bytes came or the deadline passed.
inline std::string ReadFromChannel(CAtChannel& ch, size_t n, int deadlineMs = 10000) {
  std::string all, part;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  while (all.size() < n && std::chrono::steady_clock::now() < end) {
    if (ch.Read(part, 1 << 20) > 0)
      all += part;
    else
      ch.WaitRx(100);
  }
  return all;
}
