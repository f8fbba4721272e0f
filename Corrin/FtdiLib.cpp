// The FTDI layer on libftdi1. Each open interface has a libftdi context of its
// own; the D2XX queue status is emulated with a software queue that a status
// call fills from the chip.

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#include "FtdiApi.h"

namespace {

// libusb reads 0 as "wait for ever": every transfer gets at least this bound.
// With the latency timer at 1 ms the chip answers an idle read within about a
// millisecond, so the floor only bounds a device that stopped answering.
constexpr int kMinUsbTimeoutMs = 10;
constexpr int kDefaultWriteTimeoutMs = 5000;

int UsbTimeout(uint32_t ms) {
  return static_cast<int>(std::clamp<uint32_t>(ms, kMinUsbTimeoutMs, 60000));
}

struct LibHandle {
  ftdi_context* ctx = nullptr;
  std::vector<uint8_t> queue;  // bytes fetched by a status call, not yet read
};

LibHandle* H(FtdiHandle h) { return static_cast<LibHandle*>(h); }

// Calls fn(dev, interfaceIndex, interfaceCount, description) for every
// interface of every FTDI chip on the bus. Returns a status.
int ForEachInterface(ftdi_context* ctx,
                     const std::function<bool(libusb_device*, int, int, const std::string&)>& fn) {
  ftdi_device_list* list = nullptr;
  int n = ftdi_usb_find_all(ctx, &list, 0, 0);  // 0, 0: every known FTDI product id
  if (n < 0) return kFtIoError;
  for (ftdi_device_list* d = list; d; d = d->next) {
    int interfaces = 1;
    libusb_config_descriptor* cfg = nullptr;
    if (libusb_get_config_descriptor(d->dev, 0, &cfg) == 0) {
      interfaces = std::clamp<int>(cfg->bNumInterfaces, 1, 4);
      libusb_free_config_descriptor(cfg);
    }
    char product[128] = {0};
    // Needs the device to be accessible (see the udev rule); otherwise the
    // description stays empty and the device is still counted.
    if (ftdi_usb_get_strings2(ctx, d->dev, nullptr, 0, product, sizeof product, nullptr, 0) < 0)
      product[0] = 0;
    bool stop = false;
    for (int i = 0; i < interfaces && !stop; ++i) {
      std::string desc = product;
      if (interfaces > 1) {
        desc += ' ';
        desc += static_cast<char>('A' + i);
      }
      stop = fn(d->dev, i, interfaces, desc);
    }
    if (stop) break;
  }
  ftdi_list_free(&list);
  return kFtOk;
}

class LibFtdi final : public IFtdiApi {
 public:
  int GetLibraryVersion(std::string* text) override {
    ftdi_version_info v = ftdi_get_library_version();
    *text = std::string("libftdi1 ") + (v.version_str ? v.version_str : "");
    return kFtOk;
  }

  int CreateDeviceInfoList(uint32_t* count) override {
    *count = 0;
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return kFtOtherError;  // no USB on this machine
    std::vector<std::string> found;
    int st = ForEachInterface(ctx, [&](libusb_device*, int, int, const std::string& desc) {
      found.push_back(desc);
      return false;
    });
    ftdi_free(ctx);
    if (st != kFtOk) return st;
    std::lock_guard<std::mutex> lk(m_listLock);
    m_list = std::move(found);
    *count = static_cast<uint32_t>(m_list.size());
    return kFtOk;
  }

  int GetDeviceInfoList(std::vector<std::string>* descriptions) override {
    std::lock_guard<std::mutex> lk(m_listLock);
    *descriptions = m_list;
    return kFtOk;
  }

  int OpenEx(const std::string& description, FtdiHandle* handle) override {
    *handle = nullptr;
    ftdi_context* ctx = ftdi_new();
    if (!ctx) return kFtDeviceNotFound;
    int st = kFtDeviceNotFound;
    int scan = ForEachInterface(ctx, [&](libusb_device* dev, int iface, int, const std::string& desc) {
      if (desc.empty() || desc != description) return false;
      if (ftdi_set_interface(ctx, static_cast<ftdi_interface>(INTERFACE_A + iface)) < 0 ||
          ftdi_usb_open_dev(ctx, dev) < 0) {
        st = kFtDeviceNotOpened;
      } else {
        st = kFtOk;
      }
      return true;
    });
    if (scan != kFtOk || st != kFtOk) {
      ftdi_free(ctx);
      return scan != kFtOk ? kFtDeviceNotFound : st;
    }
    ctx->usb_read_timeout = kMinUsbTimeoutMs;
    ctx->usb_write_timeout = kDefaultWriteTimeoutMs;
    auto* h = new LibHandle;
    h->ctx = ctx;
    *handle = h;
    return kFtOk;
  }

  int Close(FtdiHandle h) override {
    if (!h) return kFtInvalidHandle;
    ftdi_usb_close(H(h)->ctx);
    ftdi_free(H(h)->ctx);
    delete H(h);
    return kFtOk;
  }

  int ResetDevice(FtdiHandle h) override {
    if (!h) return kFtInvalidHandle;
    H(h)->queue.clear();
    return ftdi_usb_reset(H(h)->ctx) < 0 ? kFtIoError : kFtOk;
  }

