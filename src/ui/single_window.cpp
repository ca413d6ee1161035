#include "ui/single_window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <cerrno>
#include <cstdlib>

namespace fu {
namespace {

constexpr const char* WindowLockName = "window.lock";
constexpr const char* WindowSocketName = "window.socket";
constexpr char ComeForwardAsk[] = "come-forward\n";
// A window that has just taken the lock may not listen yet: a later start tries for this long.
constexpr int AskAttempts = 20;
constexpr unsigned long AskRetryMilliseconds = 100;

}  // namespace

QString SingleWindowFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return {};
    return QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral("firmware-updater"));
}

SingleWindow::SingleWindow(const QString& folder) {
    if (folder.isEmpty()) return;
    const QByteArray path = QFile::encodeName(folder);
    // Private to the account, like the runtime folder it lives in; one that is there is used as
    // it is (flock below does not follow what the name holds beyond opening it).
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return;
    const QByteArray lockPath = QFile::encodeName(QDir(folder).filePath(WindowLockName));
    lock_ = open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_ < 0) return;
    const QString socket = QDir(folder).filePath(WindowSocketName);
    if (flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        Listen(socket);
        return;
    }
    const bool held = errno == EWOULDBLOCK;
    close(lock_);
    lock_ = -1;
    if (held) AskTheRunningWindow(socket);
}

SingleWindow::~SingleWindow() {
    server_.close();
    if (lock_ >= 0) close(lock_);
}

void SingleWindow::Listen(const QString& socket) {
    // A socket left by a window that crashed is taken over by listen itself.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket)) return;
    connect(&server_, &QLocalServer::newConnection, this, &SingleWindow::TakeAsk);
}

void SingleWindow::AskTheRunningWindow(const QString& socket) {
    anotherRunning_ = true;
    for (int attempt = 0; attempt < AskAttempts; ++attempt) {
        QLocalSocket ask;
        ask.connectToServer(socket);
        if (ask.waitForConnected(1000)) {
            ask.write(ComeForwardAsk, sizeof ComeForwardAsk - 1);
            ask.waitForBytesWritten(1000);
            ask.disconnectFromServer();
            return;
        }
        QThread::msleep(AskRetryMilliseconds);
    }
}

void SingleWindow::TakeAsk() {
    while (QLocalSocket* ask = server_.nextPendingConnection()) {
        connect(ask, &QLocalSocket::disconnected, ask, &QObject::deleteLater);
        // Whatever it says, a later start only ever asks for one thing.
        connect(ask, &QLocalSocket::readyRead, this, [this, ask] {
            ask->readAll();
            if (comeForward_) comeForward_();
        });
    }
}

void ComeForward(QWidget& window) {
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace fu
