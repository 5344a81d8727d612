/*
 * Reads the extracts stored between two dates, optionally narrowed by plate, party or driver,
 * through query::readBook, and shows them in a grid fed by BookModel. BookModel flattens the book
 * into a row list where each day's lines are followed by one total row for that day. Its rows()
 * gives the same rows as text, so printing and CSV export match the grid. Libro builds the boxes
 * and runs a first read for the current month. It keeps the filter of the last successful read in
 * m_shown, and printing and export use m_shown for their heading and file names rather than what
 * the boxes hold now.
 */
#include "screens/query/libro.h"

#include "store/values.h"
#include "ui/inputrules.h"
#include "ui/listprinting.h"
#include "ui/maskeddateedit.h"
#include "ui/prompter.h"
#include "ui/screenhost.h"
#include "ui/screenlook.h"

#include <QDateTime>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zolb::screens {

void BookModel::setBook(query::Book book)
{
    // The reset starts before m_book changes so attached views drop every index into the old rows
    // before they vanish.
    beginResetModel();
    m_book = std::move(book);
    m_rows.clear();
    // One row per line plus one total row per day.
    m_rows.reserve(m_book.lines.size() + m_book.days.size());
    // Lines are consumed in order, so the book's lines must come grouped by day in the days'
    // order. Each day's extracts count says how many of them belong to it, and each index taken
    // must exist in lines, since rows() reads them with at().
    int line = 0;
    for (int day = 0; day < m_book.days.size(); ++day) {
        for (int n = 0; n < m_book.days.at(day).extracts; ++n)
            m_rows.append(line++);
        // A day's total is stored as -1 - day, so day 0 becomes -1 and day 3 becomes -4, never
        // clashing with line index 0. For example, days of 2 and 1 extracts give the rows 0, 1,
        // -1, 2, -2.
        m_rows.append(-1 - day);
    }
    endResetModel();
}

int BookModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent would mean a child of some row, and there are none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BookModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QStringList BookModel::captions()
{
    return { QStringLiteral("NUMERO"), QStringLiteral("FECHA"), QStringLiteral("CONTRATANTE"),
             QStringLiteral("CONTRATO"), QStringLiteral("PLACA"), QStringLiteral("CONDUCTORES"),
             QStringLiteral("FECHA INICIAL"), QStringLiteral("FECHA FINAL"), QStringLiteral("MODIFICACIONES"),
             QStringLiteral("REIMPRESIONES") };
}

QStringList BookModel::cells(const query::BookLine &line)
{
    return { line.nzolb, store::toDmy(line.elaborated), line.contratante, line.contrato, line.placa,
             line.drivers.join(QStringLiteral(", ")), store::toDmy(line.firstDay), store::toDmy(line.lastDay),
             QString::number(line.modifications), QString::number(line.reprints) };
}

QString BookModel::dayTotalText(const query::DayTotal &total)
{
    return QStringLiteral("TOTAL %1: %2 extracto(s)").arg(store::toDmy(total.day)).arg(total.extracts);
}

QList<QStringList> BookModel::rows() const
{
    QList<QStringList> rows;
    rows.reserve(m_rows.size());
    for (const int row : m_rows)
        rows << (row >= 0 ? cells(m_book.lines.at(row)) : QStringList { dayTotalText(m_book.days.at(-1 - row)) });
    return rows;
}

