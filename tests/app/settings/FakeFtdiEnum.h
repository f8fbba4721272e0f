#pragma once
// A scripted FTDI enumeration: fixed statuses and device count.

#include <string>
#include <vector>

#include "FtdiApi.h"

class FakeFtdiEnum : public IFtdiEnum {
 public:
  int GetLibraryVersion(std::string* text) override {
    ++versionCalls;
    if (versionStatus == 0) *text = "1.5";
    return versionStatus;
  }
  int CreateDeviceInfoList(uint32_t* count) override {
    ++countCalls;
    if (countStatus == 0) *count = static_cast<uint32_t>(devices);
    return countStatus;
  }
  int GetDeviceInfoList(std::vector<std::string>* descriptions) override {
    descriptions->clear();
    for (int i = 0; i < devices; ++i) descriptions->push_back("Bridge " + std::to_string(i));
    return 0;
  }

  int versionStatus = 0;
  int countStatus = 0;
  int devices = 0;
  int versionCalls = 0;
  int countCalls = 0;
};
