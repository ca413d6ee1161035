#include "device/hidraw_monitor.h"

namespace fu {

// Placeholder until the libudev monitor lands: no notices.
struct HidrawMonitor::Impl {};
HidrawMonitor::HidrawMonitor() : impl_(nullptr) {}
HidrawMonitor::~HidrawMonitor() = default;
int HidrawMonitor::FileDescriptor() const {
    return -1;
}
std::vector<DeviceNotice> HidrawMonitor::ReadNotices() {
    return {};
}

}  // namespace fu