QVariant BookModel::data(const QModelIndex &index, int role) const
{
    // Views can ask for an index past the end while a reset is in progress; such a request gets an
    // empty value.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int row = m_rows.at(index.row());
    if (row < 0) {
        // Only column 0 carries the total's text; consultar spans that cell across the whole row.
        if (role == Qt::DisplayRole && index.column() == 0)
            return dayTotalText(m_book.days.at(-1 - row));
        if (role == Qt::BackgroundRole)
            return QColor(225, 230, 240);
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    if (role == Qt::DisplayRole) {
        const query::BookLine &line = m_book.lines.at(row);
        switch (index.column()) {
        case Number: return line.nzolb;
        case Elaborated: return store::toDmy(line.elaborated);
        case Party: return line.contratante;
        case Contract: return line.contrato;
        case Plate: return line.placa;
        case Drivers: return line.drivers.join(QStringLiteral(", "));
        case FirstDay: return store::toDmy(line.firstDay);
        case LastDay: return store::toDmy(line.lastDay);
        case Modifications: return QString::number(line.modifications);
        case Reprints: return QString::number(line.reprints);
        default: return {};
        }
    }
    // Modifications and Reprints are the last two columns in the enum, so this right-aligns just
    // the two counts.
    if (role == Qt::TextAlignmentRole && index.column() >= Modifications)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant BookModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return captions().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Libro::Libro(ui::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("libro"));
    setWindowTitle(QStringLiteral("LIBRO DE EXTRACTOS"));
    ui::setScreenBackground(this, session);

    auto *layout = new QVBoxLayout(this);
    QLabel *header = ui::sectionBand(QStringLiteral("LIBRO DE EXTRACTOS"), this);
    header->setObjectName(QStringLiteral("titulo"));
    header->setAlignment(Qt::AlignCenter);
    layout->addWidget(header);

    auto *boxes = new QGridLayout;
    auto caption = [&](int index, const char *text, int row, int column) {
        auto *label = new QLabel(QLatin1String(text), this);
        label->setObjectName(QStringLiteral("Label1(%1)").arg(index));
        boxes->addWidget(label, row, column);
    };
    // The default range is the current month, from day 1 to daysInMonth; in a 30-day month that is
    // day 1 to day 30.
    const QDate today = QDate::currentDate();
    m_from = new ui::MaskedDateEdit(session.prompter, this);
    m_from->setObjectName(QStringLiteral("MaskEdBox1"));
    m_from->setMaskedText(store::toDmy(QDate(today.year(), today.month(), 1)));
    m_to = new ui::MaskedDateEdit(session.prompter, this);
    m_to->setObjectName(QStringLiteral("MaskEdBox2"));
    m_to->setMaskedText(store::toDmy(QDate(today.year(), today.month(), today.daysInMonth())));
    // Each text box gets its own length limit and the shared keystroke rule; the date boxes get
    // the rule just below.
    const auto textBox = [&](int index, int length) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1(%1)").arg(index));
        box->setMaxLength(length);
        ui::KeystrokeRule::apply(box);
        return box;
    };
    m_plate = textBox(0, 8);
    m_party = textBox(1, 50);
    m_driver = textBox(2, 30);
    for (ui::MaskedDateEdit *date : { m_from, m_to })
        ui::KeystrokeRule::apply(date);
    caption(0, "DESDE", 0, 0);
    boxes->addWidget(m_from, 0, 1);
    caption(1, "HASTA", 0, 2);
    boxes->addWidget(m_to, 0, 3);
    caption(2, "PLACA", 1, 0);
    boxes->addWidget(m_plate, 1, 1);
    caption(3, "CONTRATANTE (NOMBRE O NIT)", 1, 2);
    boxes->addWidget(m_party, 1, 3);
    caption(4, "CONDUCTOR (NOMBRE O CEDULA)", 1, 4);
    boxes->addWidget(m_driver, 1, 5);
    auto *consult = new QPushButton(QStringLiteral("CONSULTAR"), this);
    consult->setObjectName(QStringLiteral("buscar"));
    consult->setAutoDefault(true);
    boxes->addWidget(consult, 0, 5);
    boxes->setColumnStretch(6, 1);
    layout->addLayout(boxes);

    m_model = new BookModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->setVisible(false);
    // Thousands of lines: every row the same height, none measured.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: one text line plus 6 pixels of padding.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Widths are counted in '0' characters of the grid's font, so the number column is as wide as
    // 23 zeros.
    const int unit = m_grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const QList<int> widths { 23, 11, 30, 9, 9, 34, 12, 12, 15, 14 };
    for (int c = 0; c < widths.size(); ++c)
        m_grid->setColumnWidth(c, widths.at(c) * unit);
    layout->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("Label2"));
    bottom->addWidget(m_total);
    bottom->addStretch();
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(true);
        bottom->addWidget(b);
        return b;
    };
    QPushButton *print = button("imprimir", QStringLiteral("IMPRIMIR"));
    QPushButton *csv = button("exportar", QStringLiteral("EXPORTAR CSV"));
    QPushButton *close = button("salir", QStringLiteral("SALIR"));
    layout->addLayout(bottom);

    connect(consult, &QPushButton::clicked, this, &Libro::consultar);
    connect(print, &QPushButton::clicked, this, &Libro::imprimir);
    connect(csv, &QPushButton::clicked, this, &Libro::exportar);
    // When the screen host holds this widget as the Libro screen, the host closes it so its own
    // record stays right; otherwise the widget simply closes itself.
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_session.screens && m_session.screens->findScreen(ui::ScreenId::Libro) == this)
            m_session.screens->closeScreen(ui::ScreenId::Libro);
        else
            this->close();
    });
    // The first read runs at construction, so the grid opens with the current month.
    consultar();
}

