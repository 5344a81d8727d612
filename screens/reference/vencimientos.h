#pragma once

#include "reference/paperwatch.h"
#include "ui/session.h"

#include <QAbstractTableModel>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zolb::screens {

// The lines of the watch as the grid shows them: one paper each, coloured by how soon it lapses.
class WatchModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Key, Name, Paper, Date, DaysLeft, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void setPapers(QList<reference::LapsingPaper> papers);
    const QList<reference::LapsingPaper> &papers() const { return m_papers; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QStringList captions();
    // One line's cells as the grid, the print and the CSV show them.
    static QStringList cells(const reference::LapsingPaper &paper);

private:
    QList<reference::LapsingPaper> m_papers;
};

// "VENCIMIENTOS": every vehicle paper and driver's licence lapsed or lapsing within the days of [vencimientos]
// (30 unless set), soonest first, narrowed by kind of paper and by days. Enter or a double click opens the
// vehicle or the driver in its maintenance screen; the list prints and exports as CSV.
class Vencimientos : public QWidget
{
    Q_OBJECT

public:
    explicit Vencimientos(ui::Session &session, QWidget *parent = nullptr);

    // Reads the store again with the days and the kind the boxes hold.
    void refresh();
    // Opens the paper of the current line in its maintenance screen.
    void openCurrent();
    void imprimir();
    void exportar();

    QTableView *grid() const { return m_grid; }
    WatchModel *model() const { return m_model; }
    QComboBox *kindBox() const { return m_kind; }
    QLineEdit *daysBox() const { return m_days; }
    QLabel *countLabel() const { return m_count; }
    // The rows of the CSV: captions, then the lines shown.
    QList<QStringList> csvRows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    reference::WatchFilter filter() const;
    QString filterText() const;

    ui::Session &m_session;
    int m_defaultDays = 30;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_days = nullptr;
    QTableView *m_grid = nullptr;
    WatchModel *m_model = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_problem = nullptr;
    QList<reference::LapsingPaper> m_read; // every paper within the days, before the kind is applied
};

} // namespace zolb::screens
