#pragma once
// Wall-clock time as the log panes and the log file show it. The clock is
// injected so that tests see fixed prefixes.

#include <string>

struct LocalTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class ILocalClock {
 public:
  virtual ~ILocalClock() = default;
  virtual LocalTime Now() = 0;
};

// The system's local time zone.
class SystemLocalClock final : public ILocalClock {
 public:
  LocalTime Now() override;
  static SystemLocalClock& Instance();
};

// "hh:mm:ss.mmm- ": 14 characters.
std::string TimePrefix(const LocalTime& t);
// 14 blanks, so that unstamped lines line up under stamped ones.
inline const std::string& BlankPrefix() {
  static const std::string s(14, ' ');
  return s;
}
// "dd/mm/yyyy hh:mm:ss.mmm " of a log-file line.
std::string LogDatePrefix(const LocalTime& t);
