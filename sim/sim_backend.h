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
    std::unique_ptr<HidDevice> Open(const std::string& path) override;

    /// Adds another interface to the end of the list; the same path may be added more than
    /// once. An openable one opens as a device that takes writes and never answers.
    void AddInterface(HidInterfaceInfo info, bool openable = true);
    void ClearInterfaces();
    /// Where the controller's interface appears among the others (default: after them all).
    void SetControllerIndex(std::size_t index) { controllerIndex_ = index; }
    /// An unopenable controller interface is listed but cannot be opened (no access rights).
    void SetControllerOpenable(bool openable) { controllerOpenable_ = openable; }

    /// Opens asked for, successful or not.
    std::size_t OpenCount() const { return openCount_; }
    std::size_t OpenCount(const std::string& path) const;

  private:
    struct OtherInterface {
        HidInterfaceInfo info;
        bool openable = true;
    };

    SimulatedController& controller_;
    std::vector<OtherInterface> others_;
    std::size_t controllerIndex_ = static_cast<std::size_t>(-1);
    bool controllerOpenable_ = true;
    std::size_t openCount_ = 0;
    std::map<std::string, std::size_t> opensByPath_;
};

}  // namespace fu
