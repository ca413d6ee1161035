#include "ui/first_paint_trace.h"

#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fu {
namespace {

class FirstPaintFilter final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The window and its children are painted and flushed in one go; a zero timer
            // fires once that has returned.
            QTimer::singleShot(0, this, [this] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::fprintf(stderr, "first paint %lld\n",
                             static_cast<long long>(
                                 std::chrono::duration_cast<std::chrono::milliseconds>(now)
                                     .count()));
                std::fflush(stderr);
                deleteLater();
            });
        }
        return false;
    }
};

}  // namespace

void TraceFirstPaint(QWidget& window) {
    if (std::getenv(FirstPaintTraceVariable) == nullptr) return;
    window.installEventFilter(new FirstPaintFilter(&window));
}

}  // namespace fu
