// @brief The yardstick for the updater's start-up: the smallest Qt Widgets window of the same
// size and caption, a QLabel, shown as soon as the application object exists. With
// FIRMWARE_UPDATER_TRACE_FIRST_PAINT set it tells, as the updater does, when its first paint
// has been handed to the display.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class Yardstick final : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QLabel::paintEvent(event);
        if (traced_ || std::getenv("FIRMWARE_UPDATER_TRACE_FIRST_PAINT") == nullptr) return;
        traced_ = true;
        // As the updater's trace: once the paint has been flushed.
        QTimer::singleShot(0, this, [] {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::fprintf(stderr, "first paint %lld\n",
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
            std::fflush(stderr);
        });
    }

  private:
    bool traced_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    Yardstick label(QStringLiteral("Firmware Update"));
    label.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("minimal"));
    label.setFixedSize(640, 480);
    label.show();
    return QApplication::exec();
}
