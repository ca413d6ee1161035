/*
 * Drives the demo window through a fixed list of steps and saves a PNG for each named one. Start
 * arms two timers: the repeating one calls Poll, which acts for the current step and on later
 * polls waits for its screen, and the single-shot one ends a stalled tour with false. Progress is
 * kept in next_, acted_ and failed_, which Start does not reset, so one object makes one tour.
 */
#include "ui/demo/screenshot_tour.h"

#include <QPixmap>

namespace fu {
namespace {

constexpr std::chrono::milliseconds PollInterval{10};
// A whole update and its result take about 12 s on the designed timings.
constexpr std::chrono::minutes TourLimit{2};

}  // namespace

ScreenshotTour::ScreenshotTour(UpdaterWindow& window, DemoPanel& panel, QDir directory)
    : window_(window), panel_(panel), directory_(std::move(directory)) {
    const auto nothing = [] {};
    const auto frame = [this](Scene scene, int number) {
        return [this, scene, number] { return Shows(scene, number); };
    };
    // Queued rather than clicked here, so that Poll returns before the button's handler runs.
    const auto press = [this] { QTimer::singleShot(0, window_.updateButton, &QPushButton::click); };
    steps_ = {
        {"no-device-1", nothing, frame(Scene::PlugIn, 0)},
        {"no-device-2", nothing, frame(Scene::PlugIn, 1)},
        {"no-device-3", nothing, frame(Scene::PlugIn, 2)},
        {"no-device-4", nothing, frame(Scene::PlugIn, 3)},
        {"application-mode", [this] { panel_.PlugApplication(); },
         frame(Scene::ApplicationRunning, 0)},
        {"bootloader-ready", [this] { panel_.PlugBootloader(); },
         [this] {
             return Shows(Scene::BootloaderReady, 0, Strip::Ready) &&
                    window_.Flow().Shown().updateShown;
         }},
        {"updating-1", press, [this] { return Shows(Scene::Updating, 0, Strip::Updating); }},
        {"updating-2", nothing, [this] { return Shows(Scene::Updating, 1, Strip::Updating); }},
        {"updating-3", nothing, [this] { return Shows(Scene::Updating, 2, Strip::Updating); }},
        {"updating-4", nothing, [this] { return Shows(Scene::Updating, 3, Strip::Updating); }},
        // The result stays up for its pause, long enough for a poll to see it.
        {"success", nothing, [this] { return Shows(Scene::Success, 0, Strip::Success); }},
        {QString(), nothing, frame(Scene::ApplicationRunning, 0)},
        {QString(),
         [this] {
             // The fault is chosen first so that it is in place when the next step starts the
             // update. Having no name, this step saves nothing and only waits for the button.
             panel_.ChooseFault(DemoFault::WrongChecksum);
             panel_.PlugBootloader();
         },
         [this] { return window_.Flow().Shown().updateShown; }},
        {"failure", press, [this] { return Shows(Scene::Failure, 0, Strip::Failure); }},
        {"not-allowed", [this] { panel_.ToggleNotAllowed(); }, frame(Scene::NotAllowed, 0)},
    };
    connect(&poll_, &QTimer::timeout, this, &ScreenshotTour::Poll);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        poll_.stop();
        finished_(false);
    });
}

void ScreenshotTour::Start(std::function<void(bool)> finished) {
    finished_ = std::move(finished);
    poll_.start(PollInterval);
    deadline_.start(TourLimit);
}

// All three must match: a step that gives no strip passes only while the strip is None.
bool ScreenshotTour::Shows(Scene scene, int frame, Strip strip) const {
    const Screen& screen = window_.Flow().Shown();
    return screen.scene == scene && screen.frame == frame && screen.strip == strip;
}

void ScreenshotTour::Save(const QString& name) {
    // A ratio of 1.25 gives no-device-1-1x.png and 2.0 gives no-device-1-2x.png; exactly 1.5 still
    // counts as 1x.
    const QString suffix = window_.devicePixelRatioF() > 1.5 ? "2x" : "1x";
    const QString path = directory_.filePath(QStringLiteral("%1-%2.png").arg(name, suffix));
    if (!window_.grab().save(path)) failed_ = true;
}

void ScreenshotTour::Poll() {
    if (next_ == steps_.size()) return;
    Step& step = steps_[next_];
    if (!acted_) {
        // Set before the action, so that a poll arriving while it runs could not repeat it.
        acted_ = true;
        step.action();
        return;
    }
    if (!step.shown()) return;
    if (!step.name.isEmpty()) Save(step.name);
    ++next_;
    acted_ = false;
    if (next_ == steps_.size()) {
        // Both timers stop before the report, so the deadline cannot report a second time.
        poll_.stop();
        deadline_.stop();
        finished_(!failed_);
    }
}

}  // namespace fu
