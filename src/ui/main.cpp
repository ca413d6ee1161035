// The updater: the window over the real HID stack and the platform's device notices.
#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "device/clock.h"
#include "device/hidapi_backend.h"
#include "ui/form_design.h"
#include "ui/hidraw_notice_source.h"
#include "ui/screen_placement.h"
#include "ui/updater_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Nothing of ours throws; whatever still escapes (out of memory, say) is shown, not lost.
    const auto show = [](const QString& text) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), text);
    };
    try {
        fu::HidapiBackend backend;
        fu::SystemClock clock;
        fu::HidrawNoticeSource notices;
        fu::UpdaterWindow window(backend, clock, notices);
        fu::OpenWindowAt(window, fu::DesignedPosition);
        window.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        show(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        show(QString());
    }
    return 0;
}
