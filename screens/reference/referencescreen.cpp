/*
 * Builds a record-maintenance screen from a ReferenceDesign: for each field, a caption, a
 * read-only display box and an editing box, plus a row of navigation and action buttons and a
 * navigator bar over a data source that reads the whole design table. While browsing, the display
 * boxes are shown. setEntering swaps them for the editing boxes and the save and cancel buttons,
 * and save writes the editors back through addNew or edit, then update. Subclasses supply the
 * search prompt, the search field and what is handed back when serveRequest opened the screen for
 * the issue screen. While serving, m_issue and m_issueAlive hold the receiver until save, cancel
 * or close ends the service through finishServingIssue.
 */
#include "screens/reference/referencescreen.h"

#include "screens/reference/fbuscar.h"
#include "screens/reference/recordnavigator.h"
#include "store/datasource.h"
#include "store/values.h"
#include "ui/boundfield.h"
#include "ui/maskeddateedit.h"
#include "ui/prompter.h"
#include "ui/screenlook.h"
#include "ui/session.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace zolb::screens {

ReferenceScreen::ReferenceScreen(ui::Session &session, const ReferenceDesign &design, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_design(design)
    , m_data(new store::DataSource(session.database, this))
{
    setObjectName(QLatin1String(design.table));
    setWindowTitle(QLatin1String(design.caption));
    // A missing or unreadable picture leaves the plain background.
    m_background.load(session.file(QStringLiteral("fondo1.jpg")));

    auto *panel = new QWidget(this);
    QLabel *header = ui::sectionBand(QLatin1String(design.header), panel);
    header->setObjectName(QStringLiteral("titulo"));
    header->setAlignment(Qt::AlignCenter);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(header);
    panelLayout->addLayout(createRows(panel));
    m_navigator = new RecordNavigator(m_data, QLatin1String(design.navigatorCaption), panel);
    auto *bottom = new QHBoxLayout;
    // createNavigation also creates m_saveButton and m_cancelButton, so it has to run before the
    // next two lines add them. Those two sit outside the navigation frame, so they can be shown
    // while entry hides the frame.
    bottom->addWidget(createNavigation(panel));
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_cancelButton);
    bottom->addStretch();
    panelLayout->addLayout(bottom);
    panelLayout->addWidget(m_navigator);

    auto *layout = new QHBoxLayout(this);
    layout->addStretch();
    layout->addWidget(panel, 0, Qt::AlignTop);
    layout->addStretch();

    // Starts in browsing, with display boxes shown and editors, save and cancel hidden. This needs
    // m_navigator and the buttons made above, and only then does load read the table.
    setEntering(false);
    load();
}

