#pragma once
// Builds the device a channel asks for by ChnlType. Tests can put their own
// device behind any type.

#include <functional>
#include <memory>

#include "ChnlConfig.h"
#include "Device.h"

using DeviceFactoryFn = std::function<std::unique_ptr<CDevice>(const CChnlConfig&)>;

// Null when the type builds no device.
std::unique_ptr<CDevice> MakeDevice(const CChnlConfig& cfg);
// True when MakeDevice knows the type (built in or overridden).
bool IsKnownChnlType(int chnlType);

// Replaces the device for one type until reset with an empty function.
void OverrideDeviceFactory(int chnlType, DeviceFactoryFn fn);
