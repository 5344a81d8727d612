#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QKeyEvent;
class QWidget;

namespace zolb::ui {

// Runs a function on every event of one widget; the function returns true to swallow the event.
class EventHook : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<bool(QEvent *)>;
    static void install(QWidget *widget, Handler handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    EventHook(Handler handler, QObject *parent);
    Handler m_handler;
};

// A key that types a character (Backspace and Enter included), not a movement, Tab or Delete.
bool typesCharacter(const QKeyEvent *key);

// Runs action once the focus has left the box and arrived where it was going. Switching to another
// program or opening a popup does not count as leaving.
void onFocusLost(QWidget *box, std::function<void()> action);

// Moves the focus after the events already queued have been handled, so it wins over a queued Tab
// and over the activation of the screen that is under way.
void focusLater(QWidget *target);

} // namespace zolb::ui
