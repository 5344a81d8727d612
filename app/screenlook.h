#pragma once

#include <QList>
#include <QString>

class QLabel;
class QTableWidget;
class QWidget;

namespace zolb {

struct Session;

// The program folder's background picture (fondo1.jpg) behind a screen; a missing or
// unreadable picture leaves the window colour.
void setScreenBackground(QWidget *screen, const Session &session);

// A section heading: white bold text on a black bar.
QLabel *sectionBand(const QString &text, QWidget *parent);

// Widens each column of a grid to its longest text, never below its design width in pixels, so
// numbers and cédulas are always shown whole.
void fitColumns(QTableWidget *grid, const QList<int> &designWidths);

} // namespace zolb
