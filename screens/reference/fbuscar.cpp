#include "screens/reference/fbuscar.h"

#include "screens/reference/autocompletecombobox.h"
#include "store/database.h"
#include "store/datasource.h"
#include "store/schema.h"
#include "ui/inputrules.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSqlError>
#include <QStringListModel>
#include <QVBoxLayout>

namespace zolb::screens {

namespace {

// The character code of a key press as the completion takes it; 0 for keys it leaves alone.
int characterCode(const QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Backspace: return kKeyBackspace;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0;
    default: break;
    }
    // Delete and keys without a character keep their usual effect.
    if (key->text().isEmpty() || key->text().at(0).unicode() == 127)
        return 0;
    return key->text().at(0).unicode();
}

} // namespace

std::optional<QStringList> readNames(const store::Database &database, const QString &table, const QString &field)
{
    // Names go into the statement, so only those the schema knows reach the store.
    static const QRegularExpression word(QStringLiteral("^\\w+$"));
    if (!word.match(table).hasMatch() || !word.match(field).hasMatch()
        || !store::tableNames().contains(table, Qt::CaseInsensitive)
        || !store::columnNames(table).contains(field, Qt::CaseInsensitive))
        return std::nullopt;

    QSqlError error;
    std::optional<QStringList> names =
        store::readTexts(database, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(field, table), {}, &error);
    if (!names)
        database.reportError(QStringLiteral("leer la lista de nombres"), error);
    return names;
}

Fbuscar::Fbuscar(const store::Database &database, const QString &table, const QString &field, const QString &caption,
                 QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("fbuscar"));
    setWindowTitle(caption);
    setModal(true);

    m_nameBox = new QComboBox(this);
    m_nameBox->setObjectName(QStringLiteral("Combo1"));
    m_nameBox->setEditable(true);
    m_nameBox->setInsertPolicy(QComboBox::NoInsert);
    m_nameBox->setCompleter(nullptr); // the completion is our own
    m_nameBox->setMinimumContentsLength(40);
    m_nameBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto *list = qobject_cast<QListView *>(m_nameBox->view()))
        list->setUniformItemSizes(true); // long lists open without measuring every name

    m_acceptButton = new QPushButton(QStringLiteral("Aceptar"), this);
    m_acceptButton->setObjectName(QStringLiteral("Command1(0)"));
    m_endButton = new QPushButton(QStringLiteral("Terminar"), this);
    m_endButton->setObjectName(QStringLiteral("Command1(1)"));
    // Enter acts on the focused button only, never on a default one from the name box.
    m_acceptButton->setDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_acceptButton);
    buttons->addWidget(m_endButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_nameBox);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_acceptButton, &QPushButton::clicked, this, &Fbuscar::acceptTypedName);
    connect(m_endButton, &QPushButton::clicked, this, &QDialog::reject);

    m_nameBox->installEventFilter(this);
    m_nameBox->lineEdit()->installEventFilter(this);
    m_nameBox->view()->installEventFilter(this);

    loadNames(database, table, field);
}

std::optional<QString> Fbuscar::ask(const store::Database &database, const QString &table, const QString &field,
                                    const QString &caption, QWidget *parent)
{
    Fbuscar dialog(database, table, field, caption, parent);
    dialog.exec();
    return dialog.chosen();
}

void Fbuscar::loadNames(const store::Database &database, const QString &table, const QString &field)
{
    const std::optional<QStringList> names = readNames(database, table, field);
    // QStringListModel keeps a long list light; an unreadable statement gives an empty list.
    m_nameBox->setModel(new QStringListModel(names.value_or(QStringList()), m_nameBox));
    m_nameBox->setCurrentIndex(-1);
    m_nameBox->setEditText(QString());
}

void Fbuscar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    m_nameBox->setFocus(Qt::OtherFocusReason);
}

void Fbuscar::acceptTypedName()
{
    m_chosen = m_nameBox->currentText();
    accept();
}

void Fbuscar::takeListChoice()
{
    const QModelIndex highlighted = m_nameBox->view()->currentIndex();
    if (!m_listChoice || !m_nameBox->view()->isVisible() || !highlighted.isValid())
        return;
    m_nameBox->setCurrentIndex(highlighted.row());
    m_nameBox->setEditText(highlighted.data(Qt::DisplayRole).toString());
}

bool Fbuscar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The open list would take Enter as choosing its highlighted entry; Enter is the completion's.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int code = characterCode(static_cast<QKeyEvent *>(event));
    if (code == 0) {
        // Arrows, Tab and the like keep their usual effect; moving in the open list makes a choice.
        if (watched == m_nameBox->view())
            m_listChoice = true;
        return false;
    }
    if (code == kKeyEnter)
        takeListChoice();
    m_listChoice = false; // typing takes over from the list again
    if (AutoCompleteComboBox(m_nameBox, code) == kKeyEnter) {
        m_nameBox->hidePopup();
        ui::queueTab(m_nameBox);
    }
    return true;
}

} // namespace zolb::screens