  int GetQueueStatus(FtdiHandle h, uint32_t* rxBytes) override {
    *rxBytes = 0;
    if (!h) return kFtInvalidHandle;
    uint8_t buf[4096];
    int r = ftdi_read_data(H(h)->ctx, buf, sizeof buf);
    if (r < 0 && r != LIBUSB_ERROR_TIMEOUT) return kFtIoError;
    if (r > 0) H(h)->queue.insert(H(h)->queue.end(), buf, buf + r);
    *rxBytes = static_cast<uint32_t>(H(h)->queue.size());
    return kFtOk;
  }

  int Read(FtdiHandle h, void* buf, uint32_t n, uint32_t* got) override {
    *got = 0;
    if (!h) return kFtInvalidHandle;
    auto& q = H(h)->queue;
    uint32_t fromQueue = std::min<uint32_t>(n, static_cast<uint32_t>(q.size()));
    std::memcpy(buf, q.data(), fromQueue);
    q.erase(q.begin(), q.begin() + fromQueue);
    *got = fromQueue;
    if (fromQueue == n) return kFtOk;
    int r = ftdi_read_data(H(h)->ctx, static_cast<uint8_t*>(buf) + fromQueue,
                           static_cast<int>(n - fromQueue));
    if (r < 0 && r != LIBUSB_ERROR_TIMEOUT) return kFtIoError;
    if (r > 0) *got += static_cast<uint32_t>(r);
    return kFtOk;
  }

  int Write(FtdiHandle h, const void* buf, uint32_t n, uint32_t* written) override {
    *written = 0;
    if (!h) return kFtInvalidHandle;
    int r = ftdi_write_data(H(h)->ctx, static_cast<const uint8_t*>(buf), static_cast<int>(n));
    if (r < 0) return kFtIoError;
    *written = static_cast<uint32_t>(r);
    return kFtOk;
  }

  int Purge(FtdiHandle h, uint32_t mask) override {
    if (!h) return kFtInvalidHandle;
    int r = 0;
    if (mask & kFtPurgeRx) {
      H(h)->queue.clear();
      r |= ftdi_tciflush(H(h)->ctx);
    }
    if (mask & kFtPurgeTx) r |= ftdi_tcoflush(H(h)->ctx);
    return r < 0 ? kFtIoError : kFtOk;
  }

  int SetUSBParameters(FtdiHandle h, uint32_t inSize, uint32_t outSize) override {
    if (!h) return kFtInvalidHandle;
    if (ftdi_read_data_set_chunksize(H(h)->ctx, inSize) < 0 ||
        ftdi_write_data_set_chunksize(H(h)->ctx, outSize) < 0)
      return kFtIoError;
    return kFtOk;
  }

  int SetChars(FtdiHandle h, uint8_t eventChar, bool eventOn, uint8_t errorChar,
               bool errorOn) override {
    if (!h) return kFtInvalidHandle;
    if (ftdi_set_event_char(H(h)->ctx, eventChar, eventOn) < 0 ||
        ftdi_set_error_char(H(h)->ctx, errorChar, errorOn) < 0)
      return kFtIoError;
    return kFtOk;
  }

  int SetTimeouts(FtdiHandle h, uint32_t readMs, uint32_t writeMs) override {
    if (!h) return kFtInvalidHandle;
    H(h)->ctx->usb_read_timeout = UsbTimeout(readMs);
    H(h)->ctx->usb_write_timeout = UsbTimeout(writeMs);
    return kFtOk;
  }

  int SetLatencyTimer(FtdiHandle h, uint8_t ms) override {
    if (!h) return kFtInvalidHandle;
    return ftdi_set_latency_timer(H(h)->ctx, ms) < 0 ? kFtIoError : kFtOk;
  }

  int SetFlowControl(FtdiHandle h, uint16_t flow, uint8_t xon, uint8_t xoff) override {
    if (!h) return kFtInvalidHandle;
    int r;
    switch (flow) {
      case kFtFlowNone: r = ftdi_setflowctrl(H(h)->ctx, SIO_DISABLE_FLOW_CTRL); break;
      case kFtFlowRtsCts: r = ftdi_setflowctrl(H(h)->ctx, SIO_RTS_CTS_HS); break;
      case kFtFlowDtrDsr: r = ftdi_setflowctrl(H(h)->ctx, SIO_DTR_DSR_HS); break;
      case kFtFlowXonXoff: r = ftdi_setflowctrl_xonxoff(H(h)->ctx, xon, xoff); break;
      default: return kFtInvalidParameter;
    }
    return r < 0 ? kFtIoError : kFtOk;
  }

  int SetBitMode(FtdiHandle h, uint8_t mask, uint8_t mode) override {
    if (!h) return kFtInvalidHandle;
    return ftdi_set_bitmode(H(h)->ctx, mask, mode) < 0 ? kFtIoError : kFtOk;
  }

 private:
  std::mutex m_listLock;
  std::vector<std::string> m_list;
};

std::atomic<IFtdiApi*> g_override{nullptr};

}  // namespace

IFtdiApi& LibFtdiApi() {
  static LibFtdi api;
  return api;
}

IFtdiApi& FtdiApi() {
  IFtdiApi* o = g_override.load();
  return o ? *o : LibFtdiApi();
}

void SetFtdiApiOverride(IFtdiApi* api) { g_override.store(api); }

bool LibFtdiUsbAvailable() {
  ftdi_context* ctx = ftdi_new();
  if (!ctx) return false;
  ftdi_free(ctx);
  return true;
}
