// @brief The Windows demo edition's control panel: plug the simulated controller in or out,
// refuse it to the updater, and choose the fault for the next update.
#pragma once

#include <windows.h>
// winuser.h names a printer call SetForm; as a macro it would rename the controller's own.
#undef SetForm

#include "sim/demo_fault.h"
#include "sim/sim_backend.h"
#include "sim/simulated_controller.h"
#include "win32/demo/sim_notices.h"

namespace fu {

/// A small top-level window beside the updater's. Also lets the controller's scheduled events
/// (the application starting after an update) happen as their time comes. The controller,
/// backend and notices must outlive it.
class DemoPanel final {
  public:
    DemoPanel(HINSTANCE instance, SimulatedController& controller, SimBackend& backend,
              SimNoticeWindow& notices);
    ~DemoPanel();
    DemoPanel(const DemoPanel&) = delete;
    DemoPanel& operator=(const DemoPanel&) = delete;

    HWND Handle() const { return window_; }
    /// Shows it beside `updater`'s frame without taking the activation from it.
    void OpenBeside(HWND updater);
    /// An update starts: the chosen fault's part at the press, before the bootloader is looked
    /// for.
    void UpdateStarting() { DemoFaultAtUpdateStart(controller_, fault_); }

  private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void LayOut();
    void Command(int id);
    void ShowForm();

    SimulatedController& controller_;
    SimBackend& backend_;
    SimNoticeWindow& notices_;
    HWND window_ = nullptr;
    HWND updater_ = nullptr;  // the window closing the panel closes
    HFONT font_ = nullptr;
    int dpi_ = 96;
    DemoFault fault_ = DemoFault::None;
};

}  // namespace fu
