#include "DeviceFactory.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_overridesLock;
std::map<int, DeviceFactoryFn>& Overrides() {
  static std::map<int, DeviceFactoryFn> m;
  return m;
}

// Stands for a device kind this build cannot open yet: never inited, with
// the reason in its error text.
class CUnavailableDevice final : public CDevice {
 public:
  CUnavailableDevice(int kind, const std::string& what) {
    SetKind(kind);
    SetErrorText(what + " is not available in this build");
  }
  bool IsInited() override { return false; }
};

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

#include "Spi.h"  // CIMCSpi for kChnlSpi

std::unique_ptr<CDevice> MakeDevice(const CChnlConfig& cfg) {
  {
    std::lock_guard<std::mutex> lk(g_overridesLock);
    auto it = Overrides().find(cfg.ChnlType);
    if (it != Overrides().end()) return it->second(cfg);
  }
  switch (cfg.ChnlType) {
    case kChnlSerial:
      return std::make_unique<CUnavailableDevice>(kDeviceSerial, "Serial port");
    case kChnlCmux:
      return std::make_unique<CUnavailableDevice>(kDeviceCmux, "Multiplexer channel");
    case kChnlUsb:
      return std::make_unique<CUnavailableDevice>(kDeviceUsb, "USB port");
    case kChnlFile:
      return std::make_unique<CUnavailableDevice>(kDeviceFile, "File device");
    case kChnlSpi:
      return std::make_unique<CIMCSpi>(cfg.ChnlPort);
    default:
      return nullptr;
  }
}
