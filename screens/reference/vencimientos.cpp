/*
 * Lists the vehicle and driver documents that have lapsed or lapse within a number of days, read
 * from the database by readLapsingPapers. Vencimientos keeps the full read list in m_read and
 * gives WatchModel the part that the kind drop-down allows. Changing the kind refilters in memory,
 * while finishing an edit of the days box reads the database again. Double-click or Enter on a row
 * opens the holder's record through the screen host, and printing and CSV export take the rows the
 * model shows, with the same cell texts as the grid.
 */
#include "screens/reference/vencimientos.h"

#include "base/installationsettings.h"
#include "store/values.h"
#include "ui/inputrules.h"
#include "ui/listprinting.h"
#include "ui/prompter.h"
#include "ui/screenhost.h"
#include "ui/screenlook.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zolb::screens {

using reference::Holder;
using reference::LapsingPaper;
using reference::Paper;

namespace {

// The kinds the operator narrows the list to, in the order of the drop-down list.
struct KindChoice {
    const char *caption;
    std::optional<Holder> holder;
    std::optional<Paper> paper;
};

// filter indexes this array by the drop-down's current index, so the order here must match the
// order of the items. An entry with neither holder nor paper set shows every document.
const KindChoice kKinds[] = {
    { "TODOS", std::nullopt, std::nullopt },
    { "VEHICULOS", Holder::Vehicle, std::nullopt },
    { "CONDUCTORES", Holder::Driver, std::nullopt },
    { "TARJETA DE OPERACION", std::nullopt, Paper::OperationCard },
    { "SOAT", std::nullopt, Paper::Soat },
    { "REVISION TECNICO-MECANICA", std::nullopt, Paper::TechnicalInspection },
    { "POLIZA RC CONTRACTUAL", std::nullopt, Paper::ContractualPolicy },
    { "POLIZA RC EXTRACONTRACTUAL", std::nullopt, Paper::NonContractualPolicy },
    { "LICENCIA DE CONDUCCION", std::nullopt, Paper::DrivingLicence },
};

// Lapsed and this-week documents get colours of their own. Later, and any other value, falls
// through to the default.
QColor background(reference::Urgency urgency)
{
    switch (urgency) {
    case reference::Urgency::Lapsed:
        return QColor(255, 190, 190);
    case reference::Urgency::ThisWeek:
        return QColor(255, 222, 160);
    case reference::Urgency::Later:
        break;
    }
    return QColor(255, 250, 205);
}

} // namespace

void WatchModel::setPapers(QList<LapsingPaper> papers)
{
    // A full reset: views read every row again, and any index taken earlier becomes invalid.
    beginResetModel();
    m_papers = std::move(papers);
    endResetModel();
}

int WatchModel::rowCount(const QModelIndex &parent) const
{
    // A flat table, so a valid parent has no children.
    return parent.isValid() ? 0 : int(m_papers.size());
}

int WatchModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// captions and cells give the header and row texts for printing and export, so they have to stay
// in step with the columns of data().
QStringList WatchModel::captions()
{
    return { QStringLiteral("PLACA / CEDULA"), QStringLiteral("NOMBRE"), QStringLiteral("DOCUMENTO"),
             QStringLiteral("VENCE"), QStringLiteral("DIAS") };
}

QStringList WatchModel::cells(const LapsingPaper &paper)
{
    return { paper.key, paper.name, reference::paperName(paper.paper), store::toDmy(paper.date),
             QString::number(paper.daysLeft) };
}

