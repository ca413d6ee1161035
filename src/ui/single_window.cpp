#include "ui/single_window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <QWidget>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace fu {
namespace {

constexpr const char* WindowLockName = "window.lock";
constexpr const char* WindowSocketName = "window.socket";
constexpr char ComeForwardAsk[] = "come-forward\n";
// A window that has just taken the lock may not listen yet: a later start tries for this long.
constexpr int AskAttempts = 20;
constexpr unsigned long AskRetryMilliseconds = 100;

// The socket's address; false when the path is too long for one.
bool SocketAddressOf(const QString& socket, sockaddr_un& address) {
    const QByteArray path = QFile::encodeName(socket);
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

// One later start's connection: its ask is read (whatever it says), then it is closed.
class LaterStartsAsk final : public QObject {
  public:
    LaterStartsAsk(QObject* parent, int socket, std::function<void()> heard)
        : QObject(parent), socket_(socket), notifier_(socket, QSocketNotifier::Read, this) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this, heard = std::move(heard)] {
            char said[64];
            const ssize_t got = read(socket_, said, sizeof said);
            if (got > 0) {
                if (heard) heard();
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                notifier_.setEnabled(false);
                deleteLater();
            }
        });
    }
    ~LaterStartsAsk() override { close(socket_); }
    LaterStartsAsk(const LaterStartsAsk&) = delete;
    LaterStartsAsk& operator=(const LaterStartsAsk&) = delete;

  private:
    int socket_;
    QSocketNotifier notifier_;
};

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
    asks_.reset();
    if (server_ >= 0) close(server_);
    if (lock_ >= 0) close(lock_);
}

void SingleWindow::Listen(const QString& socket) {
    sockaddr_un address{};
    if (!SocketAddressOf(socket, address)) return;
    server_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server_ < 0) return;
    // This start holds the lock, so a socket already there is a crashed window's: taken over.
    unlink(address.sun_path);
    // Only this account may ask (the folder is its own too).
    const mode_t mask = umask(0077);
    const bool bound =
        bind(server_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    umask(mask);
    if (!bound || listen(server_, 8) != 0) {
        close(server_);
        server_ = -1;
        return;
    }
    asks_ = std::make_unique<QSocketNotifier>(server_, QSocketNotifier::Read);
    connect(asks_.get(), &QSocketNotifier::activated, this, &SingleWindow::TakeAsk);
}

void SingleWindow::AskTheRunningWindow(const QString& socket) {
    anotherRunning_ = true;
    sockaddr_un address{};
    if (!SocketAddressOf(socket, address)) return;
    for (int attempt = 0; attempt < AskAttempts; ++attempt) {
        const int ask = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (ask < 0) return;
        if (::connect(ask, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            (void)send(ask, ComeForwardAsk, sizeof ComeForwardAsk - 1, MSG_NOSIGNAL);
            close(ask);
            return;
        }
        close(ask);
        QThread::msleep(AskRetryMilliseconds);
    }
}

void SingleWindow::TakeAsk() {
    for (;;) {
        const int ask = accept4(server_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (ask < 0) return;
        new LaterStartsAsk(this, ask, [this] {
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
