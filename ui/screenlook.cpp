#include "ui/screenlook.h"

#include "ui/session.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QIcon>
#include <QPainter>
#include <QPolygonF>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QFontMetrics>
#include <QStyle>
#include <QTableWidget>
#include <QPixmap>

namespace zolb::ui {

namespace {

// A one-pixel outline as four filled strips: a tall rectangle drawn with a pen is filled span by
// span, which Qt hands to its thread pool, and waking the pool costs more than the drawing.
void drawOutline(QPainter *painter, const QRect &r, const QColor &colour)
{
    painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    painter->fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), colour);
    painter->fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), colour);
}

class ScreenStyle final : public QProxyStyle
{
public:
    ScreenStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        switch (element) {
        case PE_PanelLineEdit:
            if (const auto *panel = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
                painter->fillRect(option->rect.adjusted(1, 1, -1, -1), option->palette.brush(QPalette::Base));
                if (panel->lineWidth > 0)
                    drawPrimitive(PE_FrameLineEdit, option, painter, widget);
                return;
            }
            break;
        case PE_FrameLineEdit: {
            // Fusion's colours: the window's, darker, and the selection's for the box with the focus.
            const bool focused = option->state.testFlag(State_HasFocus) && option->state.testFlag(State_Enabled);
            const QColor outline = focused ? option->palette.highlight().color().darker(125)
                                           : option->palette.window().color().darker(140);
            drawOutline(painter, option->rect, outline);
            return;
        }
        case PE_Frame:
            // The frame of a text area or a grid: Fusion's colour, drawn in strips.
            if (qobject_cast<const QAbstractScrollArea *>(widget)) {
                drawOutline(painter, option->rect, option->palette.window().color().darker(140).lighter(108));
                return;
            }
            break;
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // The toolbar's overflow arrow, drawn here: Fusion reads it from a picture file, and the first
    // picture read loads every picture format's plugin while the main window is being built.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(icon, option, widget);
        QPixmap arrow(8, 8);
        arrow.fill(Qt::transparent);
        QPainter painter(&arrow);
        painter.setPen(QPen(option ? option->palette.color(QPalette::WindowText) : QColor(Qt::black), 1.5));
        const bool across = icon == SP_ToolBarHorizontalExtensionButton;
        for (const int offset : { 0, 4 }) {
            if (across)
                painter.drawPolyline(QPolygonF({ QPointF(offset + 1, 1), QPointF(offset + 3.5, 4), QPointF(offset + 1, 7) }));
            else
                painter.drawPolyline(QPolygonF({ QPointF(1, offset + 1), QPointF(4, offset + 3.5), QPointF(7, offset + 1) }));
        }
        return QIcon(arrow);
    }
};

} // namespace

void applyScreenStyle()
{
    // Only Fusion, Qt's own default, is refined: the style of a desktop or one the user chose stays.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new ScreenStyle);
}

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

void fitColumns(QTableWidget *grid, const QList<int> &designWidths)
{
    const int columns = std::min<int>(grid->columnCount(), int(designWidths.size()));
    for (int c = 0; c < columns; ++c) {
        // The longest text by characters is measured, not every row: a search may give many rows.
        QString longest;
        QFont font = grid->font();
        auto consider = [&](const QTableWidgetItem *item) {
            if (item && item->text().size() > longest.size()) {
                longest = item->text();
                font = item->font();
            }
        };
        consider(grid->horizontalHeaderItem(c));
        for (int r = 0; r < grid->rowCount(); ++r)
            consider(grid->item(r, c));
        const int padding = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 12;
        const int needed = QFontMetrics(font).horizontalAdvance(longest) + padding;
        grid->setColumnWidth(c, std::max(designWidths.at(c), needed));
    }
}

} // namespace zolb::ui
