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
    m_background.load(session.file(QStringLiteral("fondo1.jpg")));
    createFields();

    const int year = QDate::currentDate().year();
    for (int i = 0; i < 50; ++i)
        m_combo2->addItem(QString::number(year - i));
    m_combo2->setEditText(QString());
    m_data->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
}

void Empresa::createFields()
{
    auto *panel = new QWidget(this);
    QLabel *header = ui::sectionBand(QStringLiteral("DATOS EMPRESA"), panel);
    header->setObjectName(QStringLiteral("titulo"));
    header->setAlignment(Qt::AlignCenter);

    auto *rows = new QGridLayout;
    auto addRow = [&](const QString &caption, QWidget *field) {
        const int row = rows->rowCount();
        rows->addWidget(new QLabel(caption, panel), row, 0);
        rows->addWidget(field, row, 1);
    };
    auto textBox = [&](int index, int maxLength) {
        m_text[index] = new QLineEdit(panel);
        m_text[index]->setObjectName(QStringLiteral("Text1(%1)").arg(index));
        m_text[index]->setMaxLength(maxLength);
        ui::KeystrokeRule::apply(m_text[index]);
        return m_text[index];
    };
    addRow(QStringLiteral("NIT "), textBox(0, 15));
    addRow(QStringLiteral("RAZON SOCIAL"), textBox(1, 50));

    m_combo1 = new QComboBox(panel);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(true);
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->setCompleter(nullptr);
    for (const reference::TerritorialOffice &office : reference::kTerritorialOfficeList)
        m_combo1->addItem(QString::fromUtf8(office.entry), office.code);
    m_combo1->setCurrentIndex(1); // "Atlántico" until the row is read
    ui::KeystrokeRule::apply(m_combo1);
    m_combo1->installEventFilter(this);
    addRow(QStringLiteral("DIRECCION  TERRITORIAL"), m_combo1);

    addRow(QStringLiteral("RESOLUCION HABILITACION"), textBox(2, 4));

    m_combo2 = new QComboBox(panel);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    m_combo2->setEditable(true);
    m_combo2->setInsertPolicy(QComboBox::NoInsert);
    m_combo2->setCompleter(nullptr);
    ui::KeystrokeRule::apply(m_combo2);
    addRow(QStringLiteral("AÑO HABILITACION"), m_combo2);

    auto button = [&](int index, QStyle::StandardPixmap icon, const QString &tooltip, const QString &text) {
        m_command[index] = new QPushButton(panel);
        m_command[index]->setObjectName(QStringLiteral("Command1(%1)").arg(index));
        m_command[index]->setToolTip(tooltip);
        const QIcon picture = style()->standardIcon(icon);
        if (picture.isNull())
            m_command[index]->setText(text);
        else
            m_command[index]->setIcon(picture);
        m_command[index]->setIconSize(QSize(32, 32));
        m_command[index]->setAutoDefault(true);
        return m_command[index];
    };
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(0, QStyle::SP_DialogSaveButton, QStringLiteral("Guardar"), QStringLiteral("Guardar")));
    buttons->addWidget(button(1, QStyle::SP_DialogCloseButton, QStringLiteral("Salir"), QStringLiteral("Salir")));
    buttons->addStretch();

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(header);
    panelLayout->addLayout(rows);
    panelLayout->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(panel, 0, Qt::AlignTop);
    layout->addStretch();

    connect(m_combo1, &QComboBox::activated, this, &Empresa::chooseOffice);
    connect(m_command[0], &QPushButton::clicked, this, &Empresa::save);
    connect(m_command[1], &QPushButton::clicked, this, &Empresa::salir);
}

void Empresa::chooseOffice(int index)
{
    // Enter on a typed name that happens to match an entry is typing, not a choice from the list.
    if (m_enterTyped)
        return;
    if (index >= 0 && index < reference::kTerritorialOffices)
        m_code = reference::kTerritorialOfficeList[index].code;
}

void Empresa::activation()
{
    m_data->setRecordSource(store::RecordSource::wholeTable(QStringLiteral("empresa")));
    m_data->refresh();
    m_code = reference::kDefaultTerritorialCode;
    if (m_data->hasCurrent()) {
        m_text[0]->setText(m_data->text(QStringLiteral("nit")));
        m_text[1]->setText(m_data->text(QStringLiteral("razon")));
        m_text[2]->setText(issue::fourDigitResolution(m_data->text(QStringLiteral("resolucion_t"))));
        // A row without a code keeps the default one.
        const QVariant stored = m_data->value(QStringLiteral("direccion_t"));
        if (!stored.isNull())
            m_code = int(reference::leadingNumber(stored.toString()));
        m_combo2->setEditText(m_data->text(QStringLiteral("Year")));
    }
    for (int i = 0; i < reference::kTerritorialOffices; ++i) {
        if (reference::kTerritorialOfficeList[i].code == m_code) {
            m_combo1->setCurrentIndex(i);
            m_combo1->setEditText(QString::fromUtf8(reference::kTerritorialOfficeList[i].entry));
        }
    }
}

void Empresa::save()
{
    const QString fields[] = { m_text[0]->text(), m_text[1]->text(), m_combo1->currentText(), m_combo2->currentText(),
                               m_text[2]->text() };
    // A company that could not be read when the screen opened may well be stored: read it again rather
    // than add a second row (the store reports a read that fails still).
    if (m_data->readFailed() && !m_data->refresh())
        return;
    if (m_data->isEmpty()) {
        if (!reference::isCompleteFirstEntry({ fields[0], fields[1], fields[2], fields[3], fields[4] })) {
            m_session.prompter->message(this, QStringLiteral("DATOS NECESARIOS PARA GUARDAR"));
            return;
        }
        m_data->addNew();
    } else {
        m_data->moveFirst();
        m_data->edit();
    }
    m_data->setValue(QStringLiteral("nit"), m_text[0]->text());
    m_data->setValue(QStringLiteral("razon"), m_text[1]->text());
    m_data->setValue(QStringLiteral("direccion_t"), m_code);
    // Stored in the form the screen shows and the extract number is made of.
    const QString resolution = issue::fourDigitResolution(m_text[2]->text());
    m_data->setValue(QStringLiteral("resolucion_t"), resolution);
    m_data->setValue(QStringLiteral("Year"), m_combo2->currentText());
    if (!m_data->update()) {
        m_data->cancelUpdate(); // the store has said why
        return;
    }
    m_text[2]->setText(resolution);
    m_session.prompter->message(this, QStringLiteral("ARCHIVO GUARDADO"));
}

void Empresa::salir()
{
    if (m_session.screens && m_session.screens->findScreen(ui::ScreenId::Empresa) == this)
        m_session.screens->closeScreen(ui::ScreenId::Empresa);
    else
        QWidget::close();
}

bool Empresa::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || (event->type() == QEvent::Show && !m_watchedWindow)) {
        // Inside the main window the activation follows the child window's own activation.
        if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()); window && window != m_watchedWindow) {
            m_watchedWindow = window;
            connect(window, &QMdiSubWindow::aboutToActivate, this, &Empresa::activation);
        }
    }
    if (event->type() == QEvent::WindowActivate && !m_watchedWindow)
        activation();
    return QWidget::event(event);
}

bool Empresa::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_combo1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_enterTyped = true;
            QTimer::singleShot(0, this, [this] { m_enterTyped = false; });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Empresa::paintEvent(QPaintEvent *event)
{
    if (!m_background.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_background);
    }
    QWidget::paintEvent(event);
}

} // namespace zolb::screens
