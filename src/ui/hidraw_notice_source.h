// @brief Device-change notices from the platform's hidraw monitor, read on the event loop.
#pragma once

#include <QSocketNotifier>
#include <memory>

#include "device/device_notice_source.h"
#include "device/hidraw_monitor.h"

namespace fu {

/// Watches the monitor's descriptor; when no monitor could be made, no notice ever comes.
class HidrawNoticeSource final : public DeviceNoticeSource {
  public:
    HidrawNoticeSource();
    ~HidrawNoticeSource() override;

    void Register(Handler handler) override;
    void Unregister() override;

  private:
    void Drain();

    HidrawMonitor monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
    Handler handler_;
};

}  // namespace fu
