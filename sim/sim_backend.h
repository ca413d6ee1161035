// @brief SimBackend: the HID backend over the simulated controller, plus any other interfaces.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_backend.h"
#include "sim/simulated_controller.h"

namespace fu {

/// Lists the controller's interface while it is present (one path per form) among any other
/// interfaces a test adds, and opens them. Counts every open it is asked for.
class SimBackend final : public HidBackend {
  public:
    static constexpr const char* BootloaderPath = "sim:bootloader";
    static constexpr const char* ApplicationPath = "sim:application";

    /// The controller must outlive this backend.
    explicit SimBackend(SimulatedController& controller);

    /// Lets the controller's due events happen first.
    std::vector<HidInterfaceInfo> ListInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path, OpenFailure& failure) override;

    /// Adds another interface to the end of the list; the same path may be added more than
    /// once. One that opens (no `refusal`) takes writes and never answers.
    void AddInterface(HidInterfaceInfo info, OpenFailure refusal = OpenFailure::None);
    void ClearInterfaces();
    /// Where the controller's interface appears among the others (default: after them all).
    void SetControllerIndex(std::size_t index) { controllerIndex_ = index; }
    /// A controller interface not allowed is listed but this account may not open it (its
    /// device node's rights), in either form.
    void SetOpenAllowed(bool allowed) { openAllowed_ = allowed; }
    bool OpenAllowed() const { return openAllowed_; }

    /// Lists the bootloader at `path` from now on: a file's path gives its runs a lock that other
    /// processes see, as a device node does.
    void SetBootloaderPath(std::string path) { bootloaderPath_ = std::move(path); }

    /// Opens asked for, successful or not.
    std::size_t OpenCount() const { return openCount_; }
    std::size_t OpenCount(const std::string& path) const;

  private:
    struct OtherInterface {
        HidInterfaceInfo info;
        OpenFailure refusal = OpenFailure::None;
    };

    SimulatedController& controller_;
    std::vector<OtherInterface> others_;
    std::string bootloaderPath_ = BootloaderPath;
    std::size_t controllerIndex_ = static_cast<std::size_t>(-1);
    bool openAllowed_ = true;
    std::size_t openCount_ = 0;
    std::map<std::string, std::size_t> opensByPath_;
};

}  // namespace fu
