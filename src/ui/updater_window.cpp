#include "ui/updater_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <future>

#include "language/translation.h"
#include "ui/art.h"
#include "ui/art/art_fonts.h"
#include "ui/first_paint.h"
#include "ui/form_design.h"
#include "ui/screen_reader.h"

namespace fu {
namespace {

// Below this the line is no longer read at arm's length.
constexpr int SmallestLinePixelSize = 9;

// The design's size, or the largest below it at which `text` wraps inside `box`: a longer
// language's kept result can need a line more than the box holds.
QFont FittingLineFont(QFont font, const QString& text, const QSize& box) {
    for (int pixels = FailureLinePixelSize; pixels >= SmallestLinePixelSize; --pixels) {
        font.setPixelSize(pixels);
        const QRect unbounded(0, 0, box.width(), QWIDGETSIZE_MAX);
        const QRect needed =
            QFontMetrics(font).boundingRect(unbounded, Qt::AlignHCenter | Qt::TextWordWrap, text);
        if (needed.height() <= box.height()) break;
    }
    return font;
}

qreal StartUpPixelRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

}  // namespace

UpdaterWindow::UpdaterWindow(HidBackend& backend, Clock& clock, DeviceNoticeSource& notices,
                             FlowTimings timings, FirmwareToWrite firmware,
                             UpdateSettings settings) {
    SetUpFrame();
    CreatePictures();
    // The background, which every screen shows, at once; the first screen's own pictures once
    // the flow has chosen them.
    DrawFirstScreenAside();
    CreateUpdateButton();
    CreateProgressBar();
    CreateFailureLine();
    CreateTimers();

    FlowView& view = *this;
    flow_ = std::make_unique<UpdaterFlow>(backend, clock, notices, view, timings, firmware,
                                          std::move(settings));
    flow_->Start();
    DrawFirstScreenAside();
    // The rest of the pictures (and the icon, drawn for the window manager at several sizes)
    // once the first screen has been painted, one per turn of the event loop, so that neither
    // the first paint nor the first animation tick waits for them.
    AfterFirstPaint(*this, [this] {
        setWindowIcon(ArtIcon());
        PrepareOtherPictures();
    });
}

void UpdaterWindow::SetUpFrame() {
    PresentAsWindow(this, EmbeddedFirmwareCaption());
    // The design: a fixed cream dialog frame with only a close button.
    setObjectName(ToQString(UpdaterWindowDesign.name));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(ToQString(EmbeddedFirmwareCaption()));
    setFixedSize(ClientSize);
    move(DesignedPosition);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, CreamColour);
    setPalette(palette);
    setAutoFillBackground(true);
    // Docks tie the window to its menu entry and icon by these; set before the window exists.
    QCoreApplication::setApplicationName(QString::fromLatin1(WindowClassName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(DesktopEntryName));
    // Escape and Ctrl+Q close the window, put off during a run as any close.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { close(); });
    }
    QFont font(ArtFontFamilyFor(RegisterArtFont()));
    font.setPixelSize(DesignedFontPixelSize);
    setFont(font);
}

void UpdaterWindow::CreatePictures() {
    // Every picture is rendered once: those of the first screen for its first paint, the others
    // right after it (PrepareOtherPictures); screens only show and hide them. Frames drawn alike
    // (the application's two) share one pixmap.
    const qreal pixelRatio = StartUpPixelRatio();
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        const PictureDesign& design = PictureDesigns[i];
        const QRect place = ToQRect(design.place);
        auto* picture = new Picture(this, [this, i, pixelRatio, &design, size = place.size()] {
            const QByteArray designed = DesignedArt(ToQString(design.file));
            const Picture* owner = pictureOfDesign_.value(designed, nullptr);
            if (owner != nullptr && owner != pictures_[i]) return owner->Pixmap();
            pictureOfDesign_.insert(designed, pictures_[i]);
            return RenderArt(LetteredArt(designed), size, pixelRatio);
        });
        picture->setObjectName(ToQString(design.name));
        picture->setGeometry(place);
        picture->setAccessibleName(ToQString(PictureWords(design)));
        picture->setAccessibleDescription(ToQString(PictureDescription(design)));
        if (design.role == PictureRole::Background) {
            picture->setAttribute(Qt::WA_OpaquePaintEvent);
        } else {
            picture->hide();
        }
        pictures_[i] = picture;
    }
}

void UpdaterWindow::CreateUpdateButton() {
    updateButton_ = new QPushButton(ToQString(UpdateButtonWords()), this);
    updateButton_->setObjectName(ToQString(UpdateButtonDesign.name));
    updateButton_->setGeometry(
        ToQRect(UpdateButtonDesign.place)
            .adjusted(-FocusMarkWidth, -FocusMarkWidth, FocusMarkWidth, FocusMarkWidth));
    // Unfocused, the ring's place is left clear (the background shows through); focused, the
    // ring fills it.
    updateButton_->setStyleSheet(
        QStringLiteral("QPushButton { margin: %1px; border: 1px solid %2; border-radius: 3px;"
                       " background: %3; color: black; }"
                       " QPushButton:focus { margin: 0px; border: %4px solid %5; }"
                       " QPushButton:pressed { background: %2; }")
            .arg(FocusMarkWidth)
            .arg(ButtonBorderColour.name(), ButtonFaceColour.name())
            .arg(FocusMarkWidth + 1)
            .arg(FocusMarkColour.name()));
    // The words of the strip it lies on, which a reader hears as the focus comes to it.
    updateButton_->setAccessibleDescription(ToQString(StripSpokenWords(Strip::Ready)));
    // Enter as well as Space presses it, as on a dialog's default button.
    updateButton_->setAutoDefault(true);
    updateButton_->hide();
    connect(updateButton_, &QPushButton::clicked, this, [this] { flow_->PressUpdate(); });
}

