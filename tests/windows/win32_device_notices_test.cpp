/*
 * Checks which WM_DEVICECHANGE messages become a DeviceNotice, using a real window. The window
 * procedure passes each one to the notice source stored in the window's user data, and the source
 * calls the registered function, which adds to `heard`. The messages are sent, not posted, so
 * `heard` can be read as soon as SendMessageA returns.
 */
#include "device/win32_device_notices.h"

#include <dbt.h>
#include <gtest/gtest.h>

#include <vector>

namespace fu {
namespace {

// A plain top-level window whose procedure hands WM_DEVICECHANGE to the notice source, as the
// updater's window does.
class PlainWindow {
  public:
    PlainWindow() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "NoticeTestWindow";
        RegisterClassA(&windowClass);
        handle = CreateWindowA("NoticeTestWindow", "notices", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                               nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~PlainWindow() { DestroyWindow(handle); }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
        auto* notices =
            reinterpret_cast<Win32DeviceNotices*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Messages already arrive while the window is being created, before Attach, when the user
        // data is still null.
        if (message == WM_DEVICECHANGE && notices != nullptr) notices->OnDeviceChange(w, l);
        return DefWindowProcA(window, message, w, l);
    }
    void Attach(Win32DeviceNotices& notices) {
        // Stores only the address, so the source must stay alive as long as device messages can
        // come in.
        SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&notices));
    }

    HWND handle;
};

// Just the header that all broadcast records share, with its size set to match; it carries the
// device type but no path or volume details.
DEV_BROADCAST_HDR Broadcast(DWORD deviceType) {
    DEV_BROADCAST_HDR header{};
    header.dbch_size = sizeof header;
    header.dbch_devicetype = deviceType;
    return header;
}

TEST(Win32DeviceNotices, TurnsDeviceChangesIntoNoticesWhileRegistered) {
    PlainWindow window;
    ASSERT_NE(window.handle, nullptr);
    Win32DeviceNotices notices(window.handle);
    window.Attach(notices);
    std::vector<DeviceNotice> heard;
    notices.Register([&](DeviceNotice notice) { heard.push_back(notice); });
    EXPECT_TRUE(notices.Registered());

    struct Row {
        const char* name;
        WPARAM code;
        DWORD deviceType;
        std::vector<DeviceNotice> heard;
    };
    // An empty last column means the message must produce no notice. Arrivals depend on the device
    // type, completed removals do not.
    const Row rows[] = {
        {"interface arrival",
         DBT_DEVICEARRIVAL,
         DBT_DEVTYP_DEVICEINTERFACE,
         {DeviceNotice::InterfaceArrival}},
        {"volume arrival", DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, {}},
        {"interface removal",
         DBT_DEVICEREMOVECOMPLETE,
         DBT_DEVTYP_DEVICEINTERFACE,
         {DeviceNotice::Removal}},
        {"any removal counts",
         DBT_DEVICEREMOVECOMPLETE,
         DBT_DEVTYP_VOLUME,
         {DeviceNotice::Removal}},
        {"removal still pending", DBT_DEVICEREMOVEPENDING, DBT_DEVTYP_DEVICEINTERFACE, {}},
        {"nodes changed", DBT_DEVNODES_CHANGED, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row is judged by its own message alone.
        heard.clear();
        DEV_BROADCAST_HDR header = Broadcast(row.deviceType);
        SendMessageA(window.handle, WM_DEVICECHANGE, row.code, reinterpret_cast<LPARAM>(&header));
        EXPECT_EQ(heard, row.heard);
    }

    notices.Unregister();
    EXPECT_FALSE(notices.Registered());
    heard.clear();
    DEV_BROADCAST_HDR header = Broadcast(DBT_DEVTYP_DEVICEINTERFACE);
    // The same arrival that gave a notice in the first row, so the silence now comes from
    // Unregister.
    SendMessageA(window.handle, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                 reinterpret_cast<LPARAM>(&header));
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace fu
