// @brief The yardstick for the updater's start-up: the smallest Qt Widgets window of the same
// size and caption, a QLabel, shown as soon as the application object exists.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Firmware Update"));
    label.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("minimal"));
    label.setFixedSize(640, 480);
    label.show();
    return QApplication::exec();
}
