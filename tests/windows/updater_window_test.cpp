// The Win32 window over a simulated controller: which child controls show on each screen and
// what they say (other programs read the screen from them), the deferred close, the DPI change.

// clang-format off
// Before windows.h, which makes SetForm, called by the controller's inline plug calls, a macro.
#include "sim/sim_backend.h"
#include "sim/sim_clock.h"
#include "sim/simulated_controller.h"
#include <windows.h>
#include <commctrl.h>
// clang-format on
#include "win32/updater_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "design/design_table.h"
#include "isp/packet.h"
#include "language/language_choice.h"
#include "language/translation.h"
#include "outcome/not_allowed_cause.h"
#include "win32/control_ids.h"
#include "win32/single_window.h"
#include "win32/text.h"
#include "win32/window_metrics.h"

namespace fu {
namespace {

// An interval designed as 1000 ms takes 50 ms here, which keeps the tests well inside PumpUntil's
// 5 s.
const FlowTimings TestTimings = FlowTimings{}.ScaledDown(20);

// Members are destroyed in reverse order, so the window goes before the backend, clock and notices
// it was given. Tests can still change the controller and backend between construction and
// Start().
struct Rig {
    explicit Rig(UsbForm form) {
        if (form == UsbForm::Application) controller.PlugApplication();
        if (form == UsbForm::Bootloader) controller.PlugBootloader();
        // On simulated time nothing passes between the end command and the next look at the bus.
        controller.SetApplicationStartDelay({});
        // Last in the set-up, so that nothing recorded while plugging in mixes with what the
        // window does later.
        controller.ClearRecord();
    }
    Win32UpdaterWindow& Start() {
        window = std::make_unique<Win32UpdaterWindow>(GetModuleHandleW(nullptr), backend, clock,
                                                      &notices, TestTimings);
        window->Open();
        return *window;
    }
    // Needs Start() first, since it goes through `window`.
    HWND Control(int id) const { return GetDlgItem(window->Handle(), id); }

