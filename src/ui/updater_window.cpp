#include "ui/updater_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include "device/hid_device_finder.h"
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

}  // namespace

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
    PresentAsWindow(this);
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
    setAccessibleName(windowTitle());

    // Every picture is rendered here once; ticks only show and hide them.
    const qreal pixelRatio = StartUpPixelRatio();
    Picture** fields[PictureCount] = {&Image1,  &Image2,  &Image3,  &Image4,  &Image5,
                                      &Image6,  &Image7,  &Image8,  &Image9,  &Image10,
                                      &Image11, &Image12, &Image13, &Image14, &Image15,
                                      &Image16, &Image17, &Image18, &Image19};
    // Frames drawn alike (ApplicationMode's two) share one pixmap.
    QHash<QByteArray, QPixmap> rendered;
    for (const PictureDesign& design : PictureDesigns) {
        const QByteArray source = ArtSource(QStringLiteral("image%1").arg(design.number));
        auto found = rendered.find(source);
        if (found == rendered.end()) {
            found = rendered.insert(source, RenderArt(source, design.geometry.size(), pixelRatio));
        }
        auto* picture = new Picture(this, *found);
        picture->setObjectName(ImageName(design.number));
        picture->setGeometry(design.geometry);
        picture->setAccessibleName(QString::fromUtf8(design.accessibleName));
        picture->setAccessibleDescription(QString::fromUtf8(design.accessibleDescription));
        if (design.group == PictureGroup::Background) {
            picture->setAttribute(Qt::WA_OpaquePaintEvent);
        }
        *fields[design.number - 1] = picture;
    }

    Button3 = new QPushButton(QStringLiteral("Update"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(Button3Geometry);
    // The words of the strip it lies on, which a reader hears as the focus comes to it.
    Button3->setAccessibleDescription(Image14->accessibleName());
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
    HideScreens();
    EvaluateDeviceState();
    AnnounceScreen();
}

TForm1::~TForm1() {
    if (!closed_) FormClose();
}

void TForm1::HideScreens() {
    for (Picture* picture : {Image2, Image3, Image4, Image5, Image6, Image7, Image8, Image9,
                             Image10, Image11, Image12, Image18, Image19}) {
        picture->setVisible(false);
    }
}

void TForm1::HideStrips() {
    for (Picture* picture : {Image13, Image14, Image15, Image16, Image17}) {
        picture->setVisible(false);
    }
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

bool TForm1::IsPresent(long vendorId, long productId) {
    // Only asks: the device is closed again as soon as it is found.
    return FindHidDevice(backend_, vendorId, productId) != nullptr;
}

DeviceState TForm1::EvaluateDeviceState() {
    link_.deviceHandle.Assign(FindHidDevice(backend_, BootloaderVendorId, BootloaderProductId));
    DeviceState state = DeviceState::NoDevice;
    if (link_.deviceHandle.IsOpen()) {
        state = DeviceState::BootloaderReady;
    } else if (IsPresent(ApplicationVendorId, ApplicationProductId)) {
        state = DeviceState::ApplicationMode;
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
            // The picture that is up stays until the first tick.
            StartAnimation(2, 4, timings_.noDeviceFrame);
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
    switch (notice) {
        case DeviceNotice::InterfaceArrival:
            if (link_.deviceHandle.IsEmpty()) EvaluateDeviceState();
            break;
        case DeviceNotice::Removal:
            if (UpdateFinished) break;
            if (!link_.deviceHandle.IsEmpty()) {
                ReleaseDeviceHandle();
                EvaluateDeviceState();
            } else if (!IsPresent(ApplicationVendorId, ApplicationProductId) &&
                       !IsPresent(BootloaderVendorId, BootloaderProductId)) {
                ShowDeviceScreen(DeviceState::NoDevice);
            }
            break;
    }
}

void TForm1::Timer2Timer() {
    if (runInProgress_) {
        // A press during the result screen started a run; its own result timers take over.
        Timer2->stop();
        return;
    }
    StopAnimation();
    HideScreens();
    ReleaseDeviceHandle();
    EvaluateDeviceState();
    Timer2->stop();
}

void TForm1::Button3Click() {
    // A press handled while a run pumps messages must not start a second run.
    if (runInProgress_) return;
    runInProgress_ = true;
    UpdateFinished = false;
    HideStrips();
    Image15->setVisible(true);
    ProgressBar1->setVisible(true);
    AnnounceScreen();
    const UpdateOutcome outcome =
        RunFirmwareUpdate(session_, *this, [this] { OnBootloaderOpened(); });
    runInProgress_ = false;
    UpdateSucceeded = outcome == UpdateOutcome::Programmed;
    UpdateFinished = true;
    switch (outcome) {
        case UpdateOutcome::BootloaderNotFound:
            Timer3->start();
            ProgressBar1->setVisible(false);
            break;
        case UpdateOutcome::ConnectionFailed:
            Timer3->start();
            break;
        case UpdateOutcome::ProgrammingFailed:
        case UpdateOutcome::Programmed:
            repaint();
            Timer3->start();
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
    if (runInProgress_) {
        // The run now in progress restarts this timer when it returns.
        Timer3->stop();
        return;
    }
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
    }
    ProgressBar1->setVisible(false);
    AnnounceScreen();
    repaint();
    // The result stays up, and the window deliberately ignores everything, for this long.
    clock_.Sleep(timings_.resultPause);
    Timer3->stop();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (runInProgress_) {
        // Cutting the transfer could leave the controller without firmware: close once the
        // run has sent its end command.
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

int TForm1::Position() const {
    return ProgressBar1->value();
}

void TForm1::SetPosition(int position) {
    ProgressBar1->setValue(position);
}

void TForm1::AnnounceScreen() {
    // What the screen says: the status strip's lettering where one is up, else the picture's.
    // A strip stands still, so a reader's focus can rest on it; animation frames come and go.
    for (Picture* strip : {Image17, Image16, Image15, Image14, Image13}) {
        if (strip->isVisibleTo(this)) {
            AnnounceToReader(this, strip->accessibleName(), strip);
            return;
        }
    }
    const Picture* shown = Image1;
    for (Picture* picture : {Image2, Image3, Image4, Image5, Image6, Image7, Image8, Image9,
                             Image10, Image11, Image12, Image18, Image19}) {
        if (picture->isVisibleTo(this)) shown = picture;
    }
    AnnounceToReader(this, shown->accessibleName(), nullptr);
}

}  // namespace fu
