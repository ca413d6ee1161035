#include "ui/picture.h"

#include <QPaintEvent>
#include <QPainter>

namespace fu {

Picture::Picture(QWidget* parent, QPixmap pixmap) : QWidget(parent), pixmap_(std::move(pixmap)) {}

void Picture::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.drawPixmap(0, 0, pixmap_);
}

}  // namespace fu
