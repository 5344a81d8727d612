#include "app/screenlook.h"

#include "app/session.h"

#include <QLabel>
#include <QPixmap>

namespace zolb {

void setScreenBackground(QWidget *screen, const Session &session)
{
    const QPixmap picture(session.file(QStringLiteral("fondo1.jpg")));
    if (picture.isNull())
        return;
    QPalette look = screen->palette();
    look.setBrush(QPalette::Window, picture);
    screen->setPalette(look);
    screen->setAutoFillBackground(true);
}

QLabel *sectionBand(const QString &text, QWidget *parent)
{
    auto *band = new QLabel(text, parent);
    band->setAutoFillBackground(true);
    band->setStyleSheet(QStringLiteral("background: black; color: white; font-weight: bold; padding: 3px;"));
    return band;
}

} // namespace zolb
