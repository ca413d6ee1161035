// @brief SingleWindow: one updater window per account's session; a later start brings it forward.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

namespace fu {

/// The folder for the window's lock and socket: $XDG_RUNTIME_DIR/firmware-updater; empty when
/// the session names no runtime folder (then every start opens its own window).
QString SingleWindowFolder();

/// The first start holds a lock in `folder` (dropped by the system with the process, so a crash
/// leaves nothing stale) and listens beside it on a local socket; a later start finds the lock
/// held, asks the running window to come to the front, and should exit. Plain sockets, not
/// QtNetwork's: that library and the ones it loads would hold up every start by some 6 ms.
class SingleWindow final : public QObject {
  public:
    explicit SingleWindow(const QString& folder);
    ~SingleWindow() override;
    SingleWindow(const SingleWindow&) = delete;
    SingleWindow& operator=(const SingleWindow&) = delete;

    /// Another window runs, and it has been asked to come forward.
    bool AnotherIsRunning() const { return anotherRunning_; }
    /// Called each time a later start asks this window to come forward.
    void OnComeForward(std::function<void()> comeForward) { comeForward_ = std::move(comeForward); }

  private:
    void AskTheRunningWindow(const QString& socket);
    void Listen(const QString& socket);
    void TakeAsk();

    int lock_ = -1;
    int server_ = -1;
    bool anotherRunning_ = false;
    std::unique_ptr<QSocketNotifier> asks_;
    std::function<void()> comeForward_;
};

/// Brings `window` to the front, unminimised.
void ComeForward(class QWidget& window);

}  // namespace fu
