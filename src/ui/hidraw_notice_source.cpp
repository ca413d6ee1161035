#include "ui/hidraw_notice_source.h"

namespace fu {

HidrawNoticeSource::HidrawNoticeSource() {
    if (monitor_.FileDescriptor() < 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(monitor_.FileDescriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Drain(); });
}

HidrawNoticeSource::~HidrawNoticeSource() = default;

void HidrawNoticeSource::Register(Handler handler) {
    handler_ = std::move(handler);
}

void HidrawNoticeSource::Unregister() {
    handler_ = nullptr;
}

void HidrawNoticeSource::Drain() {
    // Always drained, registered or not: an unread socket would keep the notifier firing.
    for (DeviceNotice notice : monitor_.ReadNotices()) {
        // A copy: the handler may unregister itself (a close) while it runs.
        if (Handler handler = handler_) handler(notice);
    }
}

}  // namespace fu
