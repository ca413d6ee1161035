#include "ui/screen_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "flow/screen.h"
#include "ui/art/qt_text.h"

namespace fu {
namespace {

const char* const PresentsAsWindow = "presentsAsWindow";
const char* const ToldInSteps = "readerToldInSteps";
const char* const ToldStep = "readerToldStep";
const char* const AnnouncedWordsProperty = "readerAnnouncedWords";
constexpr int Steps = 10;

// The tenth of the range `bar` has reached.
int StepOf(const QProgressBar* bar) {
    const int range = bar->maximum() - bar->minimum();
    if (range <= 0) return 0;
    return std::clamp((bar->value() - bar->minimum()) * Steps / range, 0, Steps);
}

// A progress bar whose value a reader reads in steps; otherwise as Qt's own.
class SteppedProgressAccessibility final : public QAccessibleWidget,
                                           public QAccessibleValueInterface {
  public:
    explicit SteppedProgressAccessibility(QProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value) return QStringLiteral("%1%").arg(StepOf(bar()) * 10);
        return QAccessibleWidget::text(type);
    }
    QVariant currentValue() const override {
        // Rounded up: a reader floors value / range to a percentage (Orca does), and 39 of the
        // built-in image's 392 would be told as 9 %, not the step's 10 %.
        const int range = bar()->maximum() - bar()->minimum();
        return bar()->minimum() + (range * StepOf(bar()) + Steps - 1) / Steps;
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override {
        return (bar()->maximum() - bar()->minimum()) / Steps;
    }

  private:
    QProgressBar* bar() const { return static_cast<QProgressBar*>(widget()); }
};

QAccessibleInterface* Accessibility(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    // A plain top-level widget would otherwise be a "filler" pane that readers do not name.
    if (widget->isWindow() && widget->property(PresentsAsWindow).toBool()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    auto* bar = qobject_cast<QProgressBar*>(object);
    if (bar && bar->property(ToldInSteps).toBool()) return new SteppedProgressAccessibility(bar);
    return nullptr;
}

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Accessibility);
        return true;
    }();
    (void)installed;
}

// A bar's every value would reach a reader as an event (about 400 per update), which floods it
// until the update is over; only a new step goes on.
void PassOnNewSteps(QAccessibleEvent* event) {
    if (event->type() == QAccessible::ValueChanged) {
        auto* bar = qobject_cast<QProgressBar*>(event->object());
        if (bar && bar->property(ToldInSteps).toBool()) {
            const int step = StepOf(bar);
            if (bar->property(ToldStep) == QVariant(step)) return;
            bar->setProperty(ToldStep, step);
        }
    }
    // Qt hands an event to the platform only while no handler is installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(PassOnNewSteps);
}

// A reader that asks nothing for this long has taken in the screen (Orca 43 asks every few
// milliseconds while it works on one).
constexpr std::chrono::milliseconds ReaderQuiet{250};
constexpr std::chrono::milliseconds ReaderQuietCheck{20};

// Notes when the last call queued for this thread (an accessibility question) arrived.
class QuestionWatch final : public QObject {
  public:
    std::chrono::steady_clock::time_point lastQuestion;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) lastQuestion = std::chrono::steady_clock::now();
        return false;
    }
};

// The only widgets that take the focus by themselves are controls a person can act on. Qt moves
// the focus off a control that is disabled, but leaves it on one that is hidden.
bool CanAct(const QWidget* widget, const QWidget* window) {
    return widget != nullptr && widget != window && widget->focusPolicy() != Qt::NoFocus &&
           widget->isVisibleTo(window);
}

bool Says(const QWidget* widget, const QString& words) {
    return widget->accessibleName() == words || widget->accessibleDescription() == words;
}

// Unseen and out of the way: no text, behind every picture, no mouse, no Tab stop.
QLabel* Carrier(QWidget* window, int index) {
    const QString name = QStringLiteral("ReaderWords%1").arg(index);
    if (auto* carrier = window->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly)) {
        return carrier;
    }
    auto* carrier = new QLabel(window);
    carrier->setObjectName(name);
    carrier->setGeometry(0, 0, window->width(), 1);
    carrier->setAttribute(Qt::WA_TransparentForMouseEvents);
    carrier->setFocusPolicy(Qt::NoFocus);
    carrier->lower();
    carrier->show();
    return carrier;
}

}  // namespace

void PresentAsWindow(QWidget* window, std::string_view firmwareCaption) {
    InstallAccessibility();
    window->setProperty(PresentsAsWindow, true);
    window->setAccessibleName(ToQString(Translate(WindowSpokenName)));
    window->setAccessibleDescription(
        QString::fromStdString(FirmwareSpokenDescription(firmwareCaption)));
}

void AnnounceToReader(QWidget* window, const QString& words) {
    if (words.isEmpty() || words == AnnouncedWords(window)) return;
    window->setProperty(AnnouncedWordsProperty, words);
    QWidget* focused = window->focusWidget();
    if (CanAct(focused, window) && Says(focused, words)) return;
    QLabel* carrier = Carrier(window, 0);
    if (focused == carrier) carrier = Carrier(window, 1);
    carrier->setAccessibleName(words);
    carrier->setFocus(Qt::OtherFocusReason);
}

QString AnnouncedWords(const QWidget* window) {
    return window->property(AnnouncedWordsProperty).toString();
}

void GiveReaderATurn(std::chrono::milliseconds limit) {
    // A reader's questions reach this thread as queued calls, one after another, each waiting
    // for the answer to the last: the loop wakes for each at once, and the turn ends once none
    // has come for a while (soon, without a reader), or at `limit`.
    using SteadyClock = std::chrono::steady_clock;
    const SteadyClock::time_point start = SteadyClock::now();
    QuestionWatch watch;
    watch.lastQuestion = start;
    QCoreApplication::instance()->installEventFilter(&watch);
    QEventLoop turn;
    QTimer check;
    check.setInterval(ReaderQuietCheck);
    QObject::connect(&check, &QTimer::timeout, &turn, [&] {
        const SteadyClock::time_point now = SteadyClock::now();
        if (now - start >= limit || now - watch.lastQuestion >= ReaderQuiet) turn.quit();
    });
    check.start();
    turn.exec();
    QCoreApplication::instance()->removeEventFilter(&watch);
}

void ReportProgressInSteps(QProgressBar* bar) {
    InstallAccessibility();
    bar->setProperty(ToldInSteps, true);
    // Qt may have made the bar's interface already, as the bar was created.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(bar)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    static const bool filtering = [] {
        QAccessible::installUpdateHandler(PassOnNewSteps);
        return true;
    }();
    (void)filtering;
}

}  // namespace fu
