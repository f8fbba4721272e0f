#pragma once
// Tells when a USB device, a disk, a HID device or a network interface comes
// or goes, through a libudev monitor on the event loop. Each event names the
// device (model from udev, else "Unknown"); virtual devices are not looked up.

#include <QObject>
#include <QString>

#include <map>
#include <string>

class QSocketNotifier;
struct udev;
struct udev_monitor;

class CDeviceWatcher : public QObject {
  Q_OBJECT
 public:
  // source: the netlink event source, "udev" (processed events) in the program.
  explicit CDeviceWatcher(QObject* parent = nullptr, std::string source = "udev");
  ~CDeviceWatcher() override;

  // Starts watching. False with a reason in error when it cannot.
  bool Start(QString* error);
  bool IsRunning() const { return m_notifier != nullptr; }

  // The device's display name from its udev properties.
  static QString DeviceName(const std::map<std::string, std::string>& properties);

 signals:
  // arrived: true on arrival, false on removal. id: the device path in sysfs.
  void DeviceChanged(bool arrived, const QString& id, const QString& name);

 private:
  void OnReadable();
  void Stop();

  std::string m_source;
  udev* m_udev = nullptr;
  udev_monitor* m_monitor = nullptr;
  QSocketNotifier* m_notifier = nullptr;
};
