// @brief The HID backend on hidapi (hidraw on Linux).
#pragma once

#include "device/hid_backend.h"

namespace fu {

/// Lists and opens HID interfaces through hidapi. One instance for the program's lifetime.
class HidapiBackend final : public HidBackend {
  public:
    HidapiBackend();
    ~HidapiBackend() override;
    HidapiBackend(const HidapiBackend&) = delete;
    HidapiBackend& operator=(const HidapiBackend&) = delete;

    std::vector<HidInterfaceInfo> ListInterfaces() override;
    std::unique_ptr<HidDevice> Open(const std::string& path, OpenFailure& failure) override;
};

}  // namespace fu
