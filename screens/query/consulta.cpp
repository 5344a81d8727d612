/*
 * Builds the query screen: four search boxes, name lists that narrow as the operator types, a
 * plate list that is never shown and is used only for completion, a date picker and a result grid.
 * Each search asks ExtractSearch for hits, and showHits rewrites the grid. A click or Enter on a
 * grid row looks the extract up again and opens it in the viewer through the screen host. The
 * event filter holds most of the keyboard behaviour: it loads and applies the plate list as focus
 * changes, moves Down into a visible name list, refreshes that list on other keys and turns Enter
 * into a choice. Typing a code word in the number box reveals a button that resets elaboration
 * dates.
 */
#include "screens/query/consulta.h"

#include "reference/platecompletion.h"
#include "store/datasource.h"
#include "store/extractrecord.h"
#include "ui/inputrules.h"
#include "ui/prompter.h"
#include "ui/screenhost.h"
#include "ui/screenlook.h"
#include "ui/session.h"
#include "ui/twips.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolb::screens {

namespace {

// The number box must hold exactly this text, compared case by case, for the bulk reset button to
// appear.
const char *const kBulkResetCode = "COMPROBARLOTES";

struct Column {
    const char *title;
    int widthTwips;
};
// Grid titles and widths, in the order showHits writes each hit's cells; widths are in twips and
// are turned into pixels for this widget when the header is written.
const Column kColumns[] = { { "No. ZOLB", 2000 },    { "RAZON SOCIAL", 4500 }, { "FECHA INICIAL", 1500 },
                            { "PLACA", 1500 },       { "CONDUCTOR 1", 4500 },  { "CONDUCTOR 2", 4500 } };

QToolButton *searchButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    button->setToolTip(QStringLiteral("Buscar"));
    button->setFocusPolicy(Qt::StrongFocus); // a click takes the focus, so the plate is completed first
    return button;
}

} // namespace

