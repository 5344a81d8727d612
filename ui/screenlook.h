#pragma once

#include <QList>
#include <QString>

class QLabel;
class QTableWidget;
class QWidget;

namespace zolb::ui {

struct Session;

// The program's look where Qt's Fusion style is in use: the frames of the typing boxes drawn as
// plain one-pixel rectangles. Fusion draws each one as an antialiased rounded outline, which costs
// more than the rest of the box, and the issue screen repaints after every save. The style of a
// desktop, or one the user names (-style, QT_STYLE_OVERRIDE), is left as it is.
void applyScreenStyle();

// The program folder's background picture (fondo1.jpg) behind a screen; a missing or
// unreadable picture leaves the window colour.
void setScreenBackground(QWidget *screen, const Session &session);

// A section heading: white bold text on a black bar.
QLabel *sectionBand(const QString &text, QWidget *parent);

// Widens each column of a grid to its longest text, never below its design width in pixels, so
// numbers and cédulas are always shown whole.
void fitColumns(QTableWidget *grid, const QList<int> &designWidths);

} // namespace zolb::ui
