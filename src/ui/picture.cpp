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
    return nullptr;
}

}  // namespace

Picture::Picture(QWidget* parent, QPixmap pixmap) : QWidget(parent), pixmap_(std::move(pixmap)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(PictureAccessibility);
        return true;
    }();
    (void)factoryInstalled;
}

void Picture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, pixmap_);
}

}  // namespace fu
