#include "ui/demo/screenshot_tour.h"

#include <QEvent>
#include <QPixmap>

namespace fu {
namespace {

constexpr std::chrono::milliseconds PollInterval{10};
// A whole update and its result take about 12 s on the designed timings.
constexpr std::chrono::minutes TourLimit{2};

}  // namespace

ScreenshotTour::ScreenshotTour(TForm1& form, DemoPanel& panel, QDir directory)
    : form_(form), panel_(panel), directory_(std::move(directory)) {
    const auto nothing = [] {};
    const auto frame = [this](const char* picture) {
        return [this, picture] { return Shows(picture); };
    };
    steps_ = {
        {"no-device-1", nothing, frame("Image2")},
        {"no-device-2", nothing, frame("Image3")},
        {"no-device-3", nothing, frame("Image4")},
        {"no-device-4", nothing, frame("Image5")},
        {"application-mode", [this] { panel_.PlugApplication(); }, frame("Image18")},
        {"bootloader-ready", [this] { panel_.PlugBootloader(); },
         [this] { return Shows("Image6") && Shows("Image14") && form_.Button3->isVisible(); }},
        {"updating-1", [this] { QTimer::singleShot(0, form_.Button3, &QPushButton::click); },
         frame("Image7")},
        {"updating-2", nothing, frame("Image8")},
        {"updating-3", nothing, frame("Image9")},
        {"updating-4", nothing, frame("Image10")},
        // Saved by the event filter; this step waits until the success screen is gone.
        {QString(), nothing, [this] { return resultsSaved_ == 1 && Shows("Image18"); }},
        {QString(),
         [this] {
             panel_.ChooseFault(DemoFault::WrongChecksum);
             panel_.PlugBootloader();
         },
         [this] { return form_.Button3->isVisible(); }},
        {QString(), [this] { QTimer::singleShot(0, form_.Button3, &QPushButton::click); },
         [this] { return resultsSaved_ == 2; }},
        {"not-allowed", [this] { panel_.ToggleNotAllowed(); }, frame("ImageNotAllowed")},
    };
    form_.ProgressBar1->installEventFilter(this);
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

bool ScreenshotTour::Shows(const QString& picture) const {
    const auto* widget = form_.findChild<QWidget*>(picture);
    return widget && widget->isVisible();
}

void ScreenshotTour::Save(const QString& name) {
    const QString suffix = form_.devicePixelRatioF() > 1.5 ? "2x" : "1x";
    const QString path = directory_.filePath(QStringLiteral("%1-%2.png").arg(name, suffix));
    if (!form_.grab().save(path)) failed_ = true;
}

void ScreenshotTour::Poll() {
    if (next_ == steps_.size()) return;
    Step& step = steps_[next_];
    if (!acted_) {
        acted_ = true;
        step.action();
        return;
    }
    if (!step.shown()) return;
    if (!step.name.isEmpty()) Save(step.name);
    ++next_;
    acted_ = false;
    if (next_ == steps_.size()) {
        poll_.stop();
        deadline_.stop();
        finished_(!failed_);
    }
}

bool ScreenshotTour::eventFilter(QObject* watched, QEvent* event) {
    // The result screen is complete once the bar goes; right after, the window sleeps.
    if (watched == form_.ProgressBar1 && event->type() == QEvent::Hide) {
        if (Shows("Image11") && Shows("Image16")) {
            Save(QStringLiteral("success"));
            ++resultsSaved_;
        } else if (Shows("Image12") && Shows("Image17")) {
            Save(QStringLiteral("failure"));
            ++resultsSaved_;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace fu
