/*
 * Presents the simulated controller to the host as HID interfaces that can be listed and opened. A
 * listing first lets the controller's due events happen, then merges its one interface, if
 * present, into those added by hand. An open tries the controller's two paths before the added
 * ones. A device on the controller holds an endpoint that the controller also reaches: reports
 * arrive in it, and its controller pointer goes null when the controller is destroyed.
 */
#include "sim/sim_backend.h"

#include <algorithm>

#include "device/hid_device_finder.h"

namespace fu {
namespace {

// A device opened on the controller; it fails once the form it was opened on has gone.
class SimDevice final : public HidDevice {
  public:
    explicit SimDevice(std::shared_ptr<SimEndpoint> endpoint) : endpoint_(std::move(endpoint)) {}

    WriteStatus Write(std::span<const std::uint8_t> report,
                      std::chrono::milliseconds limit) override {
        // The controller's destructor nulls this pointer, so a device that outlives it fails here
        // instead of following a dangling pointer.
        if (endpoint_->controller == nullptr) return WriteStatus::Failed;
        return endpoint_->controller->Write(*endpoint_, report, limit);
    }

    ReadReport Read(std::span<std::uint8_t> buffer, std::chrono::milliseconds limit) override {
        if (endpoint_->controller == nullptr) return {ReadOutcome::ReadFailed, 0};
        return endpoint_->controller->Read(*endpoint_, buffer, limit);
    }

  private:
    std::shared_ptr<SimEndpoint> endpoint_;
};

// Some other HID device: takes every report and never sends one.
class SilentDevice final : public HidDevice {
  public:
    explicit SilentDevice(SimClock& clock) : clock_(clock) {}

    WriteStatus Write(std::span<const std::uint8_t>, std::chrono::milliseconds) override {
        return WriteStatus::Written;
    }
    ReadReport Read(std::span<std::uint8_t>, std::chrono::milliseconds limit) override {
        // The whole limit must pass: simulated time moves only when someone waits, so a host
        // retrying until a deadline could otherwise loop forever.
        clock_.Advance(limit);
        return {ReadOutcome::ReadPending, 0};
    }

  private:
    SimClock& clock_;
};

}  // namespace

SimBackend::SimBackend(SimulatedController& controller) : controller_(controller) {}

std::vector<HidInterfaceInfo> SimBackend::ListInterfaces() {
    controller_.Update();
    std::vector<HidInterfaceInfo> list;
    list.reserve(others_.size() + 1);
    for (const OtherInterface& other : others_) list.push_back(other.info);
    switch (controller_.Form()) {
        case UsbForm::Absent:
            break;
        case UsbForm::Application:
        case UsbForm::Bootloader: {
            const bool bootloader = controller_.Form() == UsbForm::Bootloader;
            HidInterfaceInfo info;
            info.path = bootloader ? bootloaderPath_ : std::string(ApplicationPath);
            info.vendorId =
                static_cast<std::uint16_t>(bootloader ? BootloaderVendorId : ApplicationVendorId);
            info.productId =
                static_cast<std::uint16_t>(bootloader ? BootloaderProductId : ApplicationProductId);
            // Clamped to the list's end: with two other interfaces, index 0 lists the controller
            // first, while the default, the largest size_t, becomes 2 and lists it last.
            const std::size_t at = std::min(controllerIndex_, list.size());
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(info));
            break;
        }
    }
    return list;
}

std::unique_ptr<HidDevice> SimBackend::Open(const std::string& path, OpenFailure& failure) {
    // Set before the first return, so a null result carries a reason even where no branch below
    // picks a closer one.
    failure = OpenFailure::Other;
    ++openCount_;
    ++opensByPath_[path];
    for (const auto& [form, formPath] :
         {std::pair<UsbForm, std::string>{UsbForm::Bootloader, bootloaderPath_},
          std::pair<UsbForm, std::string>{UsbForm::Application, ApplicationPath}}) {
        // Once a controller path matches, every branch returns, so an added interface with the
        // same path is listed but cannot be opened.
        if (path != formPath) continue;
        // NotAllowed is reported only while that form is present; for an absent form the open goes
        // on to OpenEndpoint, and its null leaves the reason at Other.
        if (!openAllowed_ && controller_.Form() == form) {
            failure = OpenFailure::NotAllowed;
            return nullptr;
        }
        auto endpoint = controller_.OpenEndpoint(form);
        if (!endpoint) return nullptr;
        failure = OpenFailure::None;
        return std::make_unique<SimDevice>(std::move(endpoint));
    }
    // Where a path was added more than once, the first one added decides the refusal.
    const auto other = std::find_if(others_.begin(), others_.end(),
                                    [&](const OtherInterface& o) { return o.info.path == path; });
    if (other == others_.end()) return nullptr;
    failure = other->refusal;
    if (other->refusal != OpenFailure::None) return nullptr;
    return std::make_unique<SilentDevice>(controller_.GetClock());
}

void SimBackend::AddInterface(HidInterfaceInfo info, OpenFailure refusal) {
    others_.push_back({std::move(info), refusal});
}

void SimBackend::ClearInterfaces() {
    others_.clear();
}

std::size_t SimBackend::OpenCount(const std::string& path) const {
    const auto found = opensByPath_.find(path);
    return found == opensByPath_.end() ? 0 : found->second;
}

}  // namespace fu