void UpdaterWindow::CreateProgressBar() {
    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(ToQString(ProgressBarDesign.name));
    progressBar_->setGeometry(ToQRect(ProgressBarDesign.place));
    progressBar_->setRange(0, ProgressBarMaximum);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressBar_->setAccessibleName(ToQString(ProgressSpokenName()));
    ReportProgressInSteps(progressBar_);
    progressBar_->hide();
}

void UpdaterWindow::CreateFailureLine() {
    failureLine_ = new QLabel(this);
    failureLine_->setObjectName(ToQString(FailureLineDesign.name));
    failureLine_->setGeometry(ToQRect(FailureLineDesign.place));
    failureLine_->setAlignment(Qt::AlignCenter);
    failureLine_->setWordWrap(true);
    QPalette linePalette = failureLine_->palette();
    linePalette.setColor(QPalette::WindowText, Qt::white);
    failureLine_->setPalette(linePalette);
    QFont lineFont = font();
    lineFont.setPixelSize(FailureLinePixelSize);
    lineFont.setBold(true);
    failureLine_->setFont(lineFont);
    failureLine_->hide();
}

void UpdaterWindow::CreateTimers() {
    for (std::size_t i = 0; i < TimerDesigns.size(); ++i) {
        auto* timer = new QTimer(this);
        timer->setObjectName(ToQString(TimerDesigns[i].name));
        timer->setInterval(TimerDesigns[i].interval);
        const auto which = static_cast<FlowTimer>(i);
        connect(timer, &QTimer::timeout, this, [this, which] { flow_->TimerTick(which); });
        timers_[i] = timer;
    }
}

UpdaterWindow::~UpdaterWindow() {
    // The flow stops the timers it started while they still exist.
    flow_.reset();
}

Picture* UpdaterWindow::PictureOf(const PictureDesign& design) const {
    return pictures_[static_cast<std::size_t>(&design - PictureDesigns.data())];
}

void UpdaterWindow::DrawFirstScreenAside() {
    // Text drawn off the window's thread needs a font database that allows it (fontconfig's).
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) return;
    // The pseudo-language makes its messages as they are first asked for, on one thread only.
    const bool letterAside = CurrentLanguage() != PseudoLanguage;
    const qreal pixelRatio = StartUpPixelRatio();
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        Picture* picture = pictures_[i];
        const QByteArray designed = DesignedArt(ToQString(PictureDesigns[i].file));
        if (picture->isHidden() || pictureOfDesign_.contains(designed)) continue;
        pictureOfDesign_.insert(designed, picture);
        const QByteArray lettered = letterAside ? QByteArray() : LetteredArt(designed);
        picture->DrawAside(std::async(
            std::launch::async, [designed, lettered, pixelRatio, size = picture->size()] {
                return RenderArtImage(lettered.isNull() ? LetteredArt(designed) : lettered, size,
                                      pixelRatio);
            }));
    }
}

void UpdaterWindow::PrepareOtherPictures() {
    for (Picture* picture : pictures_) {
        if (picture->Prepared()) continue;
        picture->Prepare();
        QTimer::singleShot(0, this, [this] { PrepareOtherPictures(); });
        return;
    }
}

void UpdaterWindow::Show(const Screen& screen) {
    const auto shown = PicturesShown(screen);
    for (std::size_t i = 0; i < PictureDesigns.size(); ++i) {
        if (PictureDesigns[i].role == PictureRole::Background) continue;
        pictures_[i]->setVisible(shown[i]);
    }
    updateButton_->setEnabled(screen.updateEnabled);
    updateButton_->setVisible(screen.updateShown);
    // Hidden first: a bar that goes away with the run is not heard falling back to 0.
    if (!screen.progressShown) progressBar_->hide();
    progressBar_->setMaximum(screen.progressMaximum);
    progressBar_->setValue(screen.progress);
    progressBar_->setVisible(screen.progressShown);
    // The line: a failure's reason, or what is awaited, or how the last update ended.
    const std::string& line = LineWords(screen);
    if (!line.empty()) {
        const QString text = ToQString(line);
        failureLine_->setFont(FittingLineFont(failureLine_->font(), text, failureLine_->size()));
        failureLine_->setText(text);
    }
    failureLine_->setVisible(!line.empty());

    // The Update button says the screen's words (a kept result's line, then "ready"), so that
    // the focus stays on it rather than going to the words.
    if (screen.updateShown) updateButton_->setAccessibleDescription(ToQString(screen.words));
    // The Update button takes the focus as it comes up: the only control one can act on.
    const bool updateCanAct = screen.updateShown && screen.updateEnabled;
    if (updateCanAct && !updateCouldAct_) updateButton_->setFocus();
    updateCouldAct_ = updateCanAct;
    AnnounceToReader(this, ToQString(screen.words));
}

void UpdaterWindow::StartTimer(FlowTimer timer, std::chrono::milliseconds interval) {
    TimerOf(timer)->start(interval);
}

void UpdaterWindow::StopTimer(FlowTimer timer) {
    TimerOf(timer)->stop();
}

void UpdaterWindow::CloseWindow() {
    close();
}

void UpdaterWindow::GiveReaderATurn(std::chrono::milliseconds duration) {
    fu::GiveReaderATurn(duration);
}

void UpdaterWindow::ProcessPendingMessages() {
    QCoreApplication::processEvents();
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
    // Put off while a run or a result's pause holds; the flow closes the window afterwards.
    if (flow_->RequestClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace fu
