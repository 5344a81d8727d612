#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace zolb::test {

// Runs action on the next modal window once it is shown, as the operator would act on it.
inline void whenModal(std::function<void(QWidget *)> action)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            action(modal);
            // A failed check leaves the window open: close it so the test ends.
            if (modal->isVisible())
                modal->close();
            *poll = nullptr; // breaks the cycle
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Keys typed into a window reach whatever holds the keyboard there: its focus or an open list.
inline void typeInto(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}
inline void pressInto(QWidget *window, Qt::Key key)
{
    QTest::keyClick(window->windowHandle(), key);
}

} // namespace zolb::test
