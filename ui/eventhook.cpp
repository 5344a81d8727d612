#include "ui/eventhook.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zolb::ui {

EventHook::EventHook(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

void EventHook::install(QWidget *widget, Handler handler)
{
    widget->installEventFilter(new EventHook(std::move(handler), widget));
}

bool EventHook::eventFilter(QObject *, QEvent *event)
{
    return m_handler(event);
}

bool typesCharacter(const QKeyEvent *key)
{
    // Tab carries "\t" as its text, yet it only moves on.
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return false;
    default:
        return !key->text().isEmpty();
    }
}

void onFocusLost(QWidget *box, std::function<void()> action)
{
    EventHook::install(box, [box, action](QEvent *event) {
        if (event->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        QTimer::singleShot(0, box, action);
        return false;
    });
}

void focusLater(QWidget *target)
{
    QPointer<QWidget> to(target);
    // Two rounds: the first lets an activation that is queued meanwhile run its own focus move first.
    QTimer::singleShot(0, target, [to] {
        QTimer::singleShot(0, to, [to] {
            if (to)
                to->setFocus(Qt::OtherFocusReason);
        });
    });
}

} // namespace zolb::ui
