#pragma once

#include <QList>
#include <QString>
#include <QTableWidget>

namespace zolb::screens {

// One driver of the extract, as a row of the drivers grid shows it.
struct DriverRow {
    QString cedula, nombre, licencia, vigencia;
    bool operator==(const DriverRow &) const = default;
};

// The drivers grid `grid1`: four columns; row 0 is the header row (a real row of the table, so the
// row count includes it and an empty grid has one row); rows 1 to 3 are drivers 1 to 3.
// Other screens may write cells directly (setRowCount, setCell) and then call writeHeader().
class DriversGrid : public QTableWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxDrivers = 3;
    static constexpr int kColumns = 4;

    explicit DriversGrid(QWidget *parent = nullptr);

    int driverCount() const { return std::max(0, rowCount() - 1); }
    // Driver r, 1 to driverCount().
    DriverRow driver(int r) const;
    QList<DriverRow> drivers() const;

    // Adds a row at the end while there are fewer than three drivers; false when the grid is full.
    bool addDriver(const DriverRow &row);
    // Removes the last driver; the header row stays.
    void removeLastDriver();
    // Cuts the grid to its header row, without captions.
    void clearDrivers();
    // As the grid was made: header row without captions, the first column widths, nothing selected.
    void restoreFreshLook();

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // The header captions in row 0 and the column widths.
    void writeHeader();

    // Tall enough for the header row and three drivers, so no driver hides behind a scroll bar.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int heightForAllRows() const;
    void keepAllRowsInView();
    // The design widths, wider where a cédula or a name needs it.
    void fitColumnsToDrivers();
    void styleHeaderRow();

    QList<int> m_freshWidths;
};

} // namespace zolb::screens
