#include "window_rig.h"

#include <QStringList>

namespace fu {

WindowRig::WindowRig(UsbForm startForm, Notices noticeMode) : notices(noticeMode) {
    controller.SetForm(startForm);
    // On simulated time nothing passes between the end command and the next look at the bus.
    controller.SetApplicationStartDelay({});
    QObject::connect(&deviceEvents, &QTimer::timeout, [this] { controller.Update(); });
    deviceEvents.start(TestTimings.timer1Interval);
}

WindowRig::~WindowRig() {
    form.reset();
}

TForm1& WindowRig::Start() {
    DeviceNoticeSource& source =
        notices == Notices::Live ? static_cast<DeviceNoticeSource&>(liveNotices) : silentNotices;
    form = std::make_unique<TForm1>(backend, clock, source, TestTimings);
    form->show();
    return *form;
}

QString Screen(const TForm1& form) {
    QStringList parts;
    for (const PictureDesign& design : PictureDesigns) {
        const auto name = QStringLiteral("Image%1").arg(design.number);
        const auto* picture = form.findChild<const Picture*>(name);
        if (picture && picture->isVisibleTo(&form)) parts << name;
    }
    if (form.ImageNotAllowed->isVisibleTo(&form)) parts << "ImageNotAllowed";
    if (form.FailureReason->isVisibleTo(&form)) parts << "FailureReason";
    if (form.Button3->isVisibleTo(&form)) {
        parts << (form.Button3->isEnabled() ? "Button3" : "Button3(disabled)");
    }
    if (form.ProgressBar1->isVisibleTo(&form)) parts << "ProgressBar1";
    return parts.join(' ');
}

std::optional<DeviceState> IdleScreen(const TForm1& form) {
    const QString screen = Screen(form);
    const auto interval = form.Timer1->intervalAsDuration();
    if (screen == "Image1 Image6 Image14 Button3" && !form.Timer1->isActive()) {
        return DeviceState::BootloaderReady;
    }
    if ((screen == "Image1 Image18" || screen == "Image1 Image19") && form.Timer1->isActive() &&
        interval == TestTimings.applicationFrame) {
        return DeviceState::ApplicationMode;
    }
    const bool noDeviceFrame = screen == "Image1" || screen == "Image1 Image2" ||
                               screen == "Image1 Image3" || screen == "Image1 Image4" ||
                               screen == "Image1 Image5";
    if (noDeviceFrame && form.Timer1->isActive() && interval == TestTimings.noDeviceFrame) {
        return DeviceState::NoDevice;
    }
    return std::nullopt;
}

}  // namespace fu
