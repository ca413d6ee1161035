/*
 * Gives a person, or code calling the same methods, hands-on control of the simulated controller:
 * buttons plug and unplug it, a checkable button withdraws the permission to open it, and a list
 * picks the fault to arm. A timer drives the controller's pending events, and the label is
 * refreshed from the controller's current form after each action and tick. The controller is held
 * by reference and must outlive the panel; the backend and the notice source may be null.
 */
#include "ui/demo/demo_panel.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "sim/demo_words.h"
#include "ui/art/qt_text.h"

namespace fu {
namespace {

// Often enough that the application shows up promptly after an update, rarely enough to cost
// nothing.
constexpr std::chrono::milliseconds EventInterval{20};

}  // namespace

DemoPanel::DemoPanel(SimulatedController& controller, SimBackend* backend, SimNoticeSource* notices)
    : QWidget(nullptr, Qt::Window), controller_(controller), backend_(backend), notices_(notices) {
    setObjectName(QStringLiteral("DemoPanel"));
    setWindowTitle(ToQString(demo_words::PanelTitle));

    auto* layout = new QVBoxLayout(this);
    formLabel_ = new QLabel(this);
    formLabel_->setObjectName(QStringLiteral("FormLabel"));
    layout->addWidget(formLabel_);

    const auto addButton = [&](const char* name, const QString& text, void (DemoPanel::*action)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, action);
        layout->addWidget(button);
        return button;
    };
    addButton("PlugApplication", ToQString(demo_words::PlugApplication),
              &DemoPanel::PlugApplication);
    addButton("PlugBootloader", ToQString(demo_words::PlugBootloader), &DemoPanel::PlugBootloader);
    addButton("Unplug", ToQString(demo_words::Unplug), &DemoPanel::Unplug);
    notAllowed_ = new QPushButton(ToQString(demo_words::NotAllowed), this);
    notAllowed_->setObjectName(QStringLiteral("NotAllowed"));
    notAllowed_->setCheckable(true);
    // Follows the button's state, not its click: a screen reader's Toggle action sets the state
    // without clicking.
    connect(notAllowed_, &QPushButton::toggled, this, &DemoPanel::FollowNotAllowed);
    layout->addWidget(notAllowed_);
    // Without a backend there is no permission to withdraw, so the button stays visible but
    // disabled.
    notAllowed_->setEnabled(backend_ != nullptr);
    notAllowed_->setAccessibleDescription(
        QStringLiteral("This account may not open the controller, as without the udev rule"));

    auto* faultRow = new QFormLayout;
    faultChoice_ = new QComboBox(this);
    faultChoice_->setObjectName(QStringLiteral("FaultChoice"));
    for (const DemoFault fault : DemoFaultChoices) {
        faultChoice_->addItem(ToQString(demo_words::FaultName(fault)),
                              QVariant::fromValue(int(fault)));
    }
    // Connected only after the list is filled: adding the first item makes it current, which would
    // otherwise arm a fault during construction.
    connect(faultChoice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        fault_ = static_cast<DemoFault>(faultChoice_->itemData(index).toInt());
        ArmFault();
    });
    // The ampersand makes the label's first letter a keyboard shortcut, which moves the focus to
    // the list because the form layout makes it the label's buddy.
    faultRow->addRow(QStringLiteral("&") + ToQString(demo_words::FaultChoice) + QStringLiteral(":"),
                     faultChoice_);
    layout->addLayout(faultRow);

    // The form can also change without a button, as during an update, so the label is refreshed
    // after each step of the controller.
    connect(&eventTimer_, &QTimer::timeout, this, [this] {
        controller_.Update();
        ShowForm();
    });
    eventTimer_.start(EventInterval);
    ShowForm();
}

void DemoPanel::PlugApplication() {
    controller_.PlugApplication();
    ShowForm();
}

void DemoPanel::PlugBootloader() {
    controller_.PlugBootloader();
    ArmFault();
    ShowForm();
}

void DemoPanel::Unplug() {
    controller_.Unplug();
    ShowForm();
}

// Goes through the button, so its checked state and the backend's permission change together, by
// way of FollowNotAllowed.
void DemoPanel::ToggleNotAllowed() {
    notAllowed_->toggle();
}

// The permission is changed before the notice is posted, so that whoever acts on the notice finds
// the new state. The notice goes out in both directions, when access is withdrawn as well as when
// it is given back.
void DemoPanel::FollowNotAllowed(bool notAllowed) {
    if (backend_ == nullptr) return;
    backend_->SetOpenAllowed(!notAllowed);
    if (notices_ != nullptr) notices_->Post(DeviceNotice::InterfaceArrival);
    ShowForm();
}

// Selecting the entry arms the fault through the list's change signal; choosing the fault already
// selected emits no signal and so does not arm it again.
void DemoPanel::ChooseFault(DemoFault fault) {
    faultChoice_->setCurrentIndex(faultChoice_->findData(int(fault)));
}

void DemoPanel::ArmFault() {
    ArmDemoFault(controller_, fault_);
}

void DemoPanel::ShowForm() {
    // An unplugged controller gets its ordinary line even while access is withdrawn.
    if (backend_ != nullptr && !backend_->OpenAllowed() && controller_.Form() != UsbForm::Absent) {
        formLabel_->setText(QStringLiteral("Controller: plugged in, not allowed to this account"));
        return;
    }
    formLabel_->setText(ToQString(demo_words::FormLine(controller_.Form())));
}

// The base class accepts the event first, so the panel closes even if the updater puts off its own
// closing.
void DemoPanel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (updater_ != nullptr) updater_->close();
}

}  // namespace fu
