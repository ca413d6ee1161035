// @brief Measures the longest time the window's thread leaves a message unhandled during a
// whole update against a receiver that stops answering mid-transfer, and how a close in that
// silence is answered (the simulated controller
// on the real clock, the designed intervals), from the press to the idle screen after the
// result.
//
// A probe keeps one message posted to the window's thread at all times and reposts it as soon
// as it is handled; the longest wait of a probe is the figure.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "isp/packet.h"
#include "sim/sim_backend.h"
#include "sim/sim_clock.h"
#include "sim/simulated_controller.h"
#include "ui/demo/sim_notice_source.h"
#include "ui/updater_window.h"

namespace {

using Clock = std::chrono::steady_clock;

class Probe final : public QObject {
  public:
    void Start() { Post(); }
    void Stop() { stopped_ = true; }
    std::chrono::microseconds Longest() const { return longest_; }
    Clock::time_point LongestAt() const { return longestAt_; }
    long Handled() const { return handled_; }

  private:
    void Post() {
        const auto posted = Clock::now();
        QMetaObject::invokeMethod(
            this,
            [this, posted] {
                const auto waited =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - posted);
                if (waited > longest_) {
                    longest_ = waited;
                    longestAt_ = posted;
                }
                ++handled_;
                if (!stopped_) Post();
            },
            Qt::QueuedConnection);
    }

    bool stopped_ = false;
    long handled_ = 0;
    std::chrono::microseconds longest_{};
    Clock::time_point longestAt_{};
};

}  // namespace

// Notes when the end command reaches the receiver.
class EndCommandWatch final : public fu::SimObserver {
  public:
    void PacketReceived(const fu::PacketRecord& packet) override {
        if (packet.packet[0] == static_cast<std::uint8_t>(fu::IspCommand::RunAprom)) {
            at = Clock::now();
        }
    }
    Clock::time_point at{};
};

const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };

// A whole update from the press to the idle screen after its result.
void MeasureMessageGaps(QApplication& application) {
    fu::SimClock clock(fu::SimClock::Mode::Real);
    fu::SimulatedController controller(clock);
    fu::SimBackend backend(controller);
    fu::SimNoticeSource notices(controller);
    controller.PlugBootloader();
    // Packets 1 to 7 connect and start programming; the receiver falls silent at packet 20.
    controller.InjectFault(fu::Fault(fu::SimFault::NoReply, 20, true));

    fu::UpdaterWindow window(backend, clock, notices);
    window.show();
    Probe probe;
    Clock::time_point pressed;
    Clock::time_point runReturned;
    Clock::time_point resultShown;
    // The result shows on the first tick of its timer; the second ends its pause.
    QObject::connect(window.TimerOf(fu::FlowTimer::ResultDue), &QTimer::timeout, &window, [&] {
        if (resultShown == Clock::time_point{}) resultShown = Clock::now();
    });
    QObject::connect(window.TimerOf(fu::FlowTimer::BackToDevice), &QTimer::timeout, &window, [&] {
        probe.Stop();
        QTimer::singleShot(100, &application, &QApplication::quit);
    });
    QTimer::singleShot(2000, &window, [&] {
        probe.Start();
        pressed = Clock::now();
        window.findChild<QPushButton*>(QStringLiteral("updateButton"))->click();
        runReturned = Clock::now();
    });
    QApplication::exec();

    std::printf(
        "update against a receiver silent from packet 20: run %.0f ms, result after "
        "%.0f ms more, idle %.0f ms after it\n",
        ms(runReturned - pressed), ms(resultShown - runReturned),
        ms(Clock::now() - resultShown) - 100);
    std::printf(
        "longest the window's thread left a message unhandled: %.1f ms, from %.0f ms "
        "after the press (%ld messages)\n",
        ms(probe.Longest()), ms(probe.LongestAt() - pressed), probe.Handled());
}

// A close asked for 5 s into the same silent wait: how soon it is said on screen, how soon the
// end command goes (the connection is cut at the next wait slice), and how soon the window is
// gone (after its result's moment).
void MeasureCloseMidWait() {
    fu::SimClock clock(fu::SimClock::Mode::Real);
    fu::SimulatedController controller(clock);
    fu::SimBackend backend(controller);
    fu::SimNoticeSource notices(controller);
    EndCommandWatch endCommand;
    controller.AddObserver(endCommand);
    controller.PlugBootloader();
    controller.InjectFault(fu::Fault(fu::SimFault::NoReply, 20, true));

    fu::UpdaterWindow window(backend, clock, notices);
    window.show();
    Clock::time_point closeAsked;
    Clock::time_point acknowledged;
    Clock::time_point closed;
    const auto gone = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &window,
                                       [&] { closed = Clock::now(); });
    QTimer::singleShot(500, &window, [&] {
        QTimer::singleShot(5000, &window, [&] {
            closeAsked = Clock::now();
            window.close();
            const auto* line = window.findChild<QLabel*>(QStringLiteral("failureLine"));
            if (line != nullptr && line->isVisible()) acknowledged = Clock::now();
        });
        window.findChild<QPushButton*>(QStringLiteral("updateButton"))->click();
    });
    QApplication::exec();
    QObject::disconnect(gone);
    controller.RemoveObserver(endCommand);
    std::printf(
        "close asked for 5 s into a silent wait: said on screen after %.1f ms, end command "
        "after %.0f ms, window gone after %.0f ms\n",
        acknowledged == Clock::time_point{} ? -1.0 : ms(acknowledged - closeAsked),
        ms(endCommand.at - closeAsked), ms(closed - closeAsked));
}

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    MeasureMessageGaps(application);
    MeasureCloseMidWait();
    return 0;
}