Consulta::Consulta(ui::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_search(session.database)
{
    setObjectName(QStringLiteral("consulta"));
    setWindowTitle(QStringLiteral("MODULO DE CONSULTAS"));
    createControls();
    writeGridHeader();
    // The picker starts on today, so a search by today's date needs no typing.
    m_elaborationDate->setDate(QDate::currentDate());
}

void Consulta::createControls()
{
    ui::setScreenBackground(this, m_session);
    auto *layout = new QVBoxLayout(this);
    QLabel *title = ui::sectionBand(QStringLiteral("MODULO DE CONSULTAS FORMULARIOS IMPRESOS"), this);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *form = new QGridLayout;
    const char *const labels[] = { "EXTRACTO ZOLB", "EMPRESA", "PLACA", "CONDUCTOR" };
    for (int i = 0; i < BoxCount; ++i) {
        m_box[i] = new QLineEdit(this);
        // The index in each object name matches the Box enum: Text1(2) is PlateBox.
        m_box[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        ui::KeystrokeRule::apply(m_box[i]);
        // The screen filters each box's events; eventFilter handles their focus and keys.
        m_box[i]->installEventFilter(this);
        // Rows step by two, which leaves the odd rows free for the lists under the company box and
        // the driver box (rows 3 and 7).
        form->addWidget(new QLabel(QLatin1String(labels[i]), this), i * 2, 0);
        form->addWidget(m_box[i], i * 2, 1);
        // Any edit in any box rechecks the code word, but only the number box's text can reveal
        // the button.
        connect(m_box[i], &QLineEdit::textChanged, this, &Consulta::revealBulkReset);
    }
    auto *numberSearch = searchButton(QStringLiteral("Command1(0)"), this);
    auto *plateSearch = searchButton(QStringLiteral("Command1(2)"), this);
    form->addWidget(numberSearch, 0, 2);
    // Row 4 is the plate box's row: the third box, i = 2, times the two-row step.
    form->addWidget(plateSearch, 4, 2);

    m_companyList = new QListView(this);
    m_companyList->setObjectName(QStringLiteral("List1"));
    m_driverList = new QListView(this);
    m_driverList->setObjectName(QStringLiteral("List2"));
    for (QListView *list : { m_companyList, m_driverList }) {
        // Each list owns its string model as a child, so the model goes when the list does.
        list->setModel(new QStringListModel(list));
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setUniformItemSizes(true); // a long list opens without measuring every name
        list->hide();
        list->setMaximumHeight(120);
        // The lists are filtered too, so Enter on a list chooses its current name.
        list->installEventFilter(this);
    }
    form->addWidget(m_companyList, 3, 1);
    form->addWidget(m_driverList, 7, 1);
    m_plateView = new QListView(this);
    m_plateView->setObjectName(QStringLiteral("List3"));
    // Only the strings of this model are used, for plate completion; its view stays hidden.
    m_plateList = new QStringListModel(m_plateView);
    m_plateView->setModel(m_plateList);
    m_plateView->hide();

    m_elaborationDate = new QDateEdit(this);
    m_elaborationDate->setObjectName(QStringLiteral("dtfecha1"));
    m_elaborationDate->setCalendarPopup(true);
    m_elaborationDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    ui::applyDatePickerEnterRule(m_elaborationDate);
    auto *dateSearch = searchButton(QStringLiteral("Command1(4)"), this);
    form->addWidget(new QLabel(QStringLiteral("FECHA DE ELABORACION"), this), 8, 0);
    form->addWidget(m_elaborationDate, 8, 1);
    form->addWidget(dateSearch, 8, 2);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);

    // The column count comes from kColumns, six, matching the six cells showHits writes for each
    // hit.
    m_grid = new QTableWidget(0, int(std::size(kColumns)), this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_bulkResetButton = new QPushButton(QStringLiteral("Command2"), this);
    m_bulkResetButton->setObjectName(QStringLiteral("Command2"));
    // Hidden until revealBulkReset sees the code word, and hidden again after every reset.
    m_bulkResetButton->hide();
    auto *quitButton = new QPushButton(QStringLiteral("SALIR"), this);
    quitButton->setObjectName(QStringLiteral("Command4"));
    quitButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    buttons->addWidget(m_bulkResetButton);
    buttons->addStretch();
    buttons->addWidget(quitButton);
    layout->addLayout(buttons);

    connect(numberSearch, &QToolButton::clicked, this, &Consulta::searchByNumber);
    connect(plateSearch, &QToolButton::clicked, this, &Consulta::searchByPlate);
    connect(dateSearch, &QToolButton::clicked, this, &Consulta::searchByDate);
    connect(m_companyList, &QListView::doubleClicked, this, [this](const QModelIndex &name) { chooseCompany(name.data().toString()); });
    connect(m_driverList, &QListView::doubleClicked, this, [this](const QModelIndex &name) { chooseDriver(name.data().toString()); });
    // A click on any cell of a row opens that row; openExtract reads only the number in its first
    // column.
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int row) { openExtract(row); });
    m_grid->installEventFilter(this); // Enter opens the current row, as a click does
    connect(m_bulkResetButton, &QPushButton::clicked, this, &Consulta::resetElaborationDates);
    connect(quitButton, &QPushButton::clicked, this, [this] { m_session.screens->closeScreen(ui::ScreenId::Consulta); });
    // An emptied name box hides its list at once.
    connect(m_box[CompanyBox], &QLineEdit::textChanged, this,
            [this](const QString &text) { if (text.isEmpty()) m_companyList->hide(); });
    connect(m_box[DriverBox], &QLineEdit::textChanged, this,
            [this](const QString &text) { if (text.isEmpty()) m_driverList->hide(); });
}

void Consulta::writeGridHeader()
{
    QStringList titles;
    QList<int> widths;
    // Each width is converted with this widget's metrics, column by column.
    for (int c = 0; c < int(std::size(kColumns)); ++c) {
        titles << QLatin1String(kColumns[c].title);
        widths << ui::twipsToPixels(kColumns[c].widthTwips, this);
    }
    m_grid->setHorizontalHeaderLabels(titles);
    ui::fitColumns(m_grid, widths);
}

