#include "LocalTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

LocalTime SystemLocalClock::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}

SystemLocalClock& SystemLocalClock::Instance() {
  static SystemLocalClock c;
  return c;
}

std::string TimePrefix(const LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d- ", t.hour, t.minute, t.second, t.millisecond);
  return buf;
}

std::string LogDatePrefix(const LocalTime& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d.%03d ", t.day, t.month, t.year, t.hour,
                t.minute, t.second, t.millisecond);
  return buf;
}
