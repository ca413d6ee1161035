// @brief WindowsSystemView: what the report reads of a Windows system, behind one small interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fu {

/// The Windows that runs the program, as it says of itself.
struct WindowsVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t build = 0;
    std::string productName;     // "Windows 10 Pro"; empty when the registry does not say
    std::string displayVersion;  // "22H2"; empty before Windows 10 20H2
    std::string wineVersion;     // empty unless the program runs under Wine
};

/// One present HID interface with one of the receiver's two IDs, and how opening it went.
struct ReceiverInterface {
    std::string path;  // the interface path, as SetupAPI gives it
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serial;  // empty when the device has none or it could not be read
    /// GetLastError() of opening it for reading and writing, shared; 0 when it opened.
    std::uint32_t openError = 0;
};

/// The real system, or a scripted one in tests.
class WindowsSystemView {
  public:
    virtual ~WindowsSystemView() = default;
    virtual std::optional<std::string> Environment(const char* name) const = 0;
    virtual WindowsVersion Version() const = 0;
    /// The receiver's interfaces in SetupAPI's order, each tried once.
    virtual std::vector<ReceiverInterface> ReceiverInterfaces() const = 0;
};

}  // namespace fu
