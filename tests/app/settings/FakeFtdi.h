#pragma once
// A scripted FTDI library: fixed statuses and device count.

#include <string>

#include "FtdiEnumerator.h"

class FakeFtdi : public IFtdiEnumerator {
 public:
  int LibraryVersion(std::string& text) override {
    ++versionCalls;
    if (versionStatus == 0) text = "1.5";
    return versionStatus;
  }
  int DeviceCount(int& count) override {
    ++countCalls;
    if (countStatus == 0) count = devices;
    return countStatus;
  }
  int DeviceDescription(int index, std::string& description) override {
    if (index < 0 || index >= devices) return 1;
    description = "Bridge " + std::to_string(index);
    return 0;
  }

  int versionStatus = 0;
  int countStatus = 0;
  int devices = 0;
  int versionCalls = 0;
  int countCalls = 0;
};
