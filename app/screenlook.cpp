/*
 * Gives the screens a shared look: the program folder's background picture tiled behind a screen,
 * black section headings, and grid columns widened to fit their contents. Each helper works on the
 * widget it is handed and keeps no state of its own.
 */
#include "app/screenlook.h"

#include "app/session.h"

#include <QLabel>
#include <QFontMetrics>
#include <QStyle>
#include <QTableWidget>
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
    // Without auto-fill the widget does not paint the Window brush itself, so the picture set in
    // the palette would not show.
    screen->setAutoFillBackground(true);
}

QLabel *sectionBand(const QString &text, QWidget *parent)
{
    auto *band = new QLabel(text, parent);
    band->setAutoFillBackground(true);
    band->setStyleSheet(QStringLiteral("background: black; color: white; font-weight: bold; padding: 3px;"));
    return band;
}

void fitColumns(QTableWidget *grid, const QList<int> &designWidths)
{
    // Columns beyond the shorter of the grid and the width list keep their present width.
    const int columns = std::min<int>(grid->columnCount(), int(designWidths.size()));
    for (int c = 0; c < columns; ++c) {
        // The longest text by characters is measured, not every row: a search may give many rows.
        QString longest;
        QFont font = grid->font();
        auto consider = [&](const QTableWidgetItem *item) {
            if (item && item->text().size() > longest.size()) {
                longest = item->text();
                // The font of the longest item is kept with it, so an item with its own font is
                // measured in that font.
                font = item->font();
            }
        };
        consider(grid->horizontalHeaderItem(c));
        for (int r = 0; r < grid->rowCount(); ++r)
            consider(grid->item(r, c));
        // Room for the focus frame on both sides plus 12 pixels: with a 2-pixel margin, text
        // measuring 80 pixels needs a column of 96.
        const int padding = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 12;
        const int needed = QFontMetrics(font).horizontalAdvance(longest) + padding;
        grid->setColumnWidth(c, std::max(designWidths.at(c), needed));
    }
}

} // namespace zolb