bool Consulta::eventFilter(QObject *watched, QEvent *event)
{
    // Focus in loads every plate from the vehicle table; focus out completes the box from that
    // list.
    if (event->type() == QEvent::FocusIn && watched == m_box[PlateBox])
        fillPlateList();
    if (event->type() == QEvent::FocusOut && watched == m_box[PlateBox])
        completePlateBox();
    // Only key presses go further; every other event goes to the base filter untouched.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);

    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (watched == m_box[CompanyBox] || watched == m_box[DriverBox]) {
        auto *box = static_cast<QLineEdit *>(watched);
        QListView *list = box == m_box[CompanyBox] ? m_companyList : m_driverList;
        // Down moves into a visible list and selects its first row when none is current; the key
        // is consumed so the box does not act on it.
        if (key->key() == Qt::Key_Down && list->isVisible()) {
            list->setFocus();
            if (!list->currentIndex().isValid() && list->model()->rowCount() > 0)
                list->setCurrentIndex(list->model()->index(0, 0));
            return true;
        }
        // Enter does not refresh the list, so it stays as it was when the operator chose from it;
        // an empty box hides its list instead.
        if (!box->text().isEmpty() && !enter) {
            if (box == m_box[CompanyBox])
                refreshNameList(box, list, QStringLiteral("contratante"), QStringLiteral("razon"));
            else
                refreshNameList(box, list, QStringLiteral("conductores"), QStringLiteral("nombre"));
        } else if (box->text().isEmpty()) {
            list->hide();
        }
    } else if (watched == m_grid && enter) {
        // Enter on the grid is consumed even when no row is current, so it never reaches the grid
        // itself.
        if (m_grid->currentRow() >= 0)
            openExtract(m_grid->currentRow());
        return true;
    } else if ((watched == m_companyList || watched == m_driverList) && enter) {
        chooseFrom(static_cast<QListView *>(watched));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Consulta::chooseFrom(QListView *list)
{
    const QModelIndex current = list->currentIndex();
    // With nothing current in the list, nothing is chosen.
    if (!current.isValid())
        return;
    if (list == m_companyList)
        chooseCompany(current.data().toString());
    else
        chooseDriver(current.data().toString());
}

void Consulta::refreshNameList(QLineEdit *box, QListView *list, const QString &table, const QString &field)
{
    // Rows are asked for only the named column, those whose field starts with the box's text.
    const std::optional<QStringList> names = store::columnTexts(
        m_session.database, store::RecordSource::whereStartsWith(table, field, box->text(), { field }), field);
    // A failed read and an empty result both hide the list.
    if (!names || names->isEmpty()) {
        list->hide();
        return;
    }
    static_cast<QStringListModel *>(list->model())->setStringList(*names);
    list->show();
}

void Consulta::fillPlateList()
{
    // A failed read empties the plate list.
    m_plateList->setStringList(store::columnTexts(m_session.database,
                                                  store::RecordSource::wholeTable(QStringLiteral("vehiculos")),
                                                  QStringLiteral("placa"))
                                   .value_or(QStringList()));
}

void Consulta::completePlateBox()
{
    m_box[PlateBox]->setText(reference::completePlate(m_plateList->stringList(), m_box[PlateBox]->text()));
}

void Consulta::showHits(const std::optional<QList<query::ExtractHit>> &hits)
{
    // The grid is cleared first, so a failed search with no value leaves it empty instead of
    // showing the last hits.
    m_grid->setRowCount(0);
    if (hits) {
        m_grid->setRowCount(int(hits->size()));
        int row = 0;
        for (const query::ExtractHit &hit : *hits) {
            const QString cells[] = { hit.nzolb, hit.contratante, hit.fecha_inicial, hit.placa, hit.nombre_con1, hit.nombre_con2 };
            // Six cells for each hit, in the order of kColumns.
            for (int c = 0; c < 6; ++c)
                m_grid->setItem(row, c, new QTableWidgetItem(cells[c]));
            ++row;
        }
    }
    writeGridHeader();
}

void Consulta::searchByNumber()
{
    showHits(m_search.byNumber(m_box[NumberBox]->text()));
}

void Consulta::searchByPlate()
{
    showHits(m_search.byPlate(m_box[PlateBox]->text()));
}

void Consulta::searchByDate()
{
    showHits(m_search.byElaborationDate(m_elaborationDate->date()));
}

void Consulta::chooseCompany(const QString &name)
{
    m_box[CompanyBox]->setText(name);
    m_companyList->hide();
    // Choosing a name puts it in the box and searches by it at once.
    showHits(m_search.byContratante(name));
}

void Consulta::chooseDriver(const QString &name)
{
    m_box[DriverBox]->setText(name);
    m_driverList->hide();
    showHits(m_search.byDriver(name));
}

void Consulta::revealBulkReset()
{
    // This only shows the button; changing the text afterwards does not hide it.
    if (m_box[NumberBox]->text() == QLatin1String(kBulkResetCode))
        m_bulkResetButton->show();
}

void Consulta::resetElaborationDates()
{
    // The message appears only when the reset reports success; the button hides either way, so
    // another reset needs the code word seen again.
    if (m_search.resetElaborationDates(QDate::currentDate()))
        m_session.prompter->message(this, QStringLiteral("REGISTRO COMPLETADO"));
    m_bulkResetButton->hide();
}

void Consulta::openExtract(int row)
{
    // Column 0 holds the extract number; a row without that cell is ignored.
    const QTableWidgetItem *number = m_grid->item(row, 0);
    if (!number)
        return;
    // The number is looked up again in the store, so the viewer receives the whole record rather
    // than the grid's few columns.
    const store::ExtractLookup found = store::lookUpExtract(m_session.database, number->text());
    if (found.readFailed)
        return; // the store has said why
    if (!found.record) {
        m_session.prompter->message(this, QStringLiteral(" Registro no encontrado"), ui::MessageIcon::Information);
        return;
    }
    // Consulta is named as the screen the viewer is opened from.
    m_session.screens->viewExtract(ui::ScreenId::Consulta, *found.record);
}

} // namespace zolb::screens
