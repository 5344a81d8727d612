#include "ui/inputrules.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMetaObject>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace zolb::ui {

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

QString upperCased(const QString &text)
{
    QString upper;
    upper.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::toUpper(QChar::surrogateToUcs4(c, text.at(i + 1)));
            upper.append(QString::fromUcs4(&code, 1));
            ++i;
            continue;
        }
        upper.append(c.toUpper()); // one letter for one: ß has no single capital and stays
    }
    return upper;
}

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
    auto *rule = new KeystrokeRule(options, box);
    box->installEventFilter(rule);
    if (!(options & UpperCase))
        return;
    // Pasted or dropped text, which arrives without a key press, is upper-cased once it is in. An
    // editable list takes text in its own line box, which pastes and drops without the list seeing
    // it; a chosen entry is no edit and shows as the list has it.
    QLineEdit *line = qobject_cast<QLineEdit *>(box);
    if (auto *list = qobject_cast<QComboBox *>(box))
        line = list->lineEdit();
    if (line)
        connect(line, &QLineEdit::textEdited, rule, [rule, line] { rule->upperCaseContents(line); });
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
        connect(plain, &QPlainTextEdit::textChanged, rule, [rule, plain] { rule->upperCaseContents(plain); });
}

void KeystrokeRule::upperCaseContents(QWidget *box)
{
    if (m_rewriting)
        return;
    m_rewriting = true;
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        const QString upper = upperCased(line->text());
        if (upper != line->text()) {
            const int cursor = line->cursorPosition();
            line->setText(upper);
            line->setCursorPosition(cursor);
        }
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        const QString text = plain->toPlainText();
        const QString upper = upperCased(text);
        if (upper != text) {
            // Letter for letter in place, so the cursor, the undo steps and the length stay.
            QTextCursor edit(plain->document());
            edit.beginEditBlock();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i) == upper.at(i))
                    continue;
                edit.setPosition(int(i));
                edit.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
                edit.insertText(upper.at(i));
            }
            edit.endEditBlock();
        }
    }
    m_rewriting = false;
}

bool KeystrokeRule::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::InputMethod && (m_options & UpperCase)) {
        // A dead-key accent arrives as the input method's commit string, not as a key.
        auto *input = static_cast<QInputMethodEvent *>(event);
        const QString upper = upperCased(input->commitString());
        if (upper == input->commitString())
            return false;
        input->setCommitString(upper, input->replacementStart(), input->replacementLength());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if ((m_options & EnterMovesOn) && isEnter(key)) {
        queueTab(static_cast<QWidget *>(watched));
        return false;
    }
    if (!(m_options & UpperCase) || key->text().isEmpty())
        return false;
    const QString upper = upperCased(key->text());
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

} // namespace zolb::ui
