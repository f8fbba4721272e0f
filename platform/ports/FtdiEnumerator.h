#pragma once
// What the Settings window asks the FTDI library when the SPI bridge entry
// is chosen. The real one wraps libftdi1; tests use a fake.

#include <string>

class IFtdiEnumerator {
 public:
  virtual ~IFtdiEnumerator() = default;
  // Each returns a status: 0 on success, any other value is a failure.
  virtual int LibraryVersion(std::string& text) = 0;
  virtual int DeviceCount(int& count) = 0;
  virtual int DeviceDescription(int index, std::string& description) = 0;
};
