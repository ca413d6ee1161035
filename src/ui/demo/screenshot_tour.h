// @brief Walks the demo window through every screen and saves each one as a PNG.
#pragma once

#include <QDir>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "design/art_catalog.h"
#include "ui/demo/demo_panel.h"
#include "ui/updater_window.h"

namespace fu {

/// Each step acts once, then waits for its screen and saves it.
class ScreenshotTour final : public QObject {
  public:
    ScreenshotTour(UpdaterWindow& window, DemoPanel& panel, const QDir& directory);

    /// Starts the tour; `finished` is called with whether every screen was saved.
    void Start(std::function<void(bool)> finished);

  private:
    struct Step {
        QString name;
        std::function<void()> action;
        std::function<bool()> shown;
    };

    /// The steps that bring up `screen` and save it, with the screens that come with it.
    void AddSteps(const ArtScreen& screen);
    void AddStepsBeforeTheFailure();
    void Poll();
    void Save(const QString& name);
    /// Whether the window shows `frame` of `scene`, with `strip`.
    bool Shows(Scene scene, int frame = 0, Strip strip = Strip::None) const;

    UpdaterWindow& window_;
    DemoPanel& panel_;
    QDir directory_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool acted_ = false;
    bool failed_ = false;
    QTimer poll_;
    QTimer deadline_;
    std::function<void(bool)> finished_;
};

}  // namespace fu
