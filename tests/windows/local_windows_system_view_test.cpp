// The report's view of Windows against scripted SetupAPI and hid.dll calls: only the receiver's
// interfaces, each opened as the update opens it, with its serial and the error that refused it.
#include "cli/local_windows_system_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/hid_device_finder.h"
#include "fake_win32_calls.h"

namespace fu {
namespace {

TEST(LocalWindowsSystemView, TheReceiversInterfacesWithHowOpeningEachWent) {
    FakeWin32Calls calls;
    FakeInterface mouse{"\\\\?\\hid#vid_046d&pid_c52b#mouse", 0x046D, 0xC52B};
    mouse.openError = ERROR_ACCESS_DENIED;
    FakeInterface bootloader{"\\\\?\\hid#vid_0416&pid_a316#7&1&0&0000", BootloaderVendorId,
                             BootloaderProductId};
    bootloader.serial = L"SN0123456789ABCD";
    FakeInterface held{"\\\\?\\hid#vid_0c12&pid_1cf6#7&2&0&0000", ApplicationVendorId,
                       ApplicationProductId};
    held.openError = ERROR_SHARING_VIOLATION;
    // Went between the listing and the questions: its IDs are read from its path.
    FakeInterface gone{"\\\\?\\HID#VID_0416&PID_A316#7&3&0&0000", 0, 0};
    gone.attributesReadable = false;
    gone.openError = ERROR_FILE_NOT_FOUND;
    calls.interfaces = {mouse, bootloader, held, gone};

    const std::vector<ReceiverInterface> found = LocalWindowsSystemView(calls).ReceiverInterfaces();

    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].path, bootloader.path);
    EXPECT_EQ(found[0].vendorId, BootloaderVendorId);
    EXPECT_EQ(found[0].productId, BootloaderProductId);
    EXPECT_EQ(found[0].serial, "SN0123456789ABCD");
    EXPECT_EQ(found[0].openError, 0u);
    EXPECT_EQ(found[1].path, held.path);
    EXPECT_EQ(found[1].productId, ApplicationProductId);
    EXPECT_EQ(found[1].openError, static_cast<std::uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(found[2].path, gone.path);
    EXPECT_EQ(found[2].vendorId, BootloaderVendorId);
    EXPECT_EQ(found[2].productId, BootloaderProductId);
    EXPECT_EQ(found[2].openError, static_cast<std::uint32_t>(ERROR_FILE_NOT_FOUND));
    // Each receiver interface opened once as the update opens it; the mouse never.
    ASSERT_EQ(calls.opens.size(), 3u);
    for (const FakeWin32Calls::Open& open : calls.opens) {
        EXPECT_EQ(open.access, static_cast<DWORD>(GENERIC_READ | GENERIC_WRITE));
        EXPECT_EQ(open.share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
        EXPECT_NE(open.path, mouse.path);
    }
    EXPECT_EQ(calls.HandlesLeftOpen(), 0);
    EXPECT_EQ(calls.setsTaken, calls.setsDestroyed);
    EXPECT_TRUE(calls.misuse.empty());
}

TEST(LocalWindowsSystemView, NoSetNoInterfaces) {
    FakeWin32Calls calls;
    calls.interfaces = {
        {"\\\\?\\hid#vid_0416&pid_a316#1", BootloaderVendorId, BootloaderProductId}};
    calls.setAvailable = false;
    EXPECT_TRUE(LocalWindowsSystemView(calls).ReceiverInterfaces().empty());
}

// What runs this test says what it is; under Wine, Wine's version too.
TEST(LocalWindowsSystemView, TheVersionIsWindowsOwn) {
    const WindowsVersion version = LocalWindowsSystemView().Version();
    EXPECT_GE(version.major, 6u);
    EXPECT_GT(version.build, 0u);
    EXPECT_FALSE(version.productName.empty());
}

}  // namespace
}  // namespace fu