QVariant WatchModel::data(const QModelIndex &index, int role) const
{
    // Rows past the list yield an empty value.
    if (!index.isValid() || index.row() >= m_papers.size())
        return {};
    const LapsingPaper &paper = m_papers.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Key:
            return paper.key;
        case Name:
            return paper.name;
        case Paper:
            return reference::paperName(paper.paper);
        case Date:
            return store::toDmy(paper.date);
        case DaysLeft:
            return QString::number(paper.daysLeft);
        default:
            return {};
        }
    case Qt::BackgroundRole:
        return background(reference::urgencyOf(paper.daysLeft));
    case Qt::ForegroundRole:
        // Lapsed documents get dark text as well as their background, and the days column is
        // right-aligned.
        return reference::hasLapsed(paper.daysLeft) ? QColor(140, 0, 0) : QColor(Qt::black);
    case Qt::TextAlignmentRole:
        return index.column() == DaysLeft ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant WatchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section past the captions gets an empty caption through value().
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return captions().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Vencimientos::Vencimientos(ui::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("vencimientos"));
    setWindowTitle(QStringLiteral("VENCIMIENTOS"));
    ui::setScreenBackground(this, session);
    // The settings give the default days and any problem found with them. That problem is shown in
    // the label below and, after the first read, in a warning message.
    const base::WatchSettings settings = base::WatchSettings::load(session.ruta);
    m_defaultDays = settings.days;

    auto *layout = new QVBoxLayout(this);
    QLabel *header = ui::sectionBand(QStringLiteral("VENCIMIENTOS"), this);
    header->setObjectName(QStringLiteral("titulo"));
    header->setAlignment(Qt::AlignCenter);
    layout->addWidget(header);

    auto *filters = new QHBoxLayout;
    auto *kindCaption = new QLabel(QStringLiteral("DOCUMENTO"), this);
    kindCaption->setObjectName(QStringLiteral("Label1(0)"));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("Combo1"));
    for (const KindChoice &k : kKinds)
        m_kind->addItem(QLatin1String(k.caption));
    auto *daysCaption = new QLabel(QStringLiteral("VENCIDOS O POR VENCER EN LOS PROXIMOS (DIAS)"), this);
    daysCaption->setObjectName(QStringLiteral("Label1(1)"));
    m_days = new QLineEdit(QString::number(m_defaultDays), this);
    m_days->setObjectName(QStringLiteral("Text1(0)"));
    m_days->setMaxLength(4);
    // The box accepts 0 to kMaxDays in at most four characters, and its width fits five zeros plus
    // 12 pixels.
    m_days->setValidator(new QIntValidator(0, base::WatchSettings::kMaxDays, m_days));
    m_days->setMaximumWidth(m_days->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
    ui::KeystrokeRule::apply(m_days);
    filters->addWidget(kindCaption);
    filters->addWidget(m_kind);
    filters->addSpacing(20);
    filters->addWidget(daysCaption);
    filters->addWidget(m_days);
    filters->addStretch();
    layout->addLayout(filters);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("Label3"));
    m_problem->setWordWrap(true);
    m_problem->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    m_problem->setText(settings.daysProblem);
    m_problem->setVisible(!settings.daysProblem.isEmpty());
    layout->addWidget(m_problem);

    m_model = new WatchModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    // Thousands of lines: every row the same height, none measured.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    // Column widths are counted in 'W' widths and scaled by three quarters: with a W of 10 pixels,
    // the key column is 14 * 10 * 3 / 4 = 105 pixels.
    const QList<int> widths { 14, 34, 30, 11, 6 };
    const int unit = m_grid->fontMetrics().horizontalAdvance(QLatin1Char('W'));
    for (int c = 0; c < widths.size(); ++c)
        m_grid->setColumnWidth(c, widths.at(c) * unit * 3 / 4);
    layout->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("Label2"));
    bottom->addWidget(m_count);
    bottom->addStretch();
    auto button = [&](const char *name, const QString &text, const QString &tooltip) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tooltip);
        b->setAutoDefault(true);
        bottom->addWidget(b);
        return b;
    };
    QPushButton *print = button("imprimir", QStringLiteral("IMPRIMIR"), QStringLiteral("Imprimir la lista"));
    QPushButton *csv = button("exportar", QStringLiteral("EXPORTAR CSV"), QStringLiteral("Guardar la lista para la hoja de cálculo"));
    QPushButton *close = button("salir", QStringLiteral("SALIR"), QStringLiteral("Salir"));
    layout->addLayout(bottom);

    // A new kind filters the list already read without reading the database again, and the count
    // follows the model.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        m_model->setPapers([this] {
            QList<LapsingPaper> shown;
            const reference::WatchFilter f = filter();
            for (const LapsingPaper &p : std::as_const(m_read))
                if (reference::matches(p, f))
                    shown.append(p);
            return shown;
        }());
        m_count->setText(QStringLiteral("%1 documento(s)").arg(m_model->rowCount()));
    });
    // Only finishing an edit of the days box reads the database again.
    connect(m_days, &QLineEdit::editingFinished, this, &Vencimientos::refresh);
    connect(m_grid, &QTableView::doubleClicked, this, &Vencimientos::openCurrent);
    connect(print, &QPushButton::clicked, this, &Vencimientos::imprimir);
    connect(csv, &QPushButton::clicked, this, &Vencimientos::exportar);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_session.screens && m_session.screens->findScreen(ui::ScreenId::Vencimientos) == this)
            m_session.screens->closeScreen(ui::ScreenId::Vencimientos);
        else
            this->close();
    });

    // The first read happens here, before the settings warning, so the list is already filled when
    // the message shows.
    refresh();
    if (!settings.daysProblem.isEmpty() && m_session.prompter)
        m_session.prompter->message(this, settings.daysProblem, ui::MessageIcon::Warning);
}

