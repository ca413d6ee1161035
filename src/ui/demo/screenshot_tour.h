// @brief Walks the demo window through every screen and saves each one as a PNG.
#pragma once

#include <QDir>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/demo/demo_panel.h"
#include "ui/updater_window.h"

namespace fu {

/// Each step acts once, then waits for its screen and saves it. Result screens are caught as
/// the window hides its progress bar, since the window then blocks its thread for a while.
class ScreenshotTour final : public QObject {
  public:
    ScreenshotTour(TForm1& form, DemoPanel& panel, QDir directory);

    /// Starts the tour; `finished` is called with whether every screen was saved.
    void Start(std::function<void(bool)> finished);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Step {
        QString name;
        std::function<void()> action;
        std::function<bool()> shown;
    };

    void Poll();
    void Save(const QString& name);
    bool Shows(const QString& picture) const;

    TForm1& form_;
    DemoPanel& panel_;
    QDir directory_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool acted_ = false;
    bool failed_ = false;
    int resultsSaved_ = 0;
    QTimer poll_;
    QTimer deadline_;
    std::function<void(bool)> finished_;
};

}  // namespace fu
