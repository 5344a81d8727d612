/*
 * Builds every widget of the issue screen into an ExpedicionControls and lays them out. The left
 * column holds the contract, contratante, vehicle and driver sections, and a right column holds
 * the save and exit buttons. Each widget gets its design name, such as Text3(4), and the tab order
 * is set last, once all widgets exist. The free helpers serve the screen afterwards: reset refills
 * the service list from serviceKinds, takeExtract copies record columns into boxes through
 * columnBoxes, and the name lists are placed under their boxes by showListBelow.
 */
#include "screens/issue/expedicionform.h"

#include "screens/issue/driversgrid.h"
#include "ui/maskeddateedit.h"
#include "ui/screenlook.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace zolb::screens {

namespace {

QString arrayName(const char *array, int index)
{
    // A design name with an index: arrayName("Text1", 2) gives "Text1(2)".
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

QLineEdit *box(QWidget *parent, const char *array, int index, int maxLength, bool locked = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(arrayName(array, index));
    // A maxLength of 0 leaves the box at its default limit.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    // Locked boxes are read-only: lookups fill them, the operator does not type into them.
    edit->setReadOnly(locked);
    return edit;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QListWidget *nameList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->hide();
    return list;
}

// A multi-line box has no length limit of its own: text beyond the limit is cut off.
void limitLength(QPlainTextEdit *edit, int maxLength)
{
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
        const QString text = edit->toPlainText();
        if (text.size() <= maxLength)
            return;
        QTextCursor cursor = edit->textCursor();
        // The cursor is clamped to the limit: with a limit of 320 and 325 characters, a cursor at
        // 325 ends at 320 after the cut.
        const int position = std::min<int>(cursor.position(), maxLength);
        // setPlainText moves the cursor to the start and emits textChanged again; the second call
        // sees at most the limit and returns.
        edit->setPlainText(text.left(maxLength));
        cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    });
}

QDateEdit *datePicker(QWidget *parent, const char *name)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(QLatin1String(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return picker;
}

void buildContract(ExpedicionControls &c, QWidget *screen, QVBoxLayout *column)
{
    // Read-only and without a length limit: load fills it from the counter.
    c.consecutive = box(screen, "Text1", 0, 0, true);
    c.objectText = box(screen, "Text1", 1, 150);
    c.associateName = box(screen, "Text1", 3, 30);
    // The contract year enters the extract number: four digits, nothing else.
    c.contractYear = box(screen, "Text4", 3, 4);
    c.contractYear->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")),
                                                                   c.contractYear));
    c.route = new QPlainTextEdit(screen);
    c.route->setObjectName(QStringLiteral("Text1(2)"));
    // Tall enough for four lines plus 12 px of margin.
    c.route->setFixedHeight(c.route->fontMetrics().lineSpacing() * 4 + 12);
    limitLength(c.route, 320);
    c.serviceKind = new QComboBox(screen);
    c.serviceKind->setObjectName(QStringLiteral("Combo1"));
    // Editable, so a kind outside the list can be typed; reset clears and refills the items.
    c.serviceKind->setEditable(true);
    c.serviceKind->addItems(serviceKinds());
    c.startDate = datePicker(screen, "dtfecha1");
    c.endDate = datePicker(screen, "dtfecha2");

    c.associationGroup = new QButtonGroup(screen);
    const char *options[] = { "Convenio", "Consorcio", "U. Temporal", "Ninguno" };
    auto *optionRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        c.associationOptions[i] = new QRadioButton(QLatin1String(options[i]), screen);
        c.associationOptions[i]->setObjectName(arrayName("Option1", i));
        // The button ids match the indexes: takeExtract checks option convenio for 0 to 2 and
        // falls back to 3, "Ninguno", which load also checks.
        c.associationGroup->addButton(c.associationOptions[i], i);
        optionRow->addWidget(c.associationOptions[i]);
    }
    optionRow->addWidget(caption(QStringLiteral("CON:"), screen));
    optionRow->addWidget(c.associateName, 1);

    auto *grid = new QGridLayout;
    grid->addWidget(caption(QStringLiteral("EXTRACTO No.:"), screen), 0, 0);
    grid->addWidget(c.consecutive, 0, 1);
    grid->addWidget(caption(QStringLiteral("AÑO EXP. CONTRATO:"), screen), 0, 2);
    grid->addWidget(c.contractYear, 0, 3);
    grid->addWidget(caption(QStringLiteral("OBJETO CONTRATO"), screen), 1, 0);
    grid->addWidget(c.objectText, 1, 1, 1, 3);
    grid->addWidget(c.serviceKind, 1, 4);
    grid->addWidget(caption(QStringLiteral("ORIGEN - DESTINO DESCRIPCION RECORRIDO"), screen), 2, 0);
    grid->addWidget(c.route, 2, 1, 1, 4);
    grid->addWidget(caption(QStringLiteral("FECHA INICIAL DEL CONTRATO"), screen), 3, 0);
    grid->addWidget(c.startDate, 3, 1);
    grid->addWidget(caption(QStringLiteral("FECHA FINAL DEL CONTRATO"), screen), 3, 2);
    grid->addWidget(c.endDate, 3, 3);
    grid->addLayout(optionRow, 4, 0, 1, 5);
    column->addLayout(grid);
}