// The per-box vectors are sized to the highest box number plus one, so a field's box indexes them
// directly; a box number no field uses stays null. Example: boxes 0 to 6 give vectors of seven.
QGridLayout *ReferenceScreen::createRows(QWidget *panel)
{
    auto *rows = new QGridLayout;
    int maxBox = 0;
    for (const ReferenceField &f : m_design.fields)
        maxBox = std::max(maxBox, f.box);
    m_display.resize(maxBox + 1);
    m_edit.resize(maxBox + 1);
    m_dateBoxes.resize(maxBox + 1);
    int dates = 0;
    m_captions.resize(maxBox + 1);

    int row = 0;
    for (const ReferenceField &f : m_design.fields) {
        auto *caption = new QLabel(QLatin1String(f.caption), panel);
        caption->setObjectName(QStringLiteral("Label1(%1)").arg(f.box));
        auto *display = new QLineEdit(panel);
        display->setObjectName(QStringLiteral("Text1(%1)").arg(f.box));
        display->setReadOnly(true);
        if (m_design.displayBoxesFollowKeystrokeRule)
            ui::KeystrokeRule::apply(display);
        QLineEdit *editing;
        // A zero maxLength marks a date field. Its editor is a masked date box, named MaskEdBox1,
        // MaskEdBox2... in design order, kept in m_dateBoxes and never in m_edit, so m_edit stays
        // null at that box.
        if (f.maxLength == 0) {
            auto *date = new ui::MaskedDateEdit(m_session.prompter, panel);
            date->setObjectName(QStringLiteral("MaskEdBox%1").arg(++dates));
            date->setBlankAllowed(f.optionalDate);
            ui::KeystrokeRule::apply(date, m_design.dateBoxRule);
            // m_dateBox keeps only the first date box made.
            if (!m_dateBox)
                m_dateBox = date;
            m_dateBoxes[f.box] = date;
            editing = date;
        } else {
            editing = new QLineEdit(panel);
            editing->setObjectName(QStringLiteral("Text2(%1)").arg(f.box));
            editing->setMaxLength(f.maxLength);
            ui::KeystrokeRule::apply(editing);
            m_edit[f.box] = editing;
        }
        // The display box is at least ten and at most thirty 'W' widths wide: a date or a
        // maxLength of 5 gives 10, 20 gives 20, and 40 gives 30.
        const int width = std::max(10, f.maxLength == 0 ? 10 : f.maxLength);
        display->setMinimumWidth(display->fontMetrics().horizontalAdvance(QLatin1Char('W')) * std::min(width, 30));
        rows->addWidget(caption, row, 0);
        // The display and editing boxes share one grid cell, and setEntering shows one of them at
        // a time.
        rows->addWidget(display, row, 1);
        rows->addWidget(editing, row, 1);
        m_display[f.box] = display;
        m_captions[f.box] = caption;
        // Only the display box is bound to the record; the editors are filled by startEditing and
        // read by save.
        ui::bindField(m_data, display, QLatin1String(f.bound));
        ++row;
    }
    // Box 0 is treated as the key box, so leaving it runs rejectTakenKey through eventFilter. When
    // box 0 is a date field, m_edit holds null there and no filter is installed.
    if (QLineEdit *key = m_edit.value(0))
        key->installEventFilter(this);
    return rows;
}

QPushButton *ReferenceScreen::pictureButton(QWidget *parent, const char *name, const QString &tooltip, int icon,
                                            const QString &text)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tooltip);
    // The int is taken as a QStyle standard pixmap. When the style has no icon for it, the button
    // shows the text instead.
    const QIcon picture = style()->standardIcon(QStyle::StandardPixmap(icon));
    if (picture.isNull())
        button->setText(text);
    else
        button->setIcon(picture);
    button->setIconSize(QSize(32, 32));
    // Enter on a focused button presses it, as on the other screens of the program.
    button->setAutoDefault(true);
    return button;
}

