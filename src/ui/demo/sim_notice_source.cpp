#include "ui/demo/sim_notice_source.h"

namespace fu {

SimNoticeSource::SimNoticeSource(SimulatedController& controller) : controller_(controller) {
    controller_.AddObserver(*this);
}

SimNoticeSource::~SimNoticeSource() {
    controller_.RemoveObserver(*this);
}

void SimNoticeSource::Register(Handler handler) {
    handler_ = std::move(handler);
}

void SimNoticeSource::Unregister() {
    handler_ = nullptr;
}

void SimNoticeSource::Post(DeviceNotice notice) {
    // Never handled inside the sim's own call: the window may be in the middle of an exchange.
    QMetaObject::invokeMethod(
        &receiver_,
        [this, notice] {
            if (Handler handler = handler_) handler(notice);
        },
        Qt::QueuedConnection);
}

void SimNoticeSource::DeviceArrived(UsbForm) {
    Post(DeviceNotice::InterfaceArrival);
}

void SimNoticeSource::DeviceRemoved(UsbForm) {
    Post(DeviceNotice::Removal);
}

}  // namespace fu