void buildContratante(ExpedicionControls &c, QWidget *screen, QVBoxLayout *column)
{
    column->addWidget(ui::sectionBand(QStringLiteral("DATOS DEL CONTRATANTE"), screen));
    c.partyNit = box(screen, "Text2", 0, 15);
    c.partyName = box(screen, "Text2", 1, 50);
    c.partyContract = box(screen, "Text2", 2, 0, true);
    c.partyNames = nameList(screen, "List1");
    c.editResponsible = new QCheckBox(QStringLiteral("Modifica Responsable"), screen);
    c.editResponsible->setObjectName(QStringLiteral("Check1"));

    auto *row = new QHBoxLayout;
    row->addWidget(caption(QStringLiteral("NIT / CC"), screen));
    row->addWidget(c.partyNit, 1);
    row->addWidget(caption(QStringLiteral("RAZON SOCIAL"), screen));
    row->addWidget(c.partyName, 3);
    row->addWidget(caption(QStringLiteral("CONTRATO No.:"), screen));
    row->addWidget(c.partyContract, 1);
    row->addWidget(c.editResponsible);
    column->addLayout(row);

    // Hidden when built, and reset hides it again.
    c.responsibleFrame = new QGroupBox(QStringLiteral("Responsable Contratante"), screen);
    c.responsibleFrame->setObjectName(QStringLiteral("Frame1"));
    auto *frame = new QGridLayout(c.responsibleFrame);
    const struct { QLineEdit *ExpedicionControls::*member; int index; int maxLength; const char *caption; } people[] = {
        { &ExpedicionControls::responsibleName, 3, 30, "NOMBRE" },
        { &ExpedicionControls::responsibleId, 4, 15, "CEDULA" },
        { &ExpedicionControls::responsibleAddress, 5, 20, "DIRECCION" },
        { &ExpedicionControls::responsiblePhones, 6, 20, "TELEFONOS" },
    };
    int col = 0;
    for (const auto &p : people) {
        QLineEdit *edit = c.*p.member = box(c.responsibleFrame, "Text2", p.index, p.maxLength);
        QFont small = edit->font();
        // 85% of the box's own font size: a 10-point font becomes 8.5.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        edit->setFont(small);
        frame->addWidget(new QLabel(QLatin1String(p.caption), c.responsibleFrame), 0, col);
        // Captions go in row 0 and boxes in row 1, one column each; the Terminar button takes the
        // next column, 4, after the loop.
        frame->addWidget(edit, 1, col++);
    }
    c.closeResponsibleButton = new QPushButton(QStringLiteral("Terminar"), c.responsibleFrame);
    c.closeResponsibleButton->setObjectName(QStringLiteral("Command2"));
    frame->addWidget(c.closeResponsibleButton, 1, col);
    c.responsibleFrame->hide();
    column->addWidget(c.responsibleFrame);
}

