// One window per session: a second start in the same folder finds the first, asks it forward
// and is told to exit; a window that is gone leaves nothing that keeps the next start out.
#include "ui/single_window.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

namespace fu {
namespace {

// Lets the first window's event loop take what arrived.
bool ProcessUntil(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return condition();
}

TEST(SingleWindow, ALaterStartAsksTheRunningWindowForwardAndExits) {
    QTemporaryDir runtime;
    const QString folder = runtime.filePath("firmware-updater");
    SingleWindow first(folder);
    ASSERT_FALSE(first.AnotherIsRunning());
    int asked = 0;
    first.OnComeForward([&asked] { ++asked; });
    for (int start = 1; start <= 2; ++start) {
        SingleWindow later(folder);
        EXPECT_TRUE(later.AnotherIsRunning());
        EXPECT_TRUE(ProcessUntil([&] { return asked == start; })) << "start " << start;
    }
}

TEST(SingleWindow, AWindowThatEndedOrCrashedLeavesTheNextStartFree) {
    QTemporaryDir runtime;
    const QString folder = runtime.filePath("firmware-updater");
    { SingleWindow ended(folder); }
    EXPECT_FALSE(SingleWindow(folder).AnotherIsRunning());
    // A window killed outright leaves its socket behind; its lock went with it.
    const pid_t crashed = fork();
    if (crashed == 0) {
        SingleWindow window(folder);
        _exit(window.AnotherIsRunning() ? 1 : 0);
    }
    int status = 0;
    waitpid(crashed, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(folder + "/window.socket"))
        << "the crashed window's socket stays";
    SingleWindow next(folder);
    EXPECT_FALSE(next.AnotherIsRunning());
    int asked = 0;
    next.OnComeForward([&asked] { ++asked; });
    EXPECT_TRUE(SingleWindow(folder).AnotherIsRunning());
    EXPECT_TRUE(ProcessUntil([&] { return asked == 1; })) << "the stale socket was replaced";
}

TEST(SingleWindow, WithoutARuntimeFolderEveryStartIsItsOwn) {
    const SingleWindow first{QString()};
    EXPECT_FALSE(first.AnotherIsRunning());
    EXPECT_FALSE(SingleWindow(QString()).AnotherIsRunning());
}

}  // namespace
}  // namespace fu
