#include "DeviceFactory.h"

#include "CmuxChnl.h"
#include "Disk.h"
#include "Serial.h"
#include "Spi.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_overridesLock;
std::map<int, DeviceFactoryFn>& Overrides() {
  static std::map<int, DeviceFactoryFn> m;
  return m;
}

}  // namespace

void OverrideDeviceFactory(int chnlType, DeviceFactoryFn fn) {
  std::lock_guard<std::mutex> lk(g_overridesLock);
  if (fn)
    Overrides()[chnlType] = std::move(fn);
  else
    Overrides().erase(chnlType);
}

bool IsKnownChnlType(int chnlType) {
  {
    std::lock_guard<std::mutex> lk(g_overridesLock);
    if (Overrides().count(chnlType)) return true;
  }
  switch (chnlType) {
    case kChnlSerial:
    case kChnlCmux:
    case kChnlUsb:
    case kChnlFile:
    case kChnlSpi:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<CDevice> MakeDevice(const CChnlConfig& cfg) {
  {
    std::lock_guard<std::mutex> lk(g_overridesLock);
    auto it = Overrides().find(cfg.ChnlType);
    if (it != Overrides().end()) return it->second(cfg);
  }
  switch (cfg.ChnlType) {
    case kChnlSerial:
      return std::make_unique<CSerial>(cfg.ChnlPort, cfg.SerialBufferSize);
    case kChnlCmux:
      return std::make_unique<CCmuxChnl>();
    case kChnlUsb:
      return std::make_unique<CUsb>(cfg.ChnlPort);
    case kChnlFile:
      return std::make_unique<CDisk>(cfg.FileName, cfg.FileMode);
    case kChnlSpi:
      return std::make_unique<CIMCSpi>(cfg.ChnlPort);
    default:
      return nullptr;
  }
}