void buildVehicle(ExpedicionControls &c, QWidget *screen, QVBoxLayout *column)
{
    column->addWidget(ui::sectionBand(QStringLiteral("CARACTERISTICAS DEL VEHICULO"), screen));
    const struct { QLineEdit *ExpedicionControls::*member; int maxLength; bool locked; const char *caption; } boxes[] = {
        { &ExpedicionControls::plate, 8, false, "PLACA:" },
        { &ExpedicionControls::model, 5, true, "MODELO" },
        { &ExpedicionControls::make, 15, true, "MARCA" },
        { &ExpedicionControls::internalNumber, 5, false, "NUM. INTERNO" },
        { &ExpedicionControls::operationCard, 20, true, "NUM. TARJETA DE OPERACION" },
        { &ExpedicionControls::vehicleClass, 15, true, "CLASE" },
        { &ExpedicionControls::operationCardDate, 15, true, "FECHA TARJETA DE OPERACION" },
    };
    auto *grid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        QLineEdit *edit = c.*boxes[i].member = box(screen, "Text3", i, boxes[i].maxLength, boxes[i].locked);
        // The first four boxes fill row 0 and the other three fill row 1. Each box takes a caption
        // cell and a box cell, so i = 5 lands in row 1, with its caption in column 2 and its box
        // in column 3.
        const int row = i < 4 ? 0 : 1;
        const int col = (i < 4 ? i : i - 4) * 2;
        grid->addWidget(caption(QLatin1String(boxes[i].caption), screen), row, col);
        grid->addWidget(edit, row, col + 1);
    }
    column->addLayout(grid);
    c.allPlates = new QListView(screen);
    c.allPlates->setObjectName(QStringLiteral("List3"));
    // The view is the model's parent, so the model goes with the view.
    c.allPlates->setModel(new QStringListModel(c.allPlates));
    c.allPlates->hide();
}

