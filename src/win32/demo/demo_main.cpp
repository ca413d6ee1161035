// The Windows demo edition: the updater's window over a simulated controller, with a control
// panel beside it. Closing the updater ends it.
#include <windows.h>
// winuser.h names a printer call SetForm; as a macro it would rename the controller's own.
#undef SetForm

#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "language/language_option.h"
#include "language/preferred_languages.h"
#include "outcome/exit_code.h"
#include "sim/sim_backend.h"
#include "sim/sim_clock.h"
#include "sim/simulated_controller.h"
#include "win32/demo/demo_panel.h"
#include "win32/demo/sim_notices.h"
#include "win32/failure_box.h"
#include "win32/updater_window.h"

namespace {

// Slower than a real receiver's 1 ms, so the busy animation has time to be seen.
constexpr std::chrono::milliseconds DemoReplyLatency{8};

int RunDemo(HINSTANCE instance) {
    fu::SimClock clock(fu::SimClock::Mode::Real);
    fu::SimulatedController controller(clock);
    controller.SetReplyLatency(DemoReplyLatency);
    fu::SimBackend backend(controller);
    fu::SimNoticeWindow notices(instance, controller);

    fu::DemoPanel panel(instance, controller, backend, notices);
    // The simulated receiver's runs are kept out of the record a person would send.
    fu::UpdateSettings settings = fu::DemoUpdateSettings();
    settings.runStarting = [&panel] { panel.UpdateStarting(); };
    fu::Win32UpdaterWindow window(instance, backend, clock, &notices, {}, {}, std::move(settings));
    window.Open();
    panel.OpenBeside(window.Handle());
    return fu::RunMessageLoop();
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    fu::UseProgramLanguage(fu::SystemPreferredLanguages(),
                           std::vector<std::string>(__argv + 1, __argv + __argc));
    try {
        return RunDemo(instance);
    } catch (const std::exception& error) {
        fu::ShowStopped(error.what());
    } catch (...) {
        fu::ShowStopped("an unknown error");
    }
    return static_cast<int>(fu::ExitCode::OtherFailure);
}
