#pragma once

#include "query/extractsearch.h"
#include "ui/session.h"

#include <QWidget>

class QDateEdit;
class QLineEdit;
class QListView;
class QStringListModel;
class QPushButton;
class QTableWidget;

namespace zolb::screens {


// "MODULO DE CONSULTAS": finds stored extracts and opens one in the extract viewer.
class Consulta : public QWidget
{
    Q_OBJECT

public:
    explicit Consulta(ui::Session &session, QWidget *parent = nullptr);

    // Writes the six column titles and widths of the result grid.
    void writeGridHeader();

    // The search boxes Text1(0) to Text1(3), by their index.
    enum Box { NumberBox, CompanyBox, PlateBox, DriverBox, BoxCount };
    QLineEdit *box(int index) const { return m_box[index]; }
    QTableWidget *grid() const { return m_grid; }

    // The searches, as their buttons and lists run them; each reloads the grid.
    void searchByNumber();
    void searchByPlate();
    void searchByDate();
    void chooseCompany(const QString &name);
    void chooseDriver(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void showHits(const std::optional<QList<query::ExtractHit>> &hits);
    // The name list follows one keystroke behind: it is filled from the text before the key.
    void refreshNameList(QLineEdit *box, QListView *list, const QString &table, const QString &field);
    void chooseFrom(QListView *list);
    void fillPlateList();
    void completePlateBox();
    void revealBulkReset();
    void resetElaborationDates();
    void openExtract(int row);

    ui::Session &m_session;
    query::ExtractSearch m_search;
    QLineEdit *m_box[BoxCount] = {};
    // The name lists hold a string model, filled in one go: a narrowing list can hold thousands of names.
    QListView *m_companyList = nullptr; // List1
    QListView *m_driverList = nullptr;  // List2
    QListView *m_plateView = nullptr;   // List3: every plate, never shown
    QStringListModel *m_plateList = nullptr;
    QDateEdit *m_elaborationDate = nullptr; // dtfecha1
    QTableWidget *m_grid = nullptr;
    QPushButton *m_bulkResetButton = nullptr; // Command2
};

} // namespace zolb::screens