bool Libro::consultar()
{
    // Both dates are checked before any read; the first bad one gets the message and the focus,
    // and the grid keeps what it showed.
    for (ui::MaskedDateEdit *date : { m_from, m_to }) {
        if (!store::isValidDmy(date->maskedText())) {
            ui::showInvalidDateMessage(m_session.prompter, this);
            date->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    query::BookFilter filter { store::parseDmy(m_from->maskedText()), store::parseDmy(m_to->maskedText()),
                               m_plate->text(), m_party->text(), m_driver->text() };
    query::Book book = query::readBook(m_session.database, filter);
    if (!book.ok) {
        m_session.prompter->message(this, book.error, ui::MessageIcon::Critical);
        return false;
    }
    // m_shown changes only after a successful read, so a failed read leaves printing and export
    // describing the grid still on screen.
    m_shown = filter;
    m_total->setText(QStringLiteral("%1 extracto(s) en %2 día(s)").arg(book.lines.size()).arg(book.days.size()));
    m_model->setBook(std::move(book));
    // A day's total reads across the line rather than cut to the number's column.
    m_grid->clearSpans();
    // Old spans are cleared first because they would otherwise stay on rows that now hold ordinary
    // lines.
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->isDayTotal(row))
            m_grid->setSpan(row, 0, 1, BookModel::ColumnCount);
    return true;
}

QString Libro::spanText() const
{
    // Each filter is trimmed, and empty ones are left out. For example, dates alone with plate
    // ABC123 give "Del 01/02/2024 al 29/02/2024, placa ABC123."
    QString text = QStringLiteral("Del %1 al %2").arg(store::toDmy(m_shown.from), store::toDmy(m_shown.to));
    if (!m_shown.placa.trimmed().isEmpty())
        text += QStringLiteral(", placa %1").arg(m_shown.placa.trimmed());
    if (!m_shown.party.trimmed().isEmpty())
        text += QStringLiteral(", contratante %1").arg(m_shown.party.trimmed());
    if (!m_shown.driver.trimmed().isEmpty())
        text += QStringLiteral(", conductor %1").arg(m_shown.driver.trimmed());
    return text + QLatin1Char('.');
}

QList<QStringList> Libro::csvRows() const
{
    // The CSV starts with the grid's full captions, then every grid row; total rows stay one cell
    // wide.
    QList<QStringList> rows { BookModel::captions() };
    rows << m_model->rows();
    return rows;
}

void Libro::imprimir()
{
    document::ListDocument list;
    list.title = QStringLiteral("LIBRO DE EXTRACTOS");
    list.heading << spanText()
                 << QStringLiteral("Impreso el %1.").arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    // Shorter captions than the grid's, to fit the printed page.
    const QStringList captions { QStringLiteral("NUMERO"), QStringLiteral("FECHA"), QStringLiteral("CONTRATANTE"),
                                 QStringLiteral("CONTR."), QStringLiteral("PLACA"), QStringLiteral("CONDUCTORES"),
                                 QStringLiteral("INICIO"), QStringLiteral("FIN"), QStringLiteral("MOD."),
                                 QStringLiteral("REIMP.") };
    const double widths[] = { 30, 13, 30, 9, 12, 34, 13, 13, 8, 9 };
    for (int c = 0; c < captions.size(); ++c)
        list.columns.append({ captions.at(c), widths[c], c >= BookModel::Modifications });
    list.rows = m_model->rows();
    // The closing line repeats the count label set by the last successful read.
    list.closing << m_total->text();
    // The output name is built from the shown range in yyyyMMdd form, not from the boxes.
    ui::printList(m_session, this, list,
                  QStringLiteral("libro-%1-%2").arg(m_shown.from.toString(QStringLiteral("yyyyMMdd")),
                                                    m_shown.to.toString(QStringLiteral("yyyyMMdd"))));
}

void Libro::exportar()
{
    // The CSV is named from the shown range in ISO date form, and its content comes from csvRows,
    // the captions followed by the model's rows.
    ui::exportList(m_session, this, csvRows(),
                   QStringLiteral("libro-%1-%2.csv").arg(m_shown.from.toString(Qt::ISODate), m_shown.to.toString(Qt::ISODate)));
}

} // namespace zolb::screens
