// The updater: the window over the real HID stack and the platform's device notices.
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QtGlobal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/product_command_line.h"
#include "device/clock.h"
#include "device/hidapi_backend.h"
#include "language/language_option.h"
#include "language/preferred_languages.h"
#include "language/translation.h"
#include "ui/display_check.h"
#include "ui/first_paint_trace.h"
#include "ui/form_design.h"
#include "ui/hidraw_notice_source.h"
#include "ui/screen_placement.h"
#include "ui/single_window.h"
#include "ui/updater_window.h"

int main(int argc, char* argv[]) {
    // The window and the command line read the same languages in the same order.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    fu::UseProgramLanguage(fu::SystemPreferredLanguages(), arguments);
    // Options mean the command line, which must work where no window can start: nothing of
    // Qt's GUI exists before this point. A known --language alone still opens the window.
    const std::optional<std::string> windowLanguage = fu::OnlyLanguageOption(arguments);
    if (!arguments.empty() &&
        !(windowLanguage && !fu::LanguageForOption(*windowLanguage).empty())) {
        return fu::RunProductCommandLine(
            argc, argv, qVersion(), QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
    }
    // Without a display Qt's platform plugin would abort (exit 134) with words that do not help.
    if (fu::WindowHasNoDisplay([](const char* name) { return std::getenv(name); })) {
        std::cerr << fu::Translate(fu::NoDisplayWords) << "\n";
        return 1;
    }
    QApplication application(argc, argv);
    // Nothing of ours throws; whatever still escapes (out of memory, say) is shown, not lost.
    const auto show = [](const QString& text) {
        QMessageBox::critical(nullptr, QApplication::applicationName(), text);
    };
    // A second start brings the running window forward instead of opening another on the
    // same receiver.
    fu::SingleWindow single(fu::SingleWindowFolder());
    if (single.AnotherIsRunning()) return 0;
    try {
        fu::HidapiBackend backend;
        fu::SystemClock clock;
        fu::HidrawNoticeSource notices;
        fu::UpdaterWindow window(backend, clock, notices);
        single.OnComeForward([&window] { fu::ComeForward(window); });
        fu::OpenWindowAt(window, fu::DesignedPosition);
        fu::TraceFirstPaint(window);
        window.show();
        QApplication::exec();
    } catch (const std::exception& error) {
        show(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        show(QString());
    }
    return 0;
}