QFrame *ReferenceScreen::createNavigation(QWidget *panel)
{
    m_navigation = new QFrame(panel);
    m_navigation->setObjectName(QStringLiteral("Frame1"));
    m_navigation->setFrameShape(QFrame::Box);
    auto *layout = new QHBoxLayout(m_navigation);
    auto add = [&](const char *name, const char *tooltip, QStyle::StandardPixmap icon, const char *text) {
        QPushButton *button = pictureButton(m_navigation, name, QString::fromUtf8(tooltip), icon, QString::fromUtf8(text));
        layout->addWidget(button);
        return button;
    };
    QPushButton *firstButton = add("Primer", "Primer Registro", QStyle::SP_MediaSkipBackward, "|◀");
    QPushButton *lastButton = add("ultimo", "Ultimo Registro", QStyle::SP_MediaSkipForward, "▶|");
    QPushButton *previousButton = add("antes", "Anterior Registro", QStyle::SP_ArrowBack, "◀");
    QPushButton *nextButton = add("siguiente", "Siguiente Registro", QStyle::SP_ArrowForward, "▶");
    QPushButton *newButton = add("nuevo", "Nuevo Registro", QStyle::SP_FileIcon, "Nuevo");
    QPushButton *editButton = add("modifica", "Edicion Registro", QStyle::SP_FileDialogDetailedView, "Editar");
    QPushButton *deleteButton = add("elimina", "Eliminar Registro", QStyle::SP_TrashIcon, "Eliminar");
    QPushButton *searchButton = add("buscar", "Buscar Registro", QStyle::SP_FileDialogContentsView, "Buscar");
    QPushButton *quitButton = add("salir", "Salir", QStyle::SP_DialogCloseButton, "Salir");
    // Save and cancel are parented to the panel, not the navigation frame, so hiding the frame
    // during entry does not hide them.
    m_saveButton = pictureButton(panel, "grabar", QStringLiteral("Guardar Registro"), QStyle::SP_DialogSaveButton,
                                 QStringLiteral("Guardar"));
    m_cancelButton = pictureButton(panel, "cancelar", QStringLiteral("Deshacer"), QStyle::SP_DialogCancelButton,
                                   QStringLiteral("Deshacer"));

    connect(firstButton, &QPushButton::clicked, this, [this] { m_data->moveFirst(); });
    connect(lastButton, &QPushButton::clicked, this, [this] { m_data->moveLast(); });
    connect(previousButton, &QPushButton::clicked, this, [this] { stepBack(*m_data); });
    connect(nextButton, &QPushButton::clicked, this, [this] { stepForward(*m_data); });
    connect(newButton, &QPushButton::clicked, this, &ReferenceScreen::startNewRecord);
    connect(editButton, &QPushButton::clicked, this, &ReferenceScreen::startEditing);
    connect(deleteButton, &QPushButton::clicked, this, &ReferenceScreen::deleteRecord);
    connect(searchButton, &QPushButton::clicked, this, &ReferenceScreen::search);
    connect(quitButton, &QPushButton::clicked, this, &ReferenceScreen::leave);
    connect(m_saveButton, &QPushButton::clicked, this, &ReferenceScreen::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &ReferenceScreen::cancelEntry);
    return m_navigation;
}

void ReferenceScreen::load()
{
    // Each screen of this design browses the whole of its table, and refresh reads it.
    m_data->setRecordSource(store::RecordSource::wholeTable(QLatin1String(m_design.table)));
    m_data->refresh();
}

QLineEdit *ReferenceScreen::editingBox(int index) const
{
    return m_edit.value(index);
}

QString ReferenceScreen::text(const char *field) const
{
    return m_data->text(QLatin1String(field));
}

QWidget *ReferenceScreen::editorOf(const ReferenceField &field) const
{
    // Date fields are looked up in m_dateBoxes and the others in m_edit, both by box number.
    return field.maxLength == 0 ? static_cast<QWidget *>(m_dateBoxes[field.box]) : m_edit[field.box];
}

void ReferenceScreen::setEntering(bool on)
{
    m_entering = on;
    for (const ReferenceField &f : m_design.fields) {
        // The editing box stands over the display box while a record is entered.
        m_display[f.box]->setVisible(!on);
        editorOf(f)->setVisible(on);
    }
    // With the navigation frame hidden during entry, no move, delete or search can start while the
    // editors are open.
    m_navigation->setVisible(!on);
    m_saveButton->setVisible(on);
    m_cancelButton->setVisible(on);
    // A save always edits the record that the entry started on.
    m_navigator->setEnabled(!on);
}

void ReferenceScreen::startNewRecord()
{
    m_mode = EntryMode::New;
    // Text editors are cleared except the one at keptByNew; its default of -1 matches no box, so
    // then all are cleared. Date boxes are all cleared below, whatever keptByNew says.
    for (const ReferenceField &f : m_design.fields) {
        if (f.maxLength != 0 && f.box != m_design.keptByNew)
            m_edit[f.box]->clear();
    }
    for (ui::MaskedDateEdit *date : std::as_const(m_dateBoxes))
        if (date)
            date->clearDate();
    setEntering(true);
    // Focus goes to box 0, which is taken to be a text field. afterNew runs last, so a subclass
    // sees the boxes already cleared.
    m_edit[0]->setFocus(Qt::OtherFocusReason);
    afterNew();
}

