/*
 * Edits the single row of table "empresa": NIT, business name, territorial office, licensing
 * resolution and licensing year. The constructor builds the form and the list of years. activation
 * reads the row into the boxes every time the screen is activated: through the subwindow's
 * aboutToActivate inside the main window, otherwise on WindowActivate. save writes the boxes to
 * the first row, or adds one to an empty table. The office code lives in m_code apart from the
 * combo text; chooseOffice and activation set it, and eventFilter with m_enterTyped keeps Enter
 * from counting as a choice from the list.
 */
#include "screens/reference/empresa.h"

#include "issue/numbering.h"
#include "store/datasource.h"
#include "ui/inputrules.h"
#include "ui/prompter.h"
#include "ui/screenhost.h"
#include "ui/screenlook.h"
#include "ui/session.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace zolb::screens {

Empresa::Empresa(ui::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_data(new store::DataSource(session.database, this))
{
    setObjectName(QStringLiteral("empresa"));
    setWindowTitle(QStringLiteral("BASE DE DATOS EMPRESA"));
    // When the image cannot be loaded, paintEvent simply draws no background.
    m_background.load(session.file(QStringLiteral("fondo1.jpg")));
    createFields();

    const int year = QDate::currentDate().year();
    // The list holds 50 years counting back from the current one, Y down to Y-49; the edit text is
    // emptied so that no year shows until a row is read.
    for (int i = 0; i < 50; ++i)
        m_licensingYear->addItem(QString::number(year - i));
    m_licensingYear->setEditText(QString());
    m_data->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
}

void Empresa::createFields()
{
    auto *panel = new QWidget(this);
    QLabel *header = ui::sectionBand(QStringLiteral("DATOS EMPRESA"), panel);
    header->setObjectName(QStringLiteral("titulo"));
    header->setAlignment(Qt::AlignCenter);

    auto *rows = new QGridLayout;
    // Each call appends a caption and its field on the next grid row, so the rows follow the order
    // of the calls.
    auto addRow = [&](const QString &caption, QWidget *field) {
        const int row = rows->rowCount();
        rows->addWidget(new QLabel(caption, panel), row, 0);
        rows->addWidget(field, row, 1);
    };
    // The box is kept in m_box by its enum index, and its name carries the same index.
    auto textBox = [&](Box index, int maxLength) {
        m_box[index] = new QLineEdit(panel);
        m_box[index]->setObjectName(QStringLiteral("Text1(%1)").arg(int(index)));
        m_box[index]->setMaxLength(maxLength);
        ui::KeystrokeRule::apply(m_box[index]);
        return m_box[index];
    };
    addRow(QStringLiteral("NIT "), textBox(Nit, 15));
    addRow(QStringLiteral("RAZON SOCIAL"), textBox(BusinessName, 50));

    m_office = new QComboBox(panel);
    m_office->setObjectName(QStringLiteral("Combo1"));
    m_office->setEditable(true);
    m_office->setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completion is off and NoInsert keeps typed text out of the list, so the box only
    // offers the fixed entries.
    m_office->setCompleter(nullptr);
    for (const reference::TerritorialOffice &office : reference::kTerritorialOfficeList)
        m_office->addItem(QString::fromUtf8(office.entry), office.code);
    m_office->setCurrentIndex(1); // "Atlántico" until the row is read
    ui::KeystrokeRule::apply(m_office);
    // The filter sees Enter before the combo emits activated for it.
    m_office->installEventFilter(this);
    addRow(QStringLiteral("DIRECCION  TERRITORIAL"), m_office);

    addRow(QStringLiteral("RESOLUCION HABILITACION"), textBox(Resolution, 4));

    m_licensingYear = new QComboBox(panel);
    m_licensingYear->setObjectName(QStringLiteral("Combo2"));
    m_licensingYear->setEditable(true);
    m_licensingYear->setInsertPolicy(QComboBox::NoInsert);
    m_licensingYear->setCompleter(nullptr);
    ui::KeystrokeRule::apply(m_licensingYear);
    addRow(QStringLiteral("AÑO HABILITACION"), m_licensingYear);

    auto button = [&](int index, QStyle::StandardPixmap icon, const QString &tooltip, const QString &text) {
        auto *pushButton = new QPushButton(panel);
        pushButton->setObjectName(QStringLiteral("Command1(%1)").arg(index));
        pushButton->setToolTip(tooltip);
        const QIcon picture = style()->standardIcon(icon);
        // A style without this icon gets the text on the button instead.
        if (picture.isNull())
            pushButton->setText(text);
        else
            pushButton->setIcon(picture);
        pushButton->setIconSize(QSize(32, 32));
        pushButton->setAutoDefault(true);
        return pushButton;
    };
    m_saveButton = button(0, QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"), QStringLiteral("Guardar"));
    m_quitButton = button(1, QStyle::SP_DialogCloseButton, QStringLiteral("Salir"), QStringLiteral("Salir"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_quitButton);
    buttons->addStretch();

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(header);
    panelLayout->addLayout(rows);
    panelLayout->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(panel, 0, Qt::AlignTop);
    layout->addStretch();

    // activated is emitted only for a user's choice, never for setCurrentIndex, so reading a row
    // does not come back through chooseOffice.
    connect(m_office, &QComboBox::activated, this, &Empresa::chooseOffice);
    connect(m_saveButton, &QPushButton::clicked, this, &Empresa::save);
    connect(m_quitButton, &QPushButton::clicked, this, &Empresa::leave);
}

void Empresa::chooseOffice(int index)
{
    // Enter on a typed name that happens to match an entry is typing, not a choice from the list.
    if (m_enterTyped)
        return;
    // An index of -1 or one past the list leaves m_code unchanged.
    if (index >= 0 && index < reference::kTerritorialOffices)
        m_code = reference::kTerritorialOfficeList[index].code;
}

void Empresa::activation()
{
    // The source is set and refreshed again, so changes made by other screens are seen.
    m_data->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
    m_data->refresh();
    // Reset before reading, so an empty table leaves the default code in place.
    m_code = reference::kDefaultTerritorialCode;
    if (m_data->hasCurrent()) {
        m_box[Nit]->setText(m_data->text(QStringLiteral("nit")));
        m_box[BusinessName]->setText(m_data->text(QStringLiteral("razon")));
        m_box[Resolution]->setText(issue::fourDigitResolution(m_data->text(QStringLiteral("resolucion_t"))));
        // A row without a code keeps the default one.
        const QVariant stored = m_data->value(QStringLiteral("direccion_t"));
        if (!stored.isNull())
            m_code = int(reference::leadingNumber(stored.toString()));
        // The year goes in as edit text, so a year outside the list still shows.
        m_licensingYear->setEditText(m_data->text(QStringLiteral("Year")));
    }
    // Every entry with the code is selected in turn, so the last one wins; when none matches, the
    // combo keeps its earlier entry.
    for (int i = 0; i < reference::kTerritorialOffices; ++i) {
        if (reference::kTerritorialOfficeList[i].code == m_code) {
            m_office->setCurrentIndex(i);
            m_office->setEditText(QString::fromUtf8(reference::kTerritorialOfficeList[i].entry));
        }
    }
}

void Empresa::save()
{
    const QString fields[] = { m_box[Nit]->text(), m_box[BusinessName]->text(), m_office->currentText(),
                               m_licensingYear->currentText(), m_box[Resolution]->text() };
    // A company that could not be read when the screen opened may well be stored: read it again rather
    // than add a second row (the store reports a read that fails still).
    if (m_data->readFailed() && !m_data->refresh())
        return;
    if (m_data->isEmpty()) {
        // The office text only takes part in this completeness check; the row gets m_code.
        if (!reference::isCompleteFirstEntry({ fields[0], fields[1], fields[2], fields[3], fields[4] })) {
            m_session.prompter->message(this, QStringLiteral("DATOS NECESARIOS PARA GUARDAR"));
            return;
        }
        // A new row is added only to an empty table; otherwise the first row is edited, so the
        // table keeps a single company.
        m_data->addNew();
    } else {
        m_data->moveFirst();
        m_data->edit();
    }
    m_data->setValue(QStringLiteral("nit"), m_box[Nit]->text());
    m_data->setValue(QStringLiteral("razon"), m_box[BusinessName]->text());
    m_data->setValue(QStringLiteral("direccion_t"), m_code);
    // Stored in the form the screen shows and the extract number is made of.
    const QString resolution = issue::fourDigitResolution(m_box[Resolution]->text());
    m_data->setValue(QStringLiteral("resolucion_t"), resolution);
    m_data->setValue(QStringLiteral("Year"), m_licensingYear->currentText());
    if (!m_data->update()) {
        // Cancelling the update drops the pending row changes, while the boxes keep what was
        // typed.
        m_data->cancelUpdate(); // the store has said why
        return;
    }
    // The box shows the four-digit form only after the save succeeds.
    m_box[Resolution]->setText(resolution);
    m_session.prompter->message(this, QStringLiteral("ARCHIVO GUARDADO"));
}

void Empresa::leave()
{
    // The screen is closed through the host only when the host holds it as the Empresa screen;
    // otherwise the widget just closes.
    if (m_session.screens && m_session.screens->findScreen(ui::ScreenId::Empresa) == this)
        m_session.screens->closeScreen(ui::ScreenId::Empresa);
    else
        QWidget::close();
}

bool Empresa::event(QEvent *event)
{
    // The subwindow is connected once per subwindow: on a change of parent, or on the first Show
    // while none is watched.
    if (event->type() == QEvent::ParentChange || (event->type() == QEvent::Show && !m_watchedWindow)) {
        // Inside the main window the activation follows the child window's own activation.
        if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()); window && window != m_watchedWindow) {
            m_watchedWindow = window;
            connect(window, &QMdiSubWindow::aboutToActivate, this, &Empresa::activation);
        }
    }
    // Outside a subwindow, the window's own activation triggers the reading.
    if (event->type() == QEvent::WindowActivate && !m_watchedWindow)
        activation();
    return QWidget::event(event);
}

bool Empresa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_office && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_enterTyped = true;
            // The flag is cleared on the next turn of the event loop, so it covers only the
            // activated signal raised while this key press is handled; the key itself still
            // reaches the combo.
            QTimer::singleShot(0, this, [this] { m_enterTyped = false; });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Empresa::paintEvent(QPaintEvent *event)
{
    if (!m_background.isNull()) {
        QPainter painter(this);
        // The image is drawn at the top left, unscaled, before the base class paints.
        painter.drawPixmap(0, 0, m_background);
    }
    QWidget::paintEvent(event);
}

} // namespace zolb::screens
