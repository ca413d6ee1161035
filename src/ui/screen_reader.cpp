#include "ui/screen_reader.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace fu {
namespace {

const char* const PresentsAsWindow = "presentsAsWindow";

// A plain top-level widget would otherwise be a "filler" pane that readers do not name.
QAccessibleInterface* WindowAccessibility(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->isWindow() && widget->property(PresentsAsWindow).toBool()) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    return nullptr;
}

// The only widgets that take the focus by themselves are controls a person can act on. Qt moves
// the focus off a control that is disabled, but leaves it on one that is hidden.
bool CanAct(const QWidget* widget, const QWidget* window) {
    return widget != nullptr && widget != window && widget->focusPolicy() != Qt::NoFocus &&
           widget->isVisibleTo(window);
}

}  // namespace

void PresentAsWindow(QWidget* window) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(WindowAccessibility);
        return true;
    }();
    (void)factoryInstalled;
    window->setProperty(PresentsAsWindow, true);
}

void AnnounceToReader(QWidget* window, const QString& words, QWidget* steadyCarrier) {
    // The description first: a reader reads the element the focus comes to as it is then.
    if (words != window->accessibleDescription()) {
        window->setAccessibleDescription(words);
        QAccessibleEvent event(window, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    // Readers speak where the focus moves and stay silent on a focus that stays, or that a
    // hidden or disabled control still holds.
    QWidget* focused = window->focusWidget();
    QWidget* target = CanAct(focused, window) ? focused : steadyCarrier ? steadyCarrier : window;
    if (target != focused) target->setFocus(Qt::OtherFocusReason);
}

}  // namespace fu
