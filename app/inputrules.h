#pragma once

#include <QObject>

class QWidget;

namespace zolb {

// The keystroke rule of the entry boxes: typed letters become upper case (ñ becomes Ñ,
// accented vowels keep their accent), and Enter queues a Tab so the focus moves on once the
// key has been handled. Enter itself is never swallowed: a multi-line box also gets its line break.
class KeystrokeRule : public QObject
{
    Q_OBJECT

public:
    enum Option { UpperCase = 0x1, EnterMovesOn = 0x2, Both = UpperCase | EnterMovesOn };
    Q_DECLARE_FLAGS(Options, Option)

    static void apply(QWidget *box, Options options = Both);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeystrokeRule(Options options, QObject *parent);
    Options m_options;
};

// Enter in a date picker moves the focus on; other keys keep their usual effect.
void applyDatePickerEnterRule(QWidget *picker);

// Moves the focus on after the current event has been handled, as a typed Tab would.
void queueTab(QWidget *from);
// Moves the focus at once to the control after this one in tab order.
void moveFocusOn(QWidget *from);

} // namespace zolb

Q_DECLARE_OPERATORS_FOR_FLAGS(zolb::KeystrokeRule::Options)
