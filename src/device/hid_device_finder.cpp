#include "device/hid_device_finder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fu {

std::unique_ptr<HidDevice> FindHidDevice(HidBackend& backend, long vendorId, long productId) {
    OpenFailure ignored = OpenFailure::None;
    return FindHidDevice(backend, vendorId, productId, ignored);
}

std::unique_ptr<HidDevice> FindHidDevice(HidBackend& backend, long vendorId, long productId,
                                         OpenFailure& failure) {
    failure = OpenFailure::None;
    return backend.OpenFirstMatch(vendorId, productId, failure);
}

std::unique_ptr<HidDevice> HidBackend::OpenFirstMatch(long vendorId, long productId,
                                                      OpenFailure& failure) {
    HidBackend& backend = *this;
    failure = OpenFailure::None;
    // Wider IDs can never equal a 16-bit one; the list is still walked as a miss would be.
    const bool inRange =
        vendorId >= 0 && vendorId <= 0xFFFF && productId >= 0 && productId <= 0xFFFF;
    std::vector<std::string> seen;
    for (const HidInterfaceInfo& info : backend.ListInterfaces()) {
        // A platform may list one path once per top-level usage; each path is one interface.
        if (std::find(seen.begin(), seen.end(), info.path) != seen.end()) continue;
        if (static_cast<int>(seen.size()) == MaxExaminedInterfaces) break;
        seen.push_back(info.path);
        // Only matching interfaces are opened: opening every HID device needs rights a desktop
        // user lacks, and disturbs devices that are not ours.
        if (!inRange || info.vendorId != vendorId || info.productId != productId) continue;
        OpenFailure why = OpenFailure::None;
        if (auto device = backend.Open(info.path, why)) {
            failure = OpenFailure::None;
            return device;
        }
        if (failure != OpenFailure::NotAllowed) failure = why;
    }
    return nullptr;
}

}  // namespace fu
