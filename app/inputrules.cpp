#include "app/inputrules.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace zolb {

namespace {

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

class DatePickerEnterRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event)))
            queueTab(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void moveFocusOn(QWidget *from)
{
    // The next control in tab order that takes the focus; a picker's own inner boxes are skipped,
    // which a posted Tab would step through instead.
    for (QWidget *next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if (from->isAncestorOf(next) || next->window() != from->window() || !(next->focusPolicy() & Qt::TabFocus)
            || !next->isEnabled() || !next->isVisibleTo(from->window()))
            continue;
        next->setFocus(Qt::TabFocusReason);
        return;
    }
}

void queueTab(QWidget *from)
{
    QMetaObject::invokeMethod(
        from, [from] { moveFocusOn(from); }, Qt::QueuedConnection);
}

KeystrokeRule::KeystrokeRule(Options options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
}

void KeystrokeRule::apply(QWidget *box, Options options)
{
    // A multi-line box must let the queued Tab move the focus instead of inserting it.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        plain->setTabChangesFocus(true);
    if (auto *rich = qobject_cast<QTextEdit *>(box))
        rich->setTabChangesFocus(true);
    box->installEventFilter(new KeystrokeRule(options, box));
}

bool KeystrokeRule::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if ((m_options & EnterMovesOn) && isEnter(key)) {
        queueTab(static_cast<QWidget *>(watched));
        return false;
    }
    if (!(m_options & UpperCase) || key->text().isEmpty())
        return false;
    const QString upper = QLocale().toUpper(key->text());
    if (upper == key->text())
        return false;
    // The box receives the upper-case character in place of the typed one.
    QKeyEvent replaced(key->type(), key->key(), key->modifiers(), upper, key->isAutoRepeat(), ushort(key->count()));
    QCoreApplication::sendEvent(watched, &replaced);
    return true;
}

void applyDatePickerEnterRule(QWidget *picker)
{
    picker->installEventFilter(new DatePickerEnterRule(picker));
}

} // namespace zolb
