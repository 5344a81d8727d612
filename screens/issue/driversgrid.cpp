/*
 * Shows a four-column table in which row 0 serves as a header row styled in place, with the driver
 * rows below it. Cells are written through setCell, which makes non-editable items and styles row
 * 0 whenever one of its items is created. writeHeader fills the captions and fits the columns from
 * design widths given in twips. The size hints always ask for the header plus three driver rows,
 * and keepAllRowsInView asks the layout again whenever the real height differs, after adds, fits
 * and resizes.
 */
#include "screens/issue/driversgrid.h"

#include "ui/screenlook.h"

#include <QHeaderView>
#include <QScrollBar>

namespace zolb::screens {

namespace {

// A design column: a caption and a width in twips, 1440 to the inch.
struct Column {
    const char *caption;
    int twips;
};
const Column kColumnDesign[DriversGrid::kColumns] = {
    { "CEDULA", 1000 }, { "NOMBRE", 4500 }, { "LICENCIA", 2000 }, { "VIGENCIA", 2500 }
};

} // namespace

DriversGrid::DriversGrid(QWidget *parent)
    : QTableWidget(parent)
{
    setObjectName(QStringLiteral("grid1"));
    setColumnCount(kColumns);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    clearDrivers();
    // The widths are recorded after the header row exists and before any fit; restoreFreshLook
    // returns to them.
    for (int c = 0; c < kColumns; ++c)
        m_freshWidths << columnWidth(c);
}

void DriversGrid::restoreFreshLook()
{
    clearDrivers();
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, m_freshWidths.at(c));
    keepAllRowsInView();
    clearSelection();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

QString DriversGrid::cell(int row, int column) const
{
    const QTableWidgetItem *it = item(row, column);
    return it ? it->text() : QString();
}

void DriversGrid::setCell(int row, int column, const QString &text)
{
    // An existing item keeps its flags and style; only its text changes.
    if (QTableWidgetItem *it = item(row, column)) {
        it->setText(text);
        return;
    }
    auto *it = new QTableWidgetItem(text);
    it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    setItem(row, column, it);
    // A new row-0 item is styled at once, so a header cell written directly by another screen
    // still looks like one.
    if (row == 0)
        styleHeaderRow();
}

DriverRow DriversGrid::driver(int r) const
{
    return { cell(r, 0), cell(r, 1), cell(r, 2), cell(r, 3) };
}

QList<DriverRow> DriversGrid::drivers() const
{
    QList<DriverRow> rows;
    // Starts at 1 to skip the header row.
    for (int r = 1; r < rowCount(); ++r)
        rows << driver(r);
    return rows;
}

bool DriversGrid::addDriver(const DriverRow &row)
{
    const int next = rowCount();
    // rowCount includes the header: with three drivers, next is 4, which is above kMaxDrivers, so
    // the add is refused.
    if (next > kMaxDrivers)
        return false;
    setRowCount(next + 1);
    setCell(next, 0, row.cedula);
    setCell(next, 1, row.nombre);
    setCell(next, 2, row.licencia);
    setCell(next, 3, row.vigencia);
    fitColumnsToDrivers();
    return true;
}

void DriversGrid::removeLastDriver()
{
    // Row 0 is never removed.
    if (rowCount() > 1)
        setRowCount(rowCount() - 1);
}

void DriversGrid::clearDrivers()
{
    // Dropping to zero first discards row 0's old items too, so the empty items written below are
    // new ones and are styled afresh.
    setRowCount(0);
    setRowCount(1);
    for (int c = 0; c < kColumns; ++c)
        setCell(0, c, QString());
}

void DriversGrid::writeHeader()
{
    if (rowCount() < 1)
        setRowCount(1);
    for (int c = 0; c < kColumns; ++c)
        setCell(0, c, QLatin1String(kColumnDesign[c].caption));
    styleHeaderRow();
    fitColumnsToDrivers();
}

void DriversGrid::fitColumnsToDrivers()
{
    QList<int> design;
    for (const Column &column : kColumnDesign)
        design << qRound(column.twips * logicalDpiX() / 1440.0);
    ui::fitColumns(this, design);
    keepAllRowsInView();
}

int DriversGrid::heightForAllRows() const
{
    // Four rows of the default section height, plus the frame at top and bottom.
    int height = 2 * frameWidth() + (kMaxDrivers + 1) * verticalHeader()->defaultSectionSize();
    // Columns wider than the grid bring a horizontal bar, which takes its room from the rows.
    if (horizontalHeader()->length() > width() - 2 * frameWidth())
        height += horizontalScrollBar()->sizeHint().height();
    return height;
}

QSize DriversGrid::sizeHint() const
{
    return { QTableWidget::sizeHint().width(), heightForAllRows() };
}

QSize DriversGrid::minimumSizeHint() const
{
    return { QTableWidget::minimumSizeHint().width(), heightForAllRows() };
}

void DriversGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    keepAllRowsInView();
}

void DriversGrid::keepAllRowsInView()
{
    // updateGeometry makes the layout read sizeHint again.
    if (height() != heightForAllRows())
        updateGeometry();
}

void DriversGrid::styleHeaderRow()
{
    // Row 0 looks and behaves like a fixed header: grey, bold, not selectable.
    for (int c = 0; c < kColumns; ++c) {
        QTableWidgetItem *it = item(0, c);
        if (!it)
            continue;
        // Enabled only, with no select or edit flags.
        it->setFlags(Qt::ItemIsEnabled);
        it->setBackground(palette().button());
        QFont bold = font();
        bold.setBold(true);
        it->setFont(bold);
        it->setTextAlignment(Qt::AlignCenter);
    }
}

} // namespace zolb::screens