reference::WatchFilter Vencimientos::filter() const
{
    const KindChoice &kind = kKinds[std::clamp(m_kind->currentIndex(), 0, int(std::size(kKinds)) - 1)];
    bool ok = false;
    const int days = m_days->text().toInt(&ok);
    // Text that is not a number, such as an empty box, falls back to the days from the settings.
    return { kind.holder, kind.paper, ok ? days : m_defaultDays };
}

void Vencimientos::refresh()
{
    const reference::WatchFilter f = filter();
    // An empty box reads as the days of the settings again.
    if (m_days->text().isEmpty())
        m_days->setText(QString::number(f.days));
    // Papers are read from the current date through f.days. A failed read is reported, and the
    // papers it returned still replace the list.
    const reference::WatchResult read = reference::readLapsingPapers(m_session.database, QDate::currentDate(), f.days);
    if (!read.ok && m_session.prompter)
        m_session.prompter->message(this, read.error, ui::MessageIcon::Critical);
    m_read = read.papers;
    // Every kind: the list read is the list shown, shared rather than copied.
    if (!f.holder && !f.paper) {
        m_model->setPapers(m_read);
    } else {
        QList<LapsingPaper> shown;
        for (const LapsingPaper &p : std::as_const(m_read))
            if (reference::matches(p, f))
                shown.append(p);
        m_model->setPapers(std::move(shown));
    }
    m_count->setText(QStringLiteral("%1 documento(s)").arg(m_model->rowCount()));
}

void Vencimientos::openCurrent()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || !m_session.screens)
        return;
    // The grid's row indexes the model's list, which is the filtered list on screen.
    const LapsingPaper &paper = m_model->papers().at(current.row());
    // Any holder other than Vehicle opens the driver screen.
    const ui::ReferenceKind kind = paper.holder == Holder::Vehicle ? ui::ReferenceKind::Vehicle : ui::ReferenceKind::Driver;
    // The host gets this screen's id and the key, and a false answer means it found no record for
    // that key.
    if (!m_session.screens->showReference(ui::ScreenId::Vencimientos, kind, paper.key) && m_session.prompter)
        m_session.prompter->message(window(), QStringLiteral(" Registro no encontrado"), ui::MessageIcon::Information);
}

bool Vencimientos::eventFilter(QObject *watched, QEvent *event)
{
    // Enter or Return on the grid opens the current row, and the key is consumed so nothing else
    // reacts to it.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString Vencimientos::filterText() const
{
    // The days printed are the ones filter uses, so an invalid box shows the days from the
    // settings.
    return QStringLiteral("Documento: %1. Vencidos o por vencer en los próximos %2 días.")
        .arg(m_kind->currentText())
        .arg(filter().days);
}

QList<QStringList> Vencimientos::csvRows() const
{
    // The header row comes first, then one row for each document shown.
    QList<QStringList> rows { WatchModel::captions() };
    for (const LapsingPaper &p : m_model->papers())
        rows << WatchModel::cells(p);
    return rows;
}

void Vencimientos::imprimir()
{
    document::ListDocument list;
    list.title = QStringLiteral("VENCIMIENTOS");
    list.heading << filterText()
                 << QStringLiteral("Impreso el %1. %2 documento(s).")
                        .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")))
                        .arg(m_model->rowCount());
    const QStringList captions = WatchModel::captions();
    // The print widths follow the grid's column order, and only the DIAS column has its third
    // member set.
    const double widths[] = { 26, 58, 52, 20, 14 };
    for (int c = 0; c < captions.size(); ++c)
        list.columns.append({ captions.at(c), widths[c], c == WatchModel::DaysLeft });
    for (const LapsingPaper &p : m_model->papers())
        list.rows << WatchModel::cells(p);
    // The suggested name carries today's date as yyyyMMdd, while the CSV name below uses
    // yyyy-MM-dd.
    ui::printList(m_session, this, list,
                  QStringLiteral("vencimientos-%1").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
}

void Vencimientos::exportar()
{
    ui::exportList(m_session, this, csvRows(),
                   QStringLiteral("vencimientos-%1.csv").arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
}

} // namespace zolb::screens
