#include "device/hidapi_backend.h"

#include <hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace fu {
namespace {

class HidapiDevice final : public HidDevice {
  public:
    explicit HidapiDevice(hid_device* device) : device_(device) {}
    ~HidapiDevice() override { hid_close(device_); }
    HidapiDevice(const HidapiDevice&) = delete;
    HidapiDevice& operator=(const HidapiDevice&) = delete;

    // hidraw writes are synchronous and bounded by the kernel's own transfer time-out, so
    // `limit` cannot be applied here.
    WriteStatus Write(std::span<const std::uint8_t> report, std::chrono::milliseconds) override {
        return hid_write(device_, report.data(), report.size()) < 0 ? WriteStatus::Failed
                                                                    : WriteStatus::Written;
    }

    ReadReport Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds limit) override {
        if (buffer.size() < 2) return {ReadOutcome::ReadFailed, 0};
        // hidraw delivers reports of a device without numbered reports without the ID byte;
        // put the ID byte 0 in front so callers always see the whole report.
        const auto ms = std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, INT_MAX);
        const int n =
            hid_read_timeout(device_, buffer.data() + 1, buffer.size() - 1, static_cast<int>(ms));
        if (n < 0) return {ReadOutcome::ReadFailed, 0};
        if (n == 0) return {ReadOutcome::ReadPending, 0};
        buffer[0] = 0;
        return {ReadOutcome::ReadCompleted, static_cast<std::size_t>(n) + 1};
    }

  private:
    hid_device* device_;
};

}  // namespace

HidapiBackend::HidapiBackend() {
    hid_init();
}
HidapiBackend::~HidapiBackend() {
    hid_exit();
}

std::vector<HidInterfaceInfo> HidapiBackend::ListInterfaces() {
    std::vector<HidInterfaceInfo> list;
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* info = all; info != nullptr; info = info->next) {
        if (info->path == nullptr) continue;
        const std::string path = info->path;
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&](const HidInterfaceInfo& i) { return i.path == path; });
        if (!listed) list.push_back({path, info->vendor_id, info->product_id});
    }
    hid_free_enumeration(all);
    return list;
}

std::unique_ptr<HidDevice> HidapiBackend::Open(const std::string& path, OpenFailure& failure) {
    errno = 0;
    hid_device* device = hid_open_path(path.c_str());
    if (device != nullptr) {
        failure = OpenFailure::None;
        return std::make_unique<HidapiDevice>(device);
    }
    // hidapi may overwrite errno on its way out; the node's own permissions settle it then.
    // (A path that is not a device node, as with the libusb backend, is simply Other.)
    const bool refused =
        errno == EACCES || errno == EPERM ||
        (access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM));
    failure = refused ? OpenFailure::NotAllowed : OpenFailure::Other;
    return nullptr;
}

}  // namespace fu
