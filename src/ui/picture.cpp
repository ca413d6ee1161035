/*
 * Shows a pixmap made on first need: a paint or Prepare takes it from the future or the render
 * function, and later calls reuse the stored one.
 */
#include "ui/picture.h"

#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>

namespace fu {
namespace {

// Screen readers present a picture as a graphic with its name and description.
QAccessibleInterface* PictureAccessibility(const QString&, QObject* object) {
    if (auto* picture = dynamic_cast<Picture*>(object)) {
        return new QAccessibleWidget(picture, QAccessible::Graphic);
    }
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

}  // namespace

Picture::Picture(QWidget* parent, std::function<QPixmap()> render)
    : QWidget(parent), render_(std::move(render)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(PictureAccessibility);
        return true;
    }();
    (void)factoryInstalled;
}

const QPixmap& Picture::Pixmap() const {
    if (aside_.valid()) {
        // get() waits for the drawing to finish and leaves the future invalid, so this branch runs
        // once per drawing.
        pixmap_ = QPixmap::fromImage(aside_.get());
        // Dropped unused, or the next call would render over this picture.
        render_ = nullptr;
    } else if (render_) {
        pixmap_ = render_();
        render_ = nullptr;
    }
    return pixmap_;
}

void Picture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, Pixmap());
}

}  // namespace fu
