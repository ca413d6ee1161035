// The backend on the system's own calls. Under Wine, whose two virtual HID devices (a mouse
// and a keyboard) are present on every host, it lists them; none is the receiver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "device/hid_device_finder.h"
#include "device/win32_hid_backend.h"

namespace fu {
namespace {

TEST(Win32SystemHid, ListsThePresentInterfacesAndOpensThemByTheirIds) {
    Win32HidBackend backend;
    // Devices arrive a little after a fresh Wine starts.
    std::vector<HidInterfaceInfo> list;
    for (int attempt = 0; attempt < 200 && list.empty(); ++attempt) {
        list = backend.ListInterfaces();
        if (list.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (list.empty()) GTEST_SKIP() << "no HID interface present";
    for (const HidInterfaceInfo& info : list) {
        SCOPED_TRACE(info.path);
        std::printf("listed %04X:%04X %s\n", info.vendorId, info.productId, info.path.c_str());
        EXPECT_FALSE(info.path.empty());
        EXPECT_FALSE(info.vendorId == BootloaderVendorId && info.productId == BootloaderProductId);
        EXPECT_FALSE(info.vendorId == ApplicationVendorId &&
                     info.productId == ApplicationProductId);
        EXPECT_NE(FindHidDevice(backend, info.vendorId, info.productId), nullptr);
    }
    EXPECT_EQ(FindHidDevice(backend, BootloaderVendorId, BootloaderProductId), nullptr);
    EXPECT_EQ(FindHidDevice(backend, ApplicationVendorId, ApplicationProductId), nullptr);
}

}  // namespace
}  // namespace fu
