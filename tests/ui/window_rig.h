// @brief A window over a simulated controller on simulated time, with scaled-down timers.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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

/// The window's parts, found by the object names a reader's tools see as well.
inline QPushButton* UpdateButton(const QWidget& window) {
    return window.findChild<QPushButton*>(QStringLiteral("updateButton"));
}
inline QProgressBar* ProgressBar(const QWidget& window) {
    return window.findChild<QProgressBar*>(QStringLiteral("progressBar"));
}
inline QLabel* FailureLine(const QWidget& window) {
    return window.findChild<QLabel*>(QStringLiteral("failureLine"));
}

void PrintTo(DeviceState state, std::ostream* out);

/// A twentieth of the designed intervals: the ratios that matter stay, the tests stay short.
inline const FlowTimings TestTimings = FlowTimings{}.ScaledDown(20);

enum class Notices {
    Live,    // the controller's arrivals and removals reach the window as notices
    Silent,  // nothing reaches it unless the test delivers one itself
};

struct WindowRig {
    explicit WindowRig(UsbForm form, Notices notices = Notices::Live);
    ~WindowRig();

    /// Creates and shows the window: its start-up sequence runs against the controller as it is.
    UpdaterWindow& Start();

    SimClock clock{SimClock::Mode::Simulated};
    SimulatedController controller{clock};
    SimBackend backend{controller};
    SimNoticeSource liveNotices{controller};
    NoDeviceNotices silentNotices;
    Notices notices;
    std::unique_ptr<UpdaterWindow> window;
    /// Lets the controller's scheduled events happen as the window's time goes by.
    QTimer deviceEvents;
};

/// The visible widgets by name: pictures in painting order, then the failure line, the button
/// and the bar, e.g. "background bootloaderReady readyStrip updateButton"; a disabled button
/// reads "updateButton(disabled)".
QString VisibleParts(const UpdaterWindow& window);

/// The idle screen the window shows, when it shows one completely.
std::optional<DeviceState> IdleScreen(const UpdaterWindow& window);

}  // namespace fu