QToolButton *pictureButton(QWidget *screen, const char *name, const QString &text, const QString &tooltip)
{
    auto *button = new QToolButton(screen);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(tooltip);
    // Strong focus lets the button be reached by Tab and click, where the screen's Enter hook can
    // press it.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void buildDrivers(ExpedicionControls &c, QWidget *screen, ui::Prompter *prompter, QVBoxLayout *column)
{
    column->addWidget(ui::sectionBand(QStringLiteral("DATOS DEL CONDUCTOR"), screen));
    c.driverId = box(screen, "Text4", 0, 15);
    c.driverName = box(screen, "Text4", 1, 30);
    c.licence = box(screen, "Text4", 2, 15, true);
    c.driverNames = nameList(screen, "List2");
    // The expiry box takes the prompter as well as its parent.
    c.licenceExpiry = new ui::MaskedDateEdit(prompter, screen);
    c.licenceExpiry->setObjectName(QStringLiteral("MaskEdBox1"));
    c.addDriverButton = pictureButton(screen, "Command1", QStringLiteral("+"), QStringLiteral("Agregar Registro"));
    c.removeDriverButton = pictureButton(screen, "Command3", QStringLiteral("-"), QStringLiteral("Eliminar Registro"));

    auto *row = new QHBoxLayout;
    row->addWidget(caption(QStringLiteral("CEDULA"), screen));
    row->addWidget(c.driverId, 1);
    row->addWidget(caption(QStringLiteral("NOMBRE"), screen));
    row->addWidget(c.driverName, 3);
    row->addWidget(caption(QStringLiteral("No. LICENCIA CONDUCCION"), screen));
    row->addWidget(c.licence, 1);
    row->addWidget(caption(QStringLiteral("VIGENCIA"), screen));
    row->addWidget(c.licenceExpiry);
    row->addWidget(c.addDriverButton);
    row->addWidget(c.removeDriverButton);
    column->addLayout(row);

    c.driversGrid = new DriversGrid(screen);
    column->addWidget(c.driversGrid);
}

void setTabOrder(const ExpedicionControls &c)
{
    // The positions of the design: Enter walks the boxes in this order.
    const QList<QWidget *> order = {
        c.consecutive, c.objectText, c.route, c.startDate, c.endDate, c.associateName, c.partyNit, c.partyName,
        c.partyContract, c.plate, c.model, c.make, c.internalNumber, c.operationCard, c.vehicleClass, c.driverId,
        c.driverName, c.licence, c.licenceExpiry, c.addDriverButton, c.removeDriverButton, c.saveButton, c.exitButton,
        c.driversGrid, c.partyNames, c.driverNames, c.associationOptions[0], c.associationOptions[1],
        c.associationOptions[2], c.associationOptions[3], c.allPlates, c.closeResponsibleButton, c.responsibleName,
        c.responsibleId, c.responsibleAddress, c.responsiblePhones, c.editResponsible, c.contractYear,
        c.operationCardDate, c.serviceKind,
    };
    // Each call links one widget to the next: 40 widgets give 39 calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace

ExpedicionControls buildExpedicionControls(QWidget *screen, ui::Prompter *prompter)
{
    ExpedicionControls c;
    auto *outer = new QHBoxLayout(screen);
    auto *column = new QVBoxLayout;
    outer->addLayout(column, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(ui::sectionBand(QStringLiteral("DATOS DEL CONTRATO"), screen), 1);
    c.extractNumber = new QLabel(screen);
    c.extractNumber->setObjectName(QStringLiteral("Label2"));
    c.extractNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont large = c.extractNumber->font();
    large.setPointSizeF(15.75);
    large.setBold(true);
    c.extractNumber->setFont(large);
    c.extractNumber->setStyleSheet(QStringLiteral("color: blue;"));
    // Keeps the label at least as wide as 22 digits in its large bold font.
    c.extractNumber->setMinimumWidth(c.extractNumber->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000000000")));
    top->addWidget(c.extractNumber);
    column->addLayout(top);

    buildContract(c, screen, column);
    buildContratante(c, screen, column);
    buildVehicle(c, screen, column);
    buildDrivers(c, screen, prompter, column);
    column->addStretch(1);

    auto *buttons = new QVBoxLayout;
    c.saveButton = new QPushButton(QStringLiteral("GRABAR"), screen);
    c.saveButton->setObjectName(QStringLiteral("Grabar"));
    c.exitButton = new QPushButton(QStringLiteral("SALIR"), screen);
    c.exitButton->setObjectName(QStringLiteral("Command4"));
    for (QPushButton *b : { c.saveButton, c.exitButton }) {
        // Without auto-default, Enter does not press these implicitly; the screen's own hook
        // clicks a button only when that button has the focus.
        b->setAutoDefault(false);
        b->setMinimumHeight(48);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // Set last, once every widget in the chain exists.
    setTabOrder(c);
    return c;
}

QStringList serviceKinds()
{
    // reset refills the editable list from here, dropping any typed-in kind.
    return { QStringLiteral("TURISTICO"), QStringLiteral("ESCOLAR"), QStringLiteral("EMPRESARIAL"),
             QStringLiteral("DEPORTIVO"), QStringLiteral("PARTICULAR") };
}

std::span<const ColumnBox> columnBoxes()
{
    using C = ExpedicionControls;
    using R = store::ExtractRecord;
    // Static, so the returned span stays valid. Each pair names a box and the record column
    // takeExtract copies into it; the operation-card date is not among them.
    static const ColumnBox boxes[] = {
        { &C::associateName, &R::convenio_con },  { &C::partyNit, &R::nit_ct },         { &C::partyName, &R::contratante },
        { &C::responsibleName, &R::nom_resp },    { &C::responsibleId, &R::ced_resp },
        { &C::responsibleAddress, &R::dir_resp }, { &C::responsiblePhones, &R::tel_resp },
        { &C::plate, &R::placa },                 { &C::model, &R::modelo },            { &C::make, &R::marca },
        { &C::internalNumber, &R::num_int },      { &C::operationCard, &R::num_top },   { &C::vehicleClass, &R::clase },
    };
    return boxes;
}

QList<QLineEdit *> ExpedicionControls::lineBoxes() const
{
    // The single-line boxes that reset empties and the keystroke rule covers; the route and the
    // licence expiry are handled apart.
    return { consecutive, objectText, associateName, contractYear, partyNit, partyName, partyContract,
             responsibleName, responsibleId, responsibleAddress, responsiblePhones, plate, model, make,
             internalNumber, operationCard, vehicleClass, operationCardDate, driverId, driverName, licence };
}

QList<QLineEdit *> ExpedicionControls::partyDetails() const
{
    return { partyName, partyContract, responsibleName, responsibleId, responsibleAddress, responsiblePhones };
}

QList<QLineEdit *> ExpedicionControls::vehicleBoxes() const
{
    return { plate, model, make, internalNumber, operationCard, vehicleClass, operationCardDate };
}

void showListBelow(QListWidget *list, QWidget *box)
{
    QWidget *screen = list->parentWidget();
    // Screen coordinates of the box's lower left corner; the list's parent must be an ancestor of
    // the box.
    const QPoint at = box->mapTo(screen, QPoint(0, box->height()));
    // Shows between 1 and 8 rows: 12 names give 8 rows, and an empty list still gives 1.
    const int rows = std::clamp(list->count(), 1, 8);
    // The row height comes from the first row's hint, and is at least the font height plus 4.
    const int rowHeight = std::max(list->sizeHintForRow(0), list->fontMetrics().height() + 4);
    list->setGeometry(at.x(), at.y(), box->width(), rows * rowHeight + 2 * list->frameWidth() + 2);
    list->show();
    // Raising puts the list above the sibling widgets it overlaps.
    list->raise();
}

} // namespace zolb::screens
