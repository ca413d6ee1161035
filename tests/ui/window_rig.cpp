#include "window_rig.h"

#include <QStringList>

namespace fu {

// The names are indexed by enumerator value, so their order must follow DeviceState.
void PrintTo(DeviceState state, std::ostream* out) {
    constexpr const char* names[] = {"NoDevice", "ApplicationMode", "BootloaderReady",
                                     "NotAllowed"};
    *out << names[static_cast<int>(state)];
}

WindowRig::WindowRig(UsbForm startForm, Notices noticeMode) : notices(noticeMode) {
    controller.SetForm(startForm);
    // On simulated time nothing passes between the end command and the next look at the bus.
    controller.SetApplicationStartDelay({});
    // Updates run from the event loop, so a test that stops this timer after an unplug keeps the
    // window from hearing of it.
    QObject::connect(&deviceEvents, &QTimer::timeout, [this] { controller.Update(); });
    deviceEvents.start(TestTimings.firstAnimationFrame);
}

WindowRig::~WindowRig() {
    // The window holds on to the rig's other members, so it goes while they still exist.
    window.reset();
}

UpdaterWindow& WindowRig::Start() {
    DeviceNoticeSource& source =
        notices == Notices::Live ? static_cast<DeviceNoticeSource&>(liveNotices) : silentNotices;
    UpdateSettings settings = DefaultUpdateSettings();
    // The machine's own udev rules and seats never decide a test.
    settings.notAllowedCause = [] { return NotAllowedCause::RuleNotApplied; };
    window = std::make_unique<UpdaterWindow>(backend, clock, source, TestTimings, FirmwareToWrite{},
                                             std::move(settings));
    window->show();
    return *window;
}

QString VisibleParts(const UpdaterWindow& window) {
    QStringList parts;
    for (const PictureDesign& design : PictureDesigns) {
        if (window.PictureOf(design)->isVisibleTo(&window))
            parts << window.PictureOf(design)->objectName();
    }
    if (FailureLine(window)->isVisibleTo(&window)) parts << "failureLine";
    if (UpdateButton(window)->isVisibleTo(&window)) {
        parts << (UpdateButton(window)->isEnabled() ? "updateButton" : "updateButton(disabled)");
    }
    if (ProgressBar(window)->isVisibleTo(&window)) parts << "progressBar";
    return parts.join(' ');
}

std::optional<DeviceState> IdleScreen(const UpdaterWindow& window) {
    QString parts = VisibleParts(window);
    // A device screen may carry the last result's line; a failure's is no device screen.
    if (!window.Flow().Shown().failure) parts.remove(QStringLiteral(" failureLine"));
    const QTimer* animation = window.TimerOf(FlowTimer::Animation);
    const auto interval = animation->intervalAsDuration();
    if (parts == "background bootloaderReady readyStrip updateButton" && !animation->isActive()) {
        return DeviceState::BootloaderReady;
    }
    if ((parts == "background applicationRunning1" || parts == "background applicationRunning2") &&
        animation->isActive() && interval == TestTimings.applicationFrame) {
        return DeviceState::ApplicationMode;
    }
    // Never the background alone: a blank frame is no screen.
    const bool noDeviceFrame = parts == "background plugIn1" || parts == "background plugIn2" ||
                               parts == "background plugIn3" || parts == "background plugIn4";
    if (noDeviceFrame && animation->isActive() && interval == TestTimings.noDeviceFrame) {
        return DeviceState::NoDevice;
    }
    if (parts == "background notAllowed" && !animation->isActive()) return DeviceState::NotAllowed;
    return std::nullopt;
}

}  // namespace fu
