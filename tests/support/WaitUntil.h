#pragma once
// Waits for another thread to reach a state that the test cannot step it to.
// Bounded in real time, not in a count of spins: a loaded machine can spend
// any number of spins before the other thread runs.

#include <chrono>
#include <thread>

template <class Pred>
bool WaitUntil(Pred pred, int boundMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}
