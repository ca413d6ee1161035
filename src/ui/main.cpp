// The updater: the window over the real HID stack and the platform's device notices.
#include <QApplication>

#include "device/clock.h"
#include "device/hidapi_backend.h"
#include "ui/hidraw_notice_source.h"
#include "ui/updater_window.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    fu::HidapiBackend backend;
    fu::SystemClock clock;
    fu::HidrawNoticeSource notices;
    fu::TForm1 form(backend, clock, notices);
    form.show();
    return QApplication::exec();
}
