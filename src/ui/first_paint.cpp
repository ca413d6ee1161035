#include "ui/first_paint.h"

#include <QEvent>
#include <QTimer>
#include <utility>

namespace fu {
namespace {

class FirstPaintFilter final : public QObject {
  public:
    FirstPaintFilter(QObject* parent, std::function<void()> then)
        : QObject(parent), then_(std::move(then)) {}

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // The window and its children are painted and flushed in one go; a zero timer
            // fires once that has returned.
            QTimer::singleShot(0, this, [this] {
                then_();
                deleteLater();
            });
        }
        return false;
    }

  private:
    std::function<void()> then_;
    bool painted_ = false;
};

}  // namespace

void AfterFirstPaint(QWidget& window, std::function<void()> then) {
    // The window's own paint is left out where its children cover it: any of them counts.
    auto* filter = new FirstPaintFilter(&window, std::move(then));
    window.installEventFilter(filter);
    for (QWidget* child : window.findChildren<QWidget*>()) child->installEventFilter(filter);
}

}  // namespace fu
