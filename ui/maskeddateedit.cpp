#include "ui/maskeddateedit.h"

#include "store/values.h"
#include "ui/prompter.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>

namespace zolb::ui {

void showInvalidDateMessage(Prompter *prompter, QWidget *parent)
{
    prompter->message(parent, QStringLiteral(" La Fecha no es válida "), MessageIcon::Critical,
                      QStringLiteral(" Error al ingresar la fecha "));
}

MaskedDateEdit::MaskedDateEdit(Prompter *prompter, QWidget *parent)
    : QLineEdit(parent)
    , m_prompter(prompter)
{
    setInputMask(QStringLiteral("00/00/0000;_"));
    setMaxLength(10);
    // A refused keystroke checks at once; the box keeps its focus meanwhile.
    connect(this, &QLineEdit::inputRejected, this, [this] {
        QPointer<MaskedDateEdit> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->checkDate();
        });
    });
}

void MaskedDateEdit::setMaskedText(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('/'));
    digits.remove(QLatin1Char('_'));
    setText(digits);
}

bool MaskedDateEdit::holdsAcceptableDate() const
{
    return (m_blankAllowed && isBlank()) || store::isValidDmy(maskedText());
}

bool MaskedDateEdit::checkDate()
{
    if (holdsAcceptableDate())
        return true;
    showInvalidDateMessage(m_prompter, window());
    return false;
}

void MaskedDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_checkOnFocusOut || event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // Checked once the focus has arrived where it was going, which is where it stays. A save that
    // took the date and emptied or hid the box meanwhile has checked it already.
    QPointer<MaskedDateEdit> self(this);
    const QString left = maskedText();
    QTimer::singleShot(0, this, [self, left] {
        if (self && self->isVisible() && self->maskedText() == left)
            self->checkDate();
    });
}

} // namespace zolb::ui
