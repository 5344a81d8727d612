#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace zolb {

struct Session;

// The program folder's background picture (fondo1.jpg) behind a screen; a missing or
// unreadable picture leaves the window colour.
void setScreenBackground(QWidget *screen, const Session &session);

// A section heading: white bold text on a black bar.
QLabel *sectionBand(const QString &text, QWidget *parent);

} // namespace zolb
