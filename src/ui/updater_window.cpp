#include "ui/updater_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTimer>
#include <utility>

#include "device/hid_device_finder.h"
#include "flow/failure_reason.h"
#include "flow/spoken_words.h"
#include "isp/connection.h"
#include "isp/update_run.h"
#include "ui/art.h"
#include "ui/screen_reader.h"

namespace fu {
namespace {

QString ImageName(int number) {
    return QStringLiteral("Image%1").arg(number);
}

qreal StartUpPixelRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// The result pause hands the window's thread to painting at least this often.
constexpr std::chrono::milliseconds PauseSlice{20};

constexpr const char* NotAllowedName =
    "The controller is plugged in, but this account may not use it.";
constexpr const char* NotAllowedDescription =
    "Install the firmware-updater package or the rule 60-firmware-updater.rules, reload udev's "
    "rules (sudo udevadm control --reload-rules), then unplug the controller and plug it in "
    "again. Or run the updater from the desktop session.";

}  // namespace

QString FailureReasonText(UpdateOutcome outcome, const IspRunFailure& failure,
                          std::uint16_t expectedChecksum) {
    const std::string why =
        FailureWhy(FailureReasonFor(outcome, failure, expectedChecksum), failure, expectedChecksum);
    return QString::fromStdString(why) + QLatin1Char('\n') +
           QString::fromLatin1(FailureWhatToDo.data(),
                               static_cast<qsizetype>(FailureWhatToDo.size()));
}

TForm1::TForm1(HidBackend& backend, Clock& clock, DeviceNoticeSource& notices, FormTimings timings,
               FirmwareToWrite firmware)
    : backend_(backend),
      clock_(clock),
      notices_(notices),
      timings_(timings),
      link_(clock),
      image_(std::make_unique<FirmwareImage>()),
      session_{backend, link_, connection_, *image_, firmware.lines, firmware.expectedChecksum,
               *this} {
    PresentAsWindow(this, EmbeddedFirmwareCaption());
    // The design: a fixed cream dialog frame with only a close button.
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QString::fromUtf8(EmbeddedFirmwareCaption().data(),
                                     static_cast<qsizetype>(EmbeddedFirmwareCaption().size())));
    setFixedSize(ClientSize);
    move(DesignedPosition);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, CreamColour);
    setPalette(palette);
    setAutoFillBackground(true);
    setWindowIcon(ArtIcon());
    QFont font(RegisterArtFont());
    font.setPixelSize(DesignedFontPixelSize);
    setFont(font);

    // Every picture is rendered once: those of the first screen for its first paint, the others
    // right after it (PrepareOtherPictures); ticks only show and hide them.
    const qreal pixelRatio = StartUpPixelRatio();
    Picture** fields[PictureCount] = {&Image1,  &Image2,  &Image3,  &Image4,  &Image5,
                                      &Image6,  &Image7,  &Image8,  &Image9,  &Image10,
                                      &Image11, &Image12, &Image13, &Image14, &Image15,
                                      &Image16, &Image17, &Image18, &Image19};
    // Frames drawn alike (ApplicationMode's two) share one pixmap.
    auto rendered = std::make_shared<QHash<QByteArray, QPixmap>>();
    const auto renderer = [rendered, pixelRatio](QString name, QSize size) {
        return [rendered, pixelRatio, name, size] {
            const QByteArray source = ArtSource(name);
            auto found = rendered->find(source);
            if (found == rendered->end()) {
                found = rendered->insert(source, RenderArt(source, size, pixelRatio));
            }
            return *found;
        };
    };
    for (const PictureDesign& design : PictureDesigns) {
        auto* picture = new Picture(
            this, renderer(QStringLiteral("image%1").arg(design.number), design.geometry.size()));
        picture->setObjectName(ImageName(design.number));
        picture->setGeometry(design.geometry);
        picture->setAccessibleName(QString::fromUtf8(design.accessibleName));
        picture->setAccessibleDescription(QString::fromUtf8(design.accessibleDescription));
        if (design.group == PictureGroup::Background) {
            picture->setAttribute(Qt::WA_OpaquePaintEvent);
        }
        *fields[design.number - 1] = picture;
    }
    ImageNotAllowed = new Picture(this, renderer(QStringLiteral("imagenotallowed"), ClientSize));
    ImageNotAllowed->setObjectName(QStringLiteral("ImageNotAllowed"));
    ImageNotAllowed->setGeometry(QRect(QPoint(0, 0), ClientSize));
    ImageNotAllowed->setAccessibleName(QString::fromLatin1(NotAllowedName));
    ImageNotAllowed->setAccessibleDescription(QString::fromLatin1(NotAllowedDescription));

    Button3 = new QPushButton(QStringLiteral("Update"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(Button3Geometry);
    // The words of the strip it lies on, which a reader hears as the focus comes to it.
    Button3->setAccessibleDescription(
        QString::fromUtf8(SpokenWords(SpokenScreen::BootloaderReady).data()));
    // Enter as well as Space presses it, as on a dialog's default button.
    Button3->setAutoDefault(true);
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(ProgressBar1Geometry);
    ProgressBar1->setRange(0, ProgressBar1Max);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Update progress"));
    ReportProgressInSteps(ProgressBar1);

    // Between the failure picture's cross and its status strip, where the bar was.
    FailureReason = new QLabel(this);
    FailureReason->setObjectName(QStringLiteral("FailureReason"));
    FailureReason->setGeometry(10, 334, 620, 48);
    FailureReason->setAlignment(Qt::AlignCenter);
    FailureReason->setWordWrap(true);
    QPalette reasonPalette = FailureReason->palette();
    reasonPalette.setColor(QPalette::WindowText, Qt::white);
    FailureReason->setPalette(reasonPalette);
    QFont reasonFont = font;
    reasonFont.setPixelSize(12);
    reasonFont.setBold(true);
    FailureReason->setFont(reasonFont);
    FailureReason->hide();

    const auto makeTimer = [this](const char* name, std::chrono::milliseconds interval,
                                  void (TForm1::*handler)()) {
        auto* timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    Timer1 = makeTimer("Timer1", timings_.timer1Interval, &TForm1::Timer1Timer);
    Timer2 = makeTimer("Timer2", timings_.timer2Interval, &TForm1::Timer2Timer);
    Timer3 = makeTimer("Timer3", timings_.timer3Interval, &TForm1::Timer3Timer);

    // The start-up sequence. Qt widgets paint through a back buffer already.
    ProgressBar1->hide();
    connection_.connected = false;
    connection_.bootloaderVersion = 0;
    notices_.Register([this](DeviceNotice notice) { DeviceChange(notice); });
    link_.waitSlice = [this] { KeepAlive(); };
    HideScreens();
    EvaluateDeviceState();
    AnnounceScreen();
    // The rest of the pictures once the first screen is up, one per turn of the event loop, so
    // that neither the first paint nor the first animation tick waits for them.
    QTimer::singleShot(0, this, [this] { PrepareOtherPictures(); });
}

void TForm1::PrepareOtherPictures() {
    for (Picture* picture : {Image1,  Image2,  Image3,  Image4,  Image5,  Image6,         Image7,
                             Image8,  Image9,  Image10, Image11, Image12, Image13,        Image14,
                             Image15, Image16, Image17, Image18, Image19, ImageNotAllowed}) {
        if (picture->Prepared()) continue;
        picture->Prepare();
        QTimer::singleShot(0, this, [this] { PrepareOtherPictures(); });
        return;
    }
}

TForm1::~TForm1() {
    if (!closed_) FormClose();
}

void TForm1::HideScreens() {
    for (Picture* picture : {Image2, Image3, Image4, Image5, Image6, Image7, Image8, Image9,
                             Image10, Image11, Image12, Image18, Image19, ImageNotAllowed}) {
        picture->setVisible(false);
    }
}

void TForm1::HideStrips() {
    for (Picture* picture : {Image13, Image14, Image15, Image16, Image17}) {
        picture->setVisible(false);
    }
    // The failure's reason goes with its strip.
    FailureReason->setVisible(false);
}

void TForm1::StartAnimation(int first, int count,
                            std::optional<std::chrono::milliseconds> interval) {
    animationCounter_ = 0;
    frameCount_ = count;
    firstFrame_ = first;
    if (interval) Timer1->setInterval(*interval);
    Timer1->start();
}

void TForm1::StopAnimation() {
    Timer1->stop();
}

void TForm1::Timer1Timer() {
    HideScreens();
    if (auto* frame = findChild<Picture*>(ImageName(firstFrame_ + animationCounter_),
                                          Qt::FindDirectChildrenOnly)) {
        frame->setVisible(true);
    }
    ++animationCounter_;
    if (animationCounter_ >= frameCount_) animationCounter_ = 0;
    AnnounceScreen();
}

TForm1::Presence TForm1::Probe(long vendorId, long productId) {
    // Only asks: the device is closed again as soon as it is found.
    OpenFailure failure = OpenFailure::None;
    if (FindHidDevice(backend_, vendorId, productId, failure)) return Presence::Present;
    return failure == OpenFailure::NotAllowed ? Presence::NotAllowed : Presence::Absent;
}

bool TForm1::IsPresent(long vendorId, long productId) {
    return Probe(vendorId, productId) == Presence::Present;
}

DeviceState TForm1::EvaluateDeviceState() {
    OpenFailure failure = OpenFailure::None;
    link_.deviceHandle.Assign(
        FindHidDevice(backend_, BootloaderVendorId, BootloaderProductId, failure));
    DeviceState state = DeviceState::NoDevice;
    if (link_.deviceHandle.IsOpen()) {
        state = DeviceState::BootloaderReady;
    } else if (failure == OpenFailure::NotAllowed) {
        state = DeviceState::NotAllowed;
    } else {
        switch (Probe(ApplicationVendorId, ApplicationProductId)) {
            case Presence::Present:
                state = DeviceState::ApplicationMode;
                break;
            case Presence::NotAllowed:
                state = DeviceState::NotAllowed;
                break;
            case Presence::Absent:
                break;
        }
    }
    ShowDeviceScreen(state);
    return state;
}

void TForm1::ShowDeviceScreen(DeviceState state) {
    switch (state) {
        case DeviceState::BootloaderReady:
            StopAnimation();
            HideScreens();
            Image6->setVisible(true);
            Button3->setEnabled(true);
            Button3->setVisible(true);
            HideStrips();
            Image14->setVisible(true);
            // The only control a keyboard user can act on.
            Button3->setFocus();
            break;
        case DeviceState::ApplicationMode:
            StopAnimation();
            HideScreens();
            StartAnimation(18, 2, timings_.applicationFrame);
            Button3->setEnabled(false);
            Button3->setVisible(false);
            HideStrips();
            Image18->setVisible(true);
            break;
        case DeviceState::NoDevice:
            // The picture that is up stays until the first tick; only "not allowed" would
            // then say something no longer true.
            ImageNotAllowed->setVisible(false);
            StartAnimation(2, 4, timings_.noDeviceFrame);
            Button3->setEnabled(false);
            Button3->setVisible(false);
            HideStrips();
            break;
        case DeviceState::NotAllowed:
            StopAnimation();
            HideScreens();
            ImageNotAllowed->setVisible(true);
            Button3->setEnabled(false);
            Button3->setVisible(false);
            HideStrips();
            break;
    }
    AnnounceScreen();
}

void TForm1::ReleaseDeviceHandle() {
    link_.deviceHandle.Release();
}

void TForm1::DeviceChange(DeviceNotice notice) {
    // A run's transfer and handle are not to be disturbed; its result timers evaluate the
    // devices afterwards anyway.
    if (runInProgress_) return;
    if (PutOffWhilePausing([this, notice] { DeviceChange(notice); })) return;
    switch (notice) {
        case DeviceNotice::InterfaceArrival:
            if (link_.deviceHandle.IsEmpty()) EvaluateDeviceState();
            break;
        case DeviceNotice::Removal: {
            if (UpdateFinished) break;
            if (!link_.deviceHandle.IsEmpty()) {
                ReleaseDeviceHandle();
                EvaluateDeviceState();
                break;
            }
            // The not-allowed screen leaves by itself once a notice changes the answer.
            if (ImageNotAllowed->isVisibleTo(this)) {
                EvaluateDeviceState();
                break;
            }
            const Presence application = Probe(ApplicationVendorId, ApplicationProductId);
            if (application == Presence::Present) break;
            const Presence bootloader = Probe(BootloaderVendorId, BootloaderProductId);
            if (bootloader == Presence::Present) break;
            const bool notAllowed =
                application == Presence::NotAllowed || bootloader == Presence::NotAllowed;
            ShowDeviceScreen(notAllowed ? DeviceState::NotAllowed : DeviceState::NoDevice);
            break;
        }
    }
}

void TForm1::Timer2Timer() {
    if (PutOffWhilePausing([this] { Timer2Timer(); })) return;
    StopAnimation();
    HideScreens();
    ReleaseDeviceHandle();
    EvaluateDeviceState();
    Timer2->stop();
}

void TForm1::Button3Click() {
    // A press handled while a run pumps messages must not start a second run.
    if (runInProgress_) return;
    if (PutOffWhilePausing([this] { Button3Click(); })) return;
    // A new run supersedes whatever is left of the last one's result: its timers go, so no
    // step of an old result can run during this run or between it and its own result.
    Timer2->stop();
    Timer3->stop();
    runInProgress_ = true;
    UpdateFinished = false;
    HideStrips();
    Image15->setVisible(true);
    ProgressBar1->setVisible(true);
    AnnounceScreen();
    GiveReaderATurn(timings_.readerTurn);
    const UpdateOutcome outcome =
        RunFirmwareUpdate(session_, *this, [this] { OnBootloaderOpened(); });
    runInProgress_ = false;
    lastOutcome_ = outcome;
    UpdateSucceeded = outcome == UpdateOutcome::Programmed;
    UpdateFinished = true;
    // The result waits for the controller to come back as its application; a run that found it
    // pulled out has nothing to wait for, so its failure shows at once.
    const std::chrono::milliseconds resultWait =
        session_.failure.deviceGone ? std::chrono::milliseconds(0) : timings_.timer3Interval;
    switch (outcome) {
        case UpdateOutcome::BootloaderNotFound:
            Timer3->start(resultWait);
            ProgressBar1->setVisible(false);
            break;
        case UpdateOutcome::ConnectionFailed:
            Timer3->start(resultWait);
            break;
        case UpdateOutcome::ProgrammingFailed:
        case UpdateOutcome::Programmed:
            repaint();
            Timer3->start(resultWait);
            break;
    }
    // A close asked for during the run waited for the end command; it is carried out now.
    if (closeRequested_) close();
}

void TForm1::OnBootloaderOpened() {
    Button3->setEnabled(false);
    Button3->setVisible(false);
    StartAnimation(7, 4);
    AnnounceScreen();
}

void TForm1::Timer3Timer() {
    if (!link_.deviceHandle.IsEmpty()) {
        UpdateFinished = false;
        ReleaseDeviceHandle();
        link_.deviceHandle.Assign(FindHidDevice(backend_, BootloaderVendorId, BootloaderProductId));
        const bool success = link_.deviceHandle.IsEmpty() &&
                             IsPresent(ApplicationVendorId, ApplicationProductId) &&
                             UpdateSucceeded;
        StopAnimation();
        HideScreens();
        (success ? Image11 : Image12)->setVisible(true);
        Timer2->start();
        HideStrips();
        (success ? Image16 : Image17)->setVisible(true);
        if (!success) {
            FailureReason->setText(
                FailureReasonText(lastOutcome_, session_.failure, session_.expectedChecksum));
            FailureReason->setVisible(true);
        }
    }
    ProgressBar1->setVisible(false);
    AnnounceScreen();
    repaint();
    PauseForResult();
    Timer3->stop();
    // A close asked for during the pause closes the window now, and nothing put off runs on it.
    if (closeRequested_) {
        putOff_.clear();
        close();
        return;
    }
    for (auto& handler : std::exchange(putOff_, {})) {
        QTimer::singleShot(0, this, [this, handler = std::move(handler)] {
            if (!closed_) handler();
        });
    }
}

void TForm1::PauseForResult() {
    // The result stays up for this long and the window acts on nothing meanwhile; it still
    // paints, and whatever arrives (input, notices, ticks) is handled once the pause is over.
    pausing_ = true;
    const Ticks start = clock_.TickCount();
    for (;;) {
        const auto elapsed = Elapsed(start, clock_.TickCount());
        if (elapsed >= timings_.resultPause) break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
        clock_.Sleep(std::min(timings_.resultPause - elapsed, PauseSlice));
    }
    pausing_ = false;
}

bool TForm1::PutOffWhilePausing(std::function<void()> handler) {
    if (!pausing_) return false;
    putOff_.push_back(std::move(handler));
    return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (runInProgress_ || pausing_) {
        // Cutting the transfer could leave the controller without firmware: close once the
        // run has sent its end command (or, during the result pause, once it is over).
        closeRequested_ = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::FormClose() {
    if (closed_) return;
    closed_ = true;
    notices_.Unregister();
    EndConnection(session_);
    link_.deviceHandle.Release();
    // A closed window reacts to nothing more, even while the object lives on.
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
}

void TForm1::ProcessPendingMessages() {
    QCoreApplication::processEvents();
}

void TForm1::KeepAlive() {
    QCoreApplication::processEvents();
}

int TForm1::Position() const {
    return ProgressBar1->value();
}

void TForm1::SetPosition(int position) {
    ProgressBar1->setValue(position);
}

void TForm1::AnnounceScreen() {
    // The screen up, told by its pictures: a status strip where one is up, else the screen
    // picture; the last one up in this order wins. Only the background: nothing to tell yet.
    const std::pair<const Picture*, SpokenScreen> screens[] = {
        {Image2, SpokenScreen::NothingAttached},
        {Image3, SpokenScreen::NothingAttached},
        {Image4, SpokenScreen::NothingAttached},
        {Image5, SpokenScreen::NothingAttached},
        {Image6, SpokenScreen::BootloaderReady},
        {Image7, SpokenScreen::Updating},
        {Image8, SpokenScreen::Updating},
        {Image9, SpokenScreen::Updating},
        {Image10, SpokenScreen::Updating},
        {Image11, SpokenScreen::Succeeded},
        {Image12, SpokenScreen::Failed},
        {Image18, SpokenScreen::ApplicationRunning},
        {Image19, SpokenScreen::ApplicationRunning},
        {ImageNotAllowed, SpokenScreen::NotAllowed},
        {Image14, SpokenScreen::BootloaderReady},
        {Image15, SpokenScreen::Updating},
        {Image16, SpokenScreen::Succeeded},
        {Image17, SpokenScreen::Failed},
    };
    std::optional<SpokenScreen> screen;
    for (const auto& [picture, spoken] : screens) {
        if (picture->isVisibleTo(this)) screen = spoken;
    }
    if (!screen) return;
    std::string words(SpokenWords(*screen));
    // A failure says why, then what to do.
    if (FailureReason->isVisibleTo(this)) {
        words = FailureSpokenWords(
            FailureReason->text().section(QLatin1Char('\n'), 0, 0).toStdString());
    }
    AnnounceToReader(this, QString::fromStdString(words));
}

}  // namespace fu
