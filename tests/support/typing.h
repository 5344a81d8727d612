#pragma once

#include <QKeyEvent>
#include <QListWidget>
#include <QString>
#include <QTest>
#include <QWidget>

namespace zolb::test {

// Types text key by key, also letters such as ñ or é that have no ASCII key code.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            const auto key = Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
        }
    }
}

// The entries of a list box, top to bottom, as the operator reads them.
inline QStringList listItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

} // namespace zolb::test
