#pragma once

#include <QObject>

class QWidget;

namespace zolb::ui {

// Upper case letter by letter: ñ becomes Ñ, accented vowels keep their accent, and a letter
// without a one-letter capital (ß) stays as it is, so the text keeps its length.
QString upperCased(const QString &text);

// The keystroke rule of the entry boxes: text becomes upper case however it enters the box (a key,
// an input method's dead-key accent, a paste), and Enter queues a Tab so the focus moves on once
// the key has been handled. Enter itself is never swallowed: a multi-line box also gets its line break.
class KeystrokeRule : public QObject
{
    Q_OBJECT

public:
    enum Option { UpperCase = 0x1, EnterMovesOn = 0x2, Both = UpperCase | EnterMovesOn };
    Q_DECLARE_FLAGS(Options, Option)

    // A drop-down list must be editable before the rule is applied to it.
    static void apply(QWidget *box, Options options = Both);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeystrokeRule(Options options, QObject *parent);
    void upperCaseContents(QWidget *box);
    Options m_options;
    bool m_rewriting = false;
};

// Enter in a date picker moves the focus on; other keys keep their usual effect.
void applyDatePickerEnterRule(QWidget *picker);

// Moves the focus on after the current event has been handled, as a typed Tab would.
void queueTab(QWidget *from);
// Moves the focus at once to the control after this one in tab order.
void moveFocusOn(QWidget *from);

} // namespace zolb::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(zolb::ui::KeystrokeRule::Options)
