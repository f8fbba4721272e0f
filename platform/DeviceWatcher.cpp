#include "DeviceWatcher.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cerrno>
#include <cstring>

namespace {

struct Filter {
  const char* subsystem;
  const char* devtype;  // null: any
};

// USB devices, disks, HID devices and network interfaces.
constexpr Filter kFilters[] = {
    {"usb", "usb_device"},
    {"block", "disk"},
    {"hid", nullptr},
    {"net", nullptr},
};

}  // namespace

CDeviceWatcher::CDeviceWatcher(QObject* parent, std::string source)
    : QObject(parent), m_source(std::move(source)) {}

CDeviceWatcher::~CDeviceWatcher() { Stop(); }

QString CDeviceWatcher::DeviceName(const std::map<std::string, std::string>& properties) {
  for (const char* key : {"ID_MODEL_FROM_DATABASE", "ID_MODEL", "ID_MODEL_ENC"}) {
    auto it = properties.find(key);
    if (it != properties.end() && !it->second.empty()) return QString::fromStdString(it->second);
  }
  return QStringLiteral("Unknown");
}

bool CDeviceWatcher::Start(QString* error) {
  Stop();
  auto fail = [&](const char* what, int err) {
    if (error) *error = QString("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err)));
    Stop();
    return false;
  };
  m_udev = udev_new();
  if (!m_udev) return fail("udev_new()", errno ? errno : ENOMEM);
  m_monitor = udev_monitor_new_from_netlink(m_udev, m_source.c_str());
  if (!m_monitor) return fail("udev_monitor_new_from_netlink()", errno ? errno : EINVAL);
  for (const auto& f : kFilters) {
    int rc = udev_monitor_filter_add_match_subsystem_devtype(m_monitor, f.subsystem, f.devtype);
    if (rc < 0) return fail("udev_monitor_filter_add_match_subsystem_devtype()", -rc);
  }
  int rc = udev_monitor_enable_receiving(m_monitor);
  if (rc < 0) return fail("udev_monitor_enable_receiving()", -rc);
  int fd = udev_monitor_get_fd(m_monitor);
  if (fd < 0) return fail("udev_monitor_get_fd()", -fd);
  m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &CDeviceWatcher::OnReadable);
  return true;
}

void CDeviceWatcher::Stop() {
  delete m_notifier;
  m_notifier = nullptr;
  if (m_monitor) udev_monitor_unref(m_monitor);
  m_monitor = nullptr;
  if (m_udev) udev_unref(m_udev);
  m_udev = nullptr;
}

void CDeviceWatcher::OnReadable() {
  udev_device* dev = udev_monitor_receive_device(m_monitor);
  if (!dev) return;
  const char* action = udev_device_get_action(dev);
  const bool add = action && std::strcmp(action, "add") == 0;
  const bool remove = action && std::strcmp(action, "remove") == 0;
  const char* syspath = udev_device_get_devpath(dev);
  // Virtual devices have no hardware behind them; they are not looked up.
  if ((add || remove) && syspath && std::strncmp(syspath, "/devices/virtual/", 17) != 0) {
    std::map<std::string, std::string> props;
    for (udev_list_entry* e = udev_device_get_properties_list_entry(dev); e;
         e = udev_list_entry_get_next(e)) {
      props[udev_list_entry_get_name(e)] = udev_list_entry_get_value(e) ? udev_list_entry_get_value(e) : "";
    }
    emit DeviceChanged(add, QString::fromLocal8Bit(syspath), DeviceName(props));
  }
  udev_device_unref(dev);
}
