#include "device/hidraw_monitor.h"

#include <libudev.h>
#include <unistd.h>

#include <cstring>

namespace fu {
namespace {

// udev's events come once its rules have run, so a new node already carries the seated user's
// access when the window looks. Without a udev daemon (containers, a bare initramfs) nobody
// re-broadcasts the kernel's uevents on udev's group, so listen to the kernel's own.
const char* EventSource() {
    return access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel";
}

}  // namespace

struct HidrawMonitor::Impl {
    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        if (monitor != nullptr) udev_monitor_unref(monitor);
        if (context != nullptr) udev_unref(context);
    }

    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
};

HidrawMonitor::HidrawMonitor() : impl_(std::make_unique<Impl>()) {
    impl_->context = udev_new();
    if (impl_->context == nullptr) return;
    udev_monitor* monitor = udev_monitor_new_from_netlink(impl_->context, EventSource());
    if (monitor == nullptr) return;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        return;
    }
    impl_->monitor = monitor;
}

HidrawMonitor::~HidrawMonitor() = default;

int HidrawMonitor::FileDescriptor() const {
    return impl_->monitor != nullptr ? udev_monitor_get_fd(impl_->monitor) : -1;
}

std::vector<DeviceNotice> HidrawMonitor::ReadNotices() {
    std::vector<DeviceNotice> notices;
    if (impl_->monitor == nullptr) return notices;
    // libudev's socket is non-blocking: receiving returns null once the queue is drained.
    while (udev_device* device = udev_monitor_receive_device(impl_->monitor)) {
        const char* action = udev_device_get_action(device);
        if (action != nullptr && std::strcmp(action, "add") == 0) {
            notices.push_back(DeviceNotice::InterfaceArrival);
        } else if (action != nullptr && std::strcmp(action, "remove") == 0) {
            notices.push_back(DeviceNotice::Removal);
        }
        udev_device_unref(device);
    }
    return notices;
}

}  // namespace fu
