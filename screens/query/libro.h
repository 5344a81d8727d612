#pragma once

#include "query/extractbook.h"
#include "ui/session.h"

#include <QAbstractTableModel>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTableView;

namespace zolb::ui { class MaskedDateEdit; }

namespace zolb::screens {

// The book as the grid shows it: each day's extracts, then a line with that day's total.
class BookModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        Number, Elaborated, Party, Contract, Plate, Drivers, FirstDay, LastDay, Modifications, Reprints, ColumnCount
    };
    using QAbstractTableModel::QAbstractTableModel;

    void setBook(query::Book book);
    const query::Book &book() const { return m_book; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QStringList captions();
    static QStringList cells(const query::BookLine &line);
    static QString dayTotalText(const query::DayTotal &total);
    bool isDayTotal(int row) const { return row >= 0 && row < m_rows.size() && m_rows.at(row) < 0; }
    // Every row as the grid shows it: a line's cells, or a day's total as one cell.
    QList<QStringList> rows() const;

private:
    query::Book m_book;
    QList<int> m_rows; // a line's index, or -1 - the day's index for its total
};

// "LIBRO DE EXTRACTOS": the extracts stored between two days (optionally for one plate, party or driver), one
// line each with the acts the record counts for it, and each day's total; printed and exported as CSV.
class Libro : public QWidget
{
    Q_OBJECT

public:
    explicit Libro(ui::Session &session, QWidget *parent = nullptr);

    // Reads the book for what the boxes hold; a date that is not one gets the date message and reads nothing.
    bool consultar();
    void imprimir();
    void exportar();

    ui::MaskedDateEdit *fromBox() const { return m_from; }
    ui::MaskedDateEdit *toBox() const { return m_to; }
    QLineEdit *plateBox() const { return m_plate; }
    QLineEdit *partyBox() const { return m_party; }
    QLineEdit *driverBox() const { return m_driver; }
    QTableView *grid() const { return m_grid; }
    BookModel *model() const { return m_model; }
    QLabel *totalLabel() const { return m_total; }
    QList<QStringList> csvRows() const;

private:
    QString spanText() const;

    ui::Session &m_session;
    ui::MaskedDateEdit *m_from = nullptr;
    ui::MaskedDateEdit *m_to = nullptr;
    QLineEdit *m_plate = nullptr;
    QLineEdit *m_party = nullptr;
    QLineEdit *m_driver = nullptr;
    QTableView *m_grid = nullptr;
    BookModel *m_model = nullptr;
    QLabel *m_total = nullptr;
    query::BookFilter m_shown; // what the grid holds
};

} // namespace zolb::screens