void ReferenceScreen::serveRequest(const ui::ReferenceRequest &request, ui::IssueHandBack &receiver)
{
    // The new entry is started first, so the key placed next is not cleared. Only a text field
    // whose stored name equals request.keyField receives it.
    startNewRecord();
    for (const ReferenceField &f : m_design.fields) {
        if (f.maxLength != 0 && request.keyField == QLatin1String(f.field))
            m_edit[f.box]->setText(request.key);
    }
    m_issue = &receiver;
    // When the receiver is a QObject, this pointer goes null once the receiver is destroyed, and
    // finishServingIssue then hands nothing back. A receiver that is not a QObject leaves it null
    // from the start, so nothing is handed back to it either.
    m_issueAlive = dynamic_cast<QObject *>(&receiver);
}

void ReferenceScreen::startEditing()
{
    if (m_data->isEmpty())
        return;
    m_mode = EntryMode::Modify;
    // The editors start from the text the display boxes show; date boxes take that text as masked
    // text.
    for (const ReferenceField &f : m_design.fields) {
        if (f.maxLength == 0)
            m_dateBoxes[f.box]->setMaskedText(m_display[f.box]->text());
        else
            m_edit[f.box]->setText(m_display[f.box]->text());
    }
    setEntering(true);
    m_edit[0]->setFocus(Qt::OtherFocusReason);
}

void ReferenceScreen::deleteRecord()
{
    if (m_data->isEmpty())
        return;
    // Deletion needs a yes to the prompt, and the set is read again only when the delete
    // succeeded.
    if (!m_session.prompter->question(this, QStringLiteral("ESTA SEGURO S/N? Esta opcion no se puede deshacer")))
        return;
    if (m_data->deleteCurrent())
        m_data->refresh();
}

std::optional<QString> ReferenceScreen::askByLookup(const QString &field, const QString &caption)
{
    return Fbuscar::ask(m_session.database, QLatin1String(m_design.table), field, caption, this);
}

void ReferenceScreen::search()
{
    const std::optional<QString> value = askSearchValue();
    if (!value)
        return;
    // The not-found message is skipped when the read itself failed, so only a real miss is
    // reported.
    if (!m_data->findFirst(searchField(), *value) && !m_data->readFailed())
        m_session.prompter->message(this, QStringLiteral(" Registro no encontrado"), ui::MessageIcon::Information);
}

bool ReferenceScreen::readyToSave()
{
    for (const ReferenceField &f : m_design.fields) {
        ui::MaskedDateEdit *date = m_dateBoxes.value(f.box);
        // Each date field must hold a date its box accepts. The first one that does not stops the
        // save with a single message, and the entry stays open.
        if (f.maxLength == 0 && !date->holdsAcceptableDate()) {
            ui::showInvalidDateMessage(m_session.prompter, this);
            return false;
        }
    }
    return true;
}

// By default the typed text is stored as it is; a subclass may convert it per field.
QVariant ReferenceScreen::storedValue(const ReferenceField &, const QString &text) const
{
    return text;
}

void ReferenceScreen::save()
{
    if (m_swallowSave) {
        // The click that took the focus from a refused key only ends the refusal.
        m_swallowSave = false;
        return;
    }
    // Outside entry, save does nothing.
    if (!m_entering || !readyToSave())
        return;
    // A new entry appends a record, while Modify edits the current one.
    if (m_mode == EntryMode::New)
        m_data->addNew();
    else
        m_data->edit();
    for (const ReferenceField &f : m_design.fields) {
        // There are three cases per field: an optional date left blank stores a null string value,
        // a date stores its masked text, and a text field stores storedValue of its editor's text.
        if (f.maxLength == 0 && m_dateBoxes[f.box]->isBlank() && f.optionalDate)
            m_data->setValue(QLatin1String(f.field), QVariant(QMetaType::fromType<QString>())); // not recorded
        else if (f.maxLength == 0)
            m_data->setValue(QLatin1String(f.field), m_dateBoxes[f.box]->maskedText());
        else
            m_data->setValue(QLatin1String(f.field), storedValue(f, m_edit[f.box]->text()));
    }
    if (!m_data->update()) {
        m_data->cancelUpdate(); // the store has said why; the entry stays for another try
        return;
    }
    // After a good update, the shown record is the one just written. Entry ends, the date boxes
    // are cleared and the mode returns to New; a served issue screen gets the saved record, and
    // this screen closes.
    m_data->moveToLastModified();
    setEntering(false);
    for (ui::MaskedDateEdit *date : std::as_const(m_dateBoxes))
        if (date)
            date->clearDate();
    m_mode = EntryMode::New;
    if (isServingIssue())
        finishServingIssue(true, true);
}