    SimClock clock{SimClock::Mode::Simulated};
    SimulatedController controller{clock};
    SimBackend backend{controller};
    NoDeviceNotices notices;
    std::unique_ptr<Win32UpdaterWindow> window;
};

/// Handles the thread's messages, and the controller's events as time goes by, until
/// `condition` holds or 5 s have passed.
bool PumpUntil(SimulatedController& controller, const std::function<bool()>& condition) {
    // Real time, not the simulated clock, so a condition that never comes true cannot hang the
    // test.
    const ULONGLONG end = GetTickCount64() + 5000;
    while (!condition()) {
        // Runs before the messages are handled, so the window meets the controller's due events in
        // the same round.
        controller.Update();
        if (GetTickCount64() > end) return false;
        // Sleeps until a message comes, but 10 ms at most, so the condition and the controller are
        // looked at again even when the queue is quiet.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message left over from an earlier window is dropped here, so it cannot end
            // the wait early.
            if (message.message == WM_QUIT) continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

std::set<int> VisibleControlIds(HWND window) {
    std::set<int> ids;
    // Goes through direct children only. IsWindowVisible also asks about the parents, so a hidden
    // main window gives an empty set.
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child)) ids.insert(GetDlgCtrlID(child));
    }
    return ids;
}

std::wstring TextOf(HWND control) {
    // Starts as zeros, so a failed call gives an empty string; longer texts are cut to 511
    // characters.
    wchar_t text[512] = {};
    GetWindowTextW(control, text, 512);
    return text;
}

int PictureId(const PictureDesign* design) {
    // The control ID comes from the picture's position in the table, so `design` must point into
    // PictureDesigns itself, not at a copy.
    return PictureControlId(static_cast<std::size_t>(design - PictureDesigns.data()));
}

RECT RectInParent(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // Treats the rectangle as two points, its top left and bottom right corners, and moves both
    // from screen to the parent's client coordinates.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Where the design puts `place` at the window's DPI.
RECT DesignedRect(HWND window, const LayoutRect& place) {
    return ScaledRect(place, WindowDpi(window));
}

void PressUpdate(Rig& rig) {
    // Sent, not posted: the window's handler has finished, a whole update run included, when this
    // returns. The message goes out whether or not the button is showing or enabled, so the
    // handler has to decide if it may act.
    SendMessageW(rig.window->Handle(), WM_COMMAND, MAKEWPARAM(UpdateButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(rig.Control(UpdateButtonId)));
}

// One row of the table: null functions are skipped, and a null scene or strip means that no such
// picture is expected.
struct ScreenCase {
    const char* name;
    std::function<void(Rig&)> arrange;  // before the window starts
    std::function<void(Rig&)> act;      // after it shows its first screen
    const PictureDesign* scene;
    const PictureDesign* strip;
    std::set<int> otherControls;
};

// GoogleTest finds this by its name and argument types and prints the row's name instead of its
// raw bytes.
void PrintTo(const ScreenCase& row, std::ostream* out) {
    *out << row.name;
}

class WindowScreens : public testing::TestWithParam<ScreenCase> {};

TEST_P(WindowScreens, ShowExactlyTheScreensControlsWithTheirWords) {
    const ScreenCase& c = GetParam();
    Rig rig(UsbForm::Absent);
    if (c.arrange) c.arrange(rig);
    Win32UpdaterWindow& window = rig.Start();
    if (c.act) c.act(rig);

    std::set<int> expected = c.otherControls;
    if (c.scene) expected.insert(PictureId(c.scene));
    if (c.strip) expected.insert(PictureId(c.strip));
    EXPECT_TRUE(
        PumpUntil(rig.controller, [&] { return VisibleControlIds(window.Handle()) == expected; }))
        << "the flow shows scene " << static_cast<int>(window.Flow().Shown().scene);

    // A control's place is where a reader's highlight goes and where a click lands.
    const auto expectPlace = [&](int id, const LayoutRect& place, std::string_view name) {
        const RECT actual = RectInParent(rig.Control(id));
        const RECT designed = DesignedRect(window.Handle(), place);
        EXPECT_TRUE(EqualRect(&actual, &designed))
            << name << " at " << actual.left << "," << actual.top << " " << actual.right << ","
            << actual.bottom;
    };
    for (const PictureDesign* design : {c.scene, c.strip}) {
        if (design == nullptr) continue;
        EXPECT_EQ(TextOf(rig.Control(PictureId(design))), Wide(PictureWords(*design)))
            << design->name;
        expectPlace(PictureId(design), design->place, design->name);
    }
    const Screen& shown = window.Flow().Shown();
    if (expected.contains(FailureLineId)) {
        EXPECT_FALSE(LineWords(shown).empty());
        EXPECT_EQ(TextOf(rig.Control(FailureLineId)), Wide(LineWords(shown)));
    }
    // Windows finds one cause: another program holds the receiver.
    if (c.scene == ScenePicture(Scene::NotAllowed, 0)) {
        EXPECT_EQ(LineWords(shown),
                  Translate(NotAllowedRemedy(NotAllowedCause::HeldByAnotherProgram)));
    }
    if (expected.contains(UpdateButtonId)) {
        expectPlace(UpdateButtonId, UpdateButtonDesign.place, "the Update button");
        EXPECT_TRUE(IsWindowEnabled(rig.Control(UpdateButtonId)));
        EXPECT_EQ(GetFocus(), rig.Control(UpdateButtonId)) << "the button has not the focus";
        EXPECT_EQ(TextOf(rig.Control(UpdateButtonId)), L"Update");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowScreens,
    testing::Values(
        ScreenCase{"NoDevice", nullptr, nullptr, ScenePicture(Scene::PlugIn, 0), nullptr, {}},
        ScreenCase{"Application",
                   [](Rig& r) { r.controller.PlugApplication(); },
                   nullptr,
                   ScenePicture(Scene::ApplicationRunning, 0),
                   nullptr,
                   {}},
        ScreenCase{"BootloaderReady",
                   [](Rig& r) { r.controller.PlugBootloader(); },
                   nullptr,
                   ScenePicture(Scene::BootloaderReady, 0),
                   StripPicture(Strip::Ready),
                   {UpdateButtonId}},
        ScreenCase{"NotAllowed",
                   [](Rig& r) {
                       r.controller.PlugBootloader();
                       r.backend.SetOpenAllowed(false);
                   },
                   nullptr,
                   ScenePicture(Scene::NotAllowed, 0),
                   nullptr,
                   {FailureLineId}},
        ScreenCase{"Success",
                   [](Rig& r) { r.controller.PlugBootloader(); },
                   PressUpdate,
                   ScenePicture(Scene::Success, 0),
                   StripPicture(Strip::Success),
                   {}},
        ScreenCase{"Failure",
                   [](Rig& r) {
                       r.controller.PlugBootloader();
                       r.controller.InjectFault(SimFault::WrongEcho, 20, true);
                   },
                   PressUpdate,
                   ScenePicture(Scene::Failure, 0),
                   StripPicture(Strip::Failure),
                   {FailureLineId}}),
    [](const auto& row) { return std::string(row.param.name); });

// In another language the native controls and what the picture controls tell a reader are in
// that language.
TEST(WindowLanguage, ControlsAndReadersWordsInTheLanguage) {
    struct Row {
        const char* language;
        std::wstring button;
        std::wstring ready;
        std::wstring failureLine;
    };
    const std::vector<Row> rows = {
        {"de", L"Aktualisieren", L"Bereit f\u00fcr das Firmware-Update",
         L"Die Antworten des Empf\u00e4ngers waren besch\u00e4digt."},
        {"ja", L"\u66f4\u65b0",
         L"\u30d5\u30a1\u30fc\u30e0\u30a6\u30a7\u30a2\u3092\u66f4\u65b0"
         L"\u3067\u304d\u307e\u3059",
         L"\u30ec\u30b7\u30fc\u30d0\u30fc\u306e\u5fdc\u7b54\u304c\u58ca\u308c\u3066\u3044"
         L"\u307e\u3057\u305f\u3002"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.language);
        ASSERT_TRUE(UseLanguage(row.language));
        {
            Rig rig(UsbForm::Absent);
            rig.controller.PlugBootloader();
            rig.controller.InjectFault(SimFault::WrongEcho, 20, true);
            Win32UpdaterWindow& window = rig.Start();
            ASSERT_TRUE(PumpUntil(rig.controller, [&] {
                return VisibleControlIds(window.Handle()).contains(UpdateButtonId);
            }));
            EXPECT_EQ(TextOf(rig.Control(UpdateButtonId)), row.button);
            EXPECT_EQ(TextOf(rig.Control(PictureId(StripPicture(Strip::Ready)))), row.ready);
            PressUpdate(rig);
            ASSERT_TRUE(PumpUntil(rig.controller, [&] {
                return VisibleControlIds(window.Handle()).contains(FailureLineId);
            }));
            EXPECT_EQ(TextOf(rig.Control(FailureLineId)).substr(0, row.failureLine.size()),
                      row.failureLine);
        }
        UseLanguage(SourceLanguage);
    }
}

// The failure's line wraps inside its box in every language, as the window measures it in the
// font it set the line in: the design's size in English, smaller only where a language needs more
// lines than the box holds.
TEST(WindowLanguage, FailureLineFitsItsBox) {
    for (const char* language : {"en", "de", "ru", "pseudo"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(UseLanguage(language));
        {
            Rig rig(UsbForm::Bootloader);
            // The longest reason: it names two checksums.
            rig.controller.InjectFault(SimFault::WrongChecksum, 1, true);
            Win32UpdaterWindow& window = rig.Start();
            PressUpdate(rig);
            ASSERT_TRUE(PumpUntil(rig.controller, [&] {
                return VisibleControlIds(window.Handle()).contains(FailureLineId);
            }));
            HWND line = rig.Control(FailureLineId);
            const auto font = reinterpret_cast<HFONT>(SendMessageW(line, WM_GETFONT, 0, 0));
            ASSERT_NE(font, nullptr);
            const RECT box = DesignedRect(window.Handle(), FailureLineDesign.place);
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ before = SelectObject(dc, font);
            const std::wstring text = TextOf(line);
            RECT needed{0, 0, box.right - box.left, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                      DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
            SelectObject(dc, before);
            DeleteDC(dc);
            EXPECT_LE(needed.bottom, box.bottom - box.top);
            EXPECT_LE(needed.right, box.right - box.left);
            LOGFONTW chosen{};
            GetObjectW(font, sizeof chosen, &chosen);
            if (std::string_view(language) == "en") {
                EXPECT_EQ(-chosen.lfHeight,
                          ScaledForDpi(FailureLinePixelSize, WindowDpi(window.Handle())));
            }
        }
        UseLanguage(SourceLanguage);
    }
}

TEST(WindowKeys, ReturnActsOnlyWhileTheButtonCanBePressed) {
    // The dialog manager sends the default button's ID for Return wherever the focus is.
    Rig rig(UsbForm::Application);
    Win32UpdaterWindow& window = rig.Start();
    // Sends the same command as a click although this screen has no button, so only the window's
    // own check can stop a run.
    PressUpdate(rig);
    // A run, even one that finds no bootloader, leaves its result due.
    EXPECT_EQ(window.Flow().State().phase, FlowState::Phase::Idle) << "an update ran";
    EXPECT_EQ(window.Flow().Shown().scene, Scene::ApplicationRunning);
}

TEST(WindowFocus, TheButtonTakesTheFocusWhenItComesUpOnAnOpenWindow) {
    // Opening and activating also give it the focus; here only the screen's change can.
    Rig rig(UsbForm::Absent);
    Win32UpdaterWindow& window = rig.Start();
    rig.controller.PlugBootloader();
    // The rig's NoDeviceNotices does not pass on the plug-in, so the test tells the flow itself.
    window.Flow().DeviceChange(DeviceNotice::InterfaceArrival);
    EXPECT_TRUE(
        PumpUntil(rig.controller, [&] { return GetFocus() == rig.Control(UpdateButtonId); }))
        << "the focus is on control " << GetDlgCtrlID(GetFocus());
}

// The window being watched, and how often a scene's picture came up while another still showed.
HWND watchedWindow = nullptr;
// Globals, because a hook procedure has a fixed signature with no room for the test's own pointer.
int scenePicturesUpTogether = 0;

// Only pictures with the Scene role count; a strip may rightly show beside a scene.
bool IsScenePicture(HWND control) {
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        if (PictureDesigns[i].role == PictureRole::Scene &&
            GetDlgCtrlID(control) == PictureControlId(i)) {
            return true;
        }
    }
    return false;
}

// Called before the window procedure gets each sent message. A nonzero wParam in WM_SHOWWINDOW
// means the control is about to show, not to hide.
LRESULT CALLBACK WatchPicturesComingUp(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // WM_SHOWWINDOW comes before the control shows: any scene picture visible now is another.
    if (code == HC_ACTION && message->message == WM_SHOWWINDOW && message->wParam &&
        GetParent(message->hwnd) == watchedWindow && IsScenePicture(message->hwnd)) {
        for (HWND child = GetWindow(watchedWindow, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (child != message->hwnd && IsScenePicture(child) && IsWindowVisible(child))
                ++scenePicturesUpTogether;
        }
    }
    // Passes the call on so that other hooks on the thread still work.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(WindowFrames, AnAnimationNeverShowsTwoFramesAtOnce) {
    // A reader that looks between two frames would read both; the wrap from the last frame to
    // the first is where an order by picture would show the new one first.
    Rig rig(UsbForm::Absent);
    Win32UpdaterWindow& window = rig.Start();
    watchedWindow = window.Handle();
    scenePicturesUpTogether = 0;
    // Limited to this thread, whose windows are the ones under test; the procedure lies in this
    // process, so no module handle is needed. Hooked after Start(), so the first screen coming up
    // is not counted.
    HHOOK hook =
        SetWindowsHookExW(WH_CALLWNDPROC, WatchPicturesComingUp, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    int changes = 0;
    int lastFrame = window.Flow().Shown().frame;
    const bool wrapped = PumpUntil(rig.controller, [&] {
        const Screen& shown = window.Flow().Shown();
        if (shown.scene == Scene::PlugIn && shown.frame != lastFrame) {
            lastFrame = shown.frame;
            ++changes;
        }
        // More changes than there are frames: with 4 frames it takes 5, so the wrap from last to
        // first is included wherever the count began.
        return changes > FrameCount(Scene::PlugIn);
    });
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(wrapped) << "the animation went through " << changes << " frames";
    EXPECT_EQ(scenePicturesUpTogether, 0);
}

TEST(WindowClose, CloseDuringTheRunWaitsForTheEndCommand) {
    Rig rig(UsbForm::Bootloader);
    Win32UpdaterWindow& window = rig.Start();
    bool closedMidRun = false;
    rig.controller.SetResponseHook([&](const PacketRecord& packet, PacketResponse&) {
        if (packet.ordinal == 40) PostMessageW(window.Handle(), WM_CLOSE, 0, 0);
        if (packet.ordinal == 60) closedMidRun = !IsWindow(window.Handle());
    });

    PressUpdate(rig);

    EXPECT_FALSE(closedMidRun);
    // Said at once; the result then shows a moment before the window goes.
    EXPECT_NE(window.Handle(), nullptr);
    // The program's own loop, until the window's quit (0) or, failing that, 5 s (1).
    const UINT_PTR guard =
        SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
    EXPECT_EQ(RunMessageLoop(), 0) << "the window outlived its result";
    KillTimer(nullptr, guard);
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_EQ(window.Flow().Shown().scene, Scene::Success);
    EXPECT_EQ(rig.controller.Packets().back().packet[0],
              static_cast<std::uint8_t>(IspCommand::RunAprom));
    EXPECT_TRUE(window.Flow().Link().deviceHandle.IsEmpty());
}

// Escape and Ctrl+Q, typed on the button, close the window through the program's own loop.
TEST(WindowKeys, EscapeAndControlQClose) {
    struct Row {
        const char* name;
        WPARAM key;
        bool control;
    };
    for (const Row& row : {Row{"Escape", VK_ESCAPE, false}, Row{"Ctrl+Q", 'Q', true}}) {
        SCOPED_TRACE(row.name);
        Rig rig(UsbForm::Bootloader);
        Win32UpdaterWindow& window = rig.Start();
        ASSERT_TRUE(
            PumpUntil(rig.controller, [&] { return GetFocus() == rig.Control(UpdateButtonId); }));
        BYTE keys[256]{};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = row.control ? 0x80 : 0;
        SetKeyboardState(keys);
        PostMessageW(rig.Control(UpdateButtonId), WM_KEYDOWN, row.key, 1);
        // A key that closes nothing must not hang the test: the loop ends in 3 s regardless.
        const UINT_PTR guard =
            SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
        EXPECT_EQ(RunMessageLoop(), 0) << "the key closed nothing";
        KillTimer(nullptr, guard);
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
        EXPECT_EQ(window.Handle(), nullptr);
        EXPECT_EQ(window.Flow().State().phase, FlowState::Phase::Closed);
    }
}

// A window that may wait long for a receiver can be put away.
TEST(WindowFrame, CanBeMinimised) {
    Rig rig(UsbForm::Absent);
    Win32UpdaterWindow& window = rig.Start();
    EXPECT_NE(GetWindowLongW(window.Handle(), GWL_STYLE) & WS_MINIMIZEBOX, 0);
    EXPECT_EQ(GetWindowLongW(window.Handle(), GWL_STYLE) & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
    ShowWindow(window.Handle(), SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window.Handle()));
}

TEST(WindowSingle, ALaterStartBringsTheMarkedWindowForwardAndIsToldToExit) {
    const SingleWindow first;
    ASSERT_FALSE(first.AnotherIsRunning());
    Rig rig(UsbForm::Absent);
    rig.Start();
    SingleWindow::Mark(rig.window->Handle());
    ShowWindow(rig.window->Handle(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(rig.window->Handle()));
    const SingleWindow later;
    EXPECT_TRUE(later.AnotherIsRunning());
    EXPECT_FALSE(IsIconic(rig.window->Handle())) << "brought forward, unminimised";
}

TEST(WindowClose, IdleCloseEndsTheMessageLoop) {
    Rig rig(UsbForm::Absent);
    Win32UpdaterWindow& window = rig.Start();
    PostMessageW(window.Handle(), WM_CLOSE, 0, 0);
    // The close is already queued when the loop starts, and the test goes on only once the loop
    // has ended.
    RunMessageLoop();
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_EQ(window.Flow().State().phase, FlowState::Phase::Closed);
}

RECT ClientRect(HWND window) {
    RECT client{};
    // A client rectangle starts at 0,0, so its right and bottom are the width and height.
    GetClientRect(window, &client);
    return client;
}

TEST(WindowDpi, AChangeOfMonitorScalesTheClientAreaAndTheControls) {
    Rig rig(UsbForm::Bootloader);
    Win32UpdaterWindow& window = rig.Start();
    struct Row {
        int dpi;
        RECT client;
        RECT button;
    };
    // The 96 dpi row is the unscaled design. At 144 dpi all is multiplied by 1.5 and halves round
    // up: the button's right edge 83 becomes 124.5, so 125, and its bottom 449 becomes 673.5, so
    // 674. The rows go down in DPI, so the window also has to shrink.
    for (const Row& row : {Row{192, {0, 0, 1280, 960}, {16, 848, 166, 898}},
                           Row{144, {0, 0, 960, 720}, {12, 636, 125, 674}},
                           Row{96, {0, 0, 640, 480}, {8, 424, 83, 449}}}) {
        RECT frame{};
        GetWindowRect(window.Handle(), &frame);
        // The system suggests a frame; this one is roomy enough for any caption at that DPI.
        RECT suggested{frame.left, frame.top, frame.left + row.client.right + 64,
                       frame.top + row.client.bottom + 128};
        // Windows packs the horizontal and vertical DPI into wParam and the suggested frame into
        // lParam; sending it directly needs no second monitor.
        SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(row.dpi, row.dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        const RECT client = ClientRect(window.Handle());
        // The suggested frame is larger than needed, so the client area matches only if the window
        // works out its own size.
        EXPECT_EQ(client.right, row.client.right) << row.dpi;
        EXPECT_EQ(client.bottom, row.client.bottom) << row.dpi;
        const RECT button = RectInParent(rig.Control(UpdateButtonId));
        EXPECT_TRUE(EqualRect(&button, &row.button))
            << row.dpi << " dpi: button at " << button.left << "," << button.top << " "
            << button.right << "," << button.bottom;
    }
}

}  // namespace
}  // namespace fu
