#pragma once

#include <QLineEdit>

namespace zolb::ui {

class Prompter;

// The masked day/month/year box: mask "##/##/####", prompt "_", so an empty box reads
// "__/__/____". Leaving it, or a keystroke the mask refuses, checks the date and shows
// " La Fecha no es válida " when it is not one; the text stays as typed.
class MaskedDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    static inline const QString kEmpty = QStringLiteral("__/__/____");

    explicit MaskedDateEdit(Prompter *prompter, QWidget *parent = nullptr);

    // The text with its separators and prompt characters, as the box shows it.
    QString maskedText() const { return displayText(); }
    void setMaskedText(const QString &text);
    void clearDate() { setMaskedText(QString()); }
    bool isBlank() const { return maskedText() == kEmpty; }
    // A box whose date may be left unrecorded: an empty box passes the check, a partial or wrong date does not.
    void setBlankAllowed(bool allowed) { m_blankAllowed = allowed; }
    bool blankAllowed() const { return m_blankAllowed; }
    // The box holds a date, or is empty where that is allowed.
    bool holdsAcceptableDate() const;

    // Shows the date message when the text is not a date; true when it is one.
    bool checkDate();

    void setCheckOnFocusOut(bool on) { m_checkOnFocusOut = on; }

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    Prompter *m_prompter;
    bool m_checkOnFocusOut = true;
    bool m_blankAllowed = false;
};

// The message of a date that is not one, with its title and the critical icon.
void showInvalidDateMessage(Prompter *prompter, QWidget *parent);

} // namespace zolb::ui