bool ReferenceScreen::showRecord(const QString &key)
{
    if (m_entering)
        return false;
    return m_data->findFirst(QLatin1String(m_design.keyField), key);
}

void ReferenceScreen::cancelEntry()
{
    // Cancel only leaves entry. The editors keep their text, and the display boxes still show the
    // stored record.
    setEntering(false);
    if (isServingIssue())
        finishServingIssue(false, true);
}

void ReferenceScreen::leave()
{
    closeThis();
}

void ReferenceScreen::closeThis()
{
    // When the screen host has this screen registered under the design id, the host closes it;
    // otherwise the widget is closed directly.
    if (m_session.screens && m_session.screens->findScreen(m_design.id) == this)
        m_session.screens->closeScreen(m_design.id);
    else
        close();
}

void ReferenceScreen::finishServingIssue(bool saved, bool closeThis)
{
    // m_finishing tells closeEvent, which closeThis triggers, that the service is already ending,
    // so the result is handed back only once.
    m_finishing = true;
    ui::IssueHandBack *issue = m_issueAlive ? m_issue : nullptr;
    // The receiver is cleared before the close, so isServingIssue reads false from here on.
    m_issue = nullptr;
    m_issueAlive = nullptr;
    // Closed first, so the focus the issue screen sets is not taken back by this window.
    if (closeThis)
        this->closeThis();
    if (issue) {
        if (saved)
            handBackSaved(*issue);
        else
            handBackCancelled(*issue);
    }
    m_finishing = false;
}

void ReferenceScreen::closeEvent(QCloseEvent *event)
{
    // Closed by other means while serving the issue screen: the request is cancelled.
    if (!m_finishing && isServingIssue()) {
        setEntering(false);
        // closeThis is false here because the window is already closing.
        finishServingIssue(false, false);
    }
    QWidget::closeEvent(event);
}

void ReferenceScreen::rejectTakenKey()
{
    // Each time the key box is left, the swallow flag is reset before it is decided again.
    m_swallowSave = false;
    // Only a new entry is checked; a changed record keeps its key without a lookup.
    if (!m_entering || m_mode != EntryMode::New)
        return;
    QLineEdit *key = m_edit[0];
    const QString typed = key->text();
    if (!m_data->findFirst(QLatin1String(m_design.keyField), typed)) {
        // Whether the key is taken is unknown while the store cannot be read (it has said why): the entry
        // stays, and the key is checked again when the box is left again.
        if (m_data->readFailed()) {
            m_swallowSave = QApplication::focusWidget() == m_saveButton;
            key->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    // When the key is taken and the focus went to the save button, save swallows the click that
    // follows. Example: typing a plate already stored and then clicking Guardar shows the message,
    // clears the box and stores nothing.
    m_swallowSave = QApplication::focusWidget() == m_saveButton;
    m_session.prompter->message(this, QLatin1String(m_design.keyLabel) + typed + QStringLiteral("  Ya Existe "),
                                ui::MessageIcon::Information);
    key->clear();
    key->setFocus(Qt::OtherFocusReason);
}

bool ReferenceScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit.value(0) && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A message box or a list taking the focus is no leaving of the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            rejectTakenKey();
    }
    // The event is never consumed; the filter only watches the focus leaving box 0.
    return QWidget::eventFilter(watched, event);
}

void ReferenceScreen::paintEvent(QPaintEvent *event)
{
    // The picture is drawn unscaled at the top left, before the widget's own painting.
    if (!m_background.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_background);
    }
    QWidget::paintEvent(event);
}

} // namespace zolb::screens
