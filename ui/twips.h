#pragma once

#include <QWidget>
#include <QtMath>

namespace zolb::ui {

// Sizes are given in twips (1/1440 inch); the screen's resolution turns them into pixels.
inline int twipsToPixels(int twips, const QWidget *widget)
{
    return qRound(twips * widget->logicalDpiX() / 1440.0);
}

} // namespace zolb::ui
