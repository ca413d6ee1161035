// @brief A window over a simulated controller on simulated time, with scaled-down timers.
#pragma once

#include <QString>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <ostream>

#include "sim/sim_backend.h"
#include "sim/sim_clock.h"
#include "sim/simulated_controller.h"
#include "ui/demo/sim_notice_source.h"
#include "ui/updater_window.h"

/// Handles the window's events until `condition` holds; fails the test after 5 s. (Qt Test's
/// QTRY macros report to Qt Test's log, which a GoogleTest run does not read.)
#define WAIT_UNTIL(condition)                                                        \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 5000)) \
        << "waited in vain for " #condition

/// Test failures show window states as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace fu {

/// A twentieth of the designed intervals: the ratios that matter stay, the tests stay short.
inline const FormTimings TestTimings = FormTimings{}.ScaledDown(20);

enum class Notices {
    Live,    // the controller's arrivals and removals reach the window as notices
    Silent,  // nothing reaches it unless the test calls DeviceChange itself
};

struct WindowRig {
    explicit WindowRig(UsbForm form, Notices notices = Notices::Live);
    ~WindowRig();

    /// Creates and shows the window: its start-up sequence runs against the controller as it is.
    TForm1& Start();

    SimClock clock{SimClock::Mode::Simulated};
    SimulatedController controller{clock};
    SimBackend backend{controller};
    SimNoticeSource liveNotices{controller};
    NoDeviceNotices silentNotices;
    Notices notices;
    std::unique_ptr<TForm1> form;
    /// Lets the controller's scheduled events happen as the window's time goes by.
    QTimer deviceEvents;
};

/// The visible pictures in painting order (the not-allowed picture and the failure's reason
/// last), then the button and the bar when shown, e.g.
/// "Image1 Image6 Image14 Button3"; a disabled button reads "Button3(disabled)".
QString Screen(const TForm1& form);

/// The idle screen the window shows, when it shows one completely.
std::optional<DeviceState> IdleScreen(const TForm1& form);

}  // namespace fu
