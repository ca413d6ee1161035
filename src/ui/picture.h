// @brief A picture control: one pre-rendered picture drawn blended over what lies beneath.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <future>

namespace fu {

/// Draws its pixmap at its top-left corner on every paint. The pixmap is rendered once, when
/// it is first needed (or asked for with Prepare), or taken from a drawing started aside
/// (DrawAside); never decoded again afterwards.
class Picture final : public QWidget {
  public:
    Picture(QWidget* parent, std::function<QPixmap()> render);

    const QPixmap& Pixmap() const;
    void Prepare() const { (void)Pixmap(); }
    bool Prepared() const { return !render_; }
    /// Takes its picture from `drawing` (another thread's) in place of rendering it.
    void DrawAside(std::future<QImage> drawing) { aside_ = std::move(drawing); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    mutable std::function<QPixmap()> render_;
    mutable std::future<QImage> aside_;
    mutable QPixmap pixmap_;
};

}  // namespace fu
