// The demo edition: the updater's window over a simulated controller, with a control panel.
// `--screenshots DIR` walks through every screen, saves each as a PNG in DIR and quits.
#include <QApplication>
#include <QDir>
#include <QWindow>

#include "language/language_option.h"
#include "language/preferred_languages.h"
#include "sim/sim_backend.h"
#include "sim/sim_clock.h"
#include "sim/simulated_controller.h"
#include "ui/demo/demo_panel.h"
#include "ui/demo/screenshot_tour.h"
#include "ui/demo/sim_notice_source.h"
#include "ui/form_design.h"
#include "ui/screen_placement.h"
#include "ui/updater_window.h"

namespace {

// Slower than a real receiver's 1 ms, so the busy animation has time to be seen.
constexpr std::chrono::milliseconds DemoReplyLatency{8};

}  // namespace

int main(int argc, char* argv[]) {
    fu::UseProgramLanguage(fu::SystemPreferredLanguages(),
                           std::vector<std::string>(argv + 1, argv + argc));
    QApplication application(argc, argv);
    fu::SimClock clock(fu::SimClock::Mode::Real);
    fu::SimulatedController controller(clock);
    controller.SetReplyLatency(DemoReplyLatency);
    fu::SimBackend backend(controller);
    fu::SimNoticeSource notices(controller);

    fu::DemoPanel panel(controller, &backend, &notices);
    // The simulated receiver's runs are kept out of the record a person would send.
    fu::UpdateSettings settings = fu::DemoUpdateSettings();
    settings.runStarting = [&panel] { panel.UpdateStarting(); };
    fu::UpdaterWindow window(backend, clock, notices, {}, {}, std::move(settings));
    const QRect windowFrame = fu::OpenWindowAt(window, fu::DesignedPosition);
    fu::OpenPanelBeside(panel, window, windowFrame);
    window.show();
    panel.show();
    // Where no side has room the panel lies over the window: as the window's companion it stays
    // above it, so that it is never hidden under the window it drives.
    if (panel.windowHandle() && window.windowHandle()) {
        panel.windowHandle()->setTransientParent(window.windowHandle());
    }
    // The updater is the window a user, and a screen reader, starts in; the panel is beside it.
    window.activateWindow();
    // Closing either ends the demo: the panel closes the updater, and the updater's close (put
    // off during a run) is the end.
    panel.setAttribute(Qt::WA_QuitOnClose, false);
    panel.CloseWith(window);

    const QStringList arguments = QApplication::arguments();
    const qsizetype flag = arguments.indexOf(QStringLiteral("--screenshots"));
    std::unique_ptr<fu::ScreenshotTour> tour;
    int status = 0;
    if (flag >= 0 && flag + 1 < arguments.size()) {
        QDir directory(arguments[flag + 1]);
        directory.mkpath(QStringLiteral("."));
        tour = std::make_unique<fu::ScreenshotTour>(window, panel, directory);
        tour->Start([&](bool complete) {
            status = complete ? 0 : 1;
            QApplication::quit();
        });
    }
    const int loop = QApplication::exec();
    return loop != 0 ? loop : status;
}
