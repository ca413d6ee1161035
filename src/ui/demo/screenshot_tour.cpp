#include "ui/demo/screenshot_tour.h"

#include <QPixmap>
#include <QPushButton>

#include "design/art_catalog.h"
#include "language/translation.h"
#include "ui/art/qt_text.h"

namespace fu {
namespace {

constexpr std::chrono::milliseconds PollInterval{10};
// A whole update and its result take about 12 s on the designed timings.
constexpr std::chrono::minutes TourLimit{2};

}  // namespace

ScreenshotTour::ScreenshotTour(UpdaterWindow& window, DemoPanel& panel, const QDir& directory)
    : window_(window), panel_(panel), directory_(directory) {
    // The window's screens as the art catalogue lists them, in its order, each with what brings
    // it up; the catalogue's other platform's screens and single pictures are not the window's.
    for (const ArtScreen& screen : kArtScreens) {
        if (!screen.sceneFile.empty() || screen.scene == Scene::Blank) continue;
        AddSteps(screen);
    }
    connect(&poll_, &QTimer::timeout, this, &ScreenshotTour::Poll);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        poll_.stop();
        finished_(false);
    });
}

void ScreenshotTour::AddSteps(const ArtScreen& screen) {
    const auto nothing = [] {};
    const auto press = [this] {
        QTimer::singleShot(0, window_.findChild<QPushButton*>(QStringLiteral("updateButton")),
                           &QPushButton::click);
    };
    const auto shows = [this, screen] { return Shows(screen.scene, screen.frame, screen.strip); };
    std::function<void()> action = nothing;
    std::function<bool()> shown = shows;
    switch (screen.scene) {
        case Scene::ApplicationRunning:
            action = [this] { panel_.PlugApplication(); };
            break;
        case Scene::BootloaderReady:
            action = [this] { panel_.PlugBootloader(); };
            shown = [this, shows] { return shows() && window_.Flow().Shown().updateShown; };
            break;
        case Scene::Updating:
            if (screen.frame == 0) action = press;
            break;
        case Scene::Failure:
            AddStepsBeforeTheFailure();
            action = press;
            break;
        case Scene::NotAllowed:
            action = [this] { panel_.ToggleNotAllowed(); };
            break;
        case Scene::Success:
            // The wait for the application, after the transfer, in words (the language's).
            steps_.push_back({QStringLiteral("checking-restart"), nothing, [this] {
                                  return window_.Flow().Shown().note ==
                                         Translate(note_words::CheckingRestart);
                              }});
            break;
        case Scene::Blank:
        case Scene::PlugIn:
            break;
    }
    steps_.push_back({ToQString(screen.name), std::move(action), std::move(shown)});
    if (screen.scene != Scene::Failure) return;
    // Its reason stays on the device's screen after the result.
    steps_.push_back({QStringLiteral("failure-kept"), nothing, [this] {
                          const FlowState& state = window_.Flow().State();
                          return state.phase == FlowState::Phase::Idle &&
                                 state.screen.scene != Scene::Failure && !state.screen.note.empty();
                      }});
}

void ScreenshotTour::AddStepsBeforeTheFailure() {
    // After the success (whose pause is long enough for a poll to see it), the application
    // again, saying it is up to date; then the bootloader, with a fault for the next run.
    steps_.push_back({QStringLiteral("application-updated"), [] {},
                      [this] {
                          return Shows(Scene::ApplicationRunning, 0) &&
                                 !window_.Flow().Shown().note.empty();
                      }});
    steps_.push_back({QString(),
                      [this] {
                          panel_.ChooseFault(DemoFault::WrongChecksum);
                          panel_.PlugBootloader();
                      },
                      [this] { return window_.Flow().Shown().updateShown; }});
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
