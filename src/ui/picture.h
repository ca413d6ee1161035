// @brief A picture control: one pre-rendered picture drawn blended over what lies beneath.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace fu {

/// Draws its pixmap at its top-left corner on every paint; never decodes anything.
class Picture final : public QWidget {
  public:
    Picture(QWidget* parent, QPixmap pixmap);

    const QPixmap& Pixmap() const { return pixmap_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap pixmap_;
};

}  // namespace fu
