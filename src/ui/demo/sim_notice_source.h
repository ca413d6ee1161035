// @brief Device-change notices from the simulated controller's arrivals and removals.
#pragma once

#include <QObject>

#include "device/device_notice_source.h"
#include "sim/simulated_controller.h"

namespace fu {

/// Turns the controller's arrivals and removals into the notices the hidraw monitor would give,
/// posted to the event loop as the platform's would be. Must not outlive the controller.
class SimNoticeSource final : public DeviceNoticeSource, private SimObserver {
  public:
    explicit SimNoticeSource(SimulatedController& controller);
    ~SimNoticeSource() override;
    SimNoticeSource(const SimNoticeSource&) = delete;
    SimNoticeSource& operator=(const SimNoticeSource&) = delete;

    void Register(Handler handler) override;
    void Unregister() override;

    /// Posts a notice as if the platform had reported one (e.g. another device's removal).
    void Post(DeviceNotice notice);

  private:
    void DeviceArrived(UsbForm form) override;
    void DeviceRemoved(UsbForm form) override;

    SimulatedController& controller_;
    QObject receiver_;  // pending deliveries die with it
    Handler handler_;
};

}  // namespace fu
