/*
 * Builds every control of the extract screen into an ExpedicionControls and lays them out on the
 * screen, giving indexed controls names such as "Text2(3)". A left column holds the number band,
 * then the contract, contratante, vehicle and driver sections in that order. A right column holds
 * GRABAR and SALIR. The suggestion lists and the responsible frame start hidden. showListBelow
 * later places a list under the box it serves, and the tab order is chained once every control
 * exists.
 */
#include "issue/expedicionform.h"

#include "app/maskeddateedit.h"
#include "app/screenlook.h"
#include "issue/driversgrid.h"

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

namespace zolb::issue {

namespace {

QString arrayName(const char *array, int index)
{
    // For example, ("Text4", 3) gives "Text4(3)".
    return QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
}

QLineEdit *box(QWidget *parent, const char *array, int index, int maxLength, bool locked = false)
{
    // A maxLength of 0 or less leaves the box without a limit. Locked makes it read-only, though
    // it can still take the focus.
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(arrayName(array, index));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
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
    // Starts hidden; showListBelow places and shows it.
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
        // The cursor is clamped to the cut text. For example, with a limit of 320, a paste that
        // makes 330 characters with the cursor at the end leaves 320 characters and the cursor at
        // 320. Setting the text fires textChanged again, and that second call stops at the size
        // test.
        const int position = std::min<int>(cursor.position(), maxLength);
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
    // Dates show as day/month/four-digit year, with a calendar popup.
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return picker;
}

void buildContract(ExpedicionControls &c, QWidget *screen, QVBoxLayout *column)
{
    // The consecutive box is read-only and unlimited; the screen writes it from the stored
    // consecutive.
    c.text1[0] = box(screen, "Text1", 0, 0, true);
    c.text1[1] = box(screen, "Text1", 1, 150);
    c.text1[3] = box(screen, "Text1", 3, 30);
    // The contract year enters the extract number: four digits, nothing else.
    c.text4[3] = box(screen, "Text4", 3, 4);
    c.text4[3]->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")),
                                                             c.text4[3]));
    // The route box takes the name Text1(2), and no QLineEdit is built for text1[2].
    c.route = new QPlainTextEdit(screen);
    c.route->setObjectName(QStringLiteral("Text1(2)"));
    // Four text lines tall, plus room for the frame.
    c.route->setFixedHeight(c.route->fontMetrics().lineSpacing() * 4 + 12);
    limitLength(c.route, 320);
    c.combo1 = new QComboBox(screen);
    c.combo1->setObjectName(QStringLiteral("Combo1"));
    // Editable, so a service type outside the five listed can still be shown and typed.
    c.combo1->setEditable(true);
    c.combo1->addItems({ QStringLiteral("TURISTICO"), QStringLiteral("ESCOLAR"), QStringLiteral("EMPRESARIAL"),
                         QStringLiteral("DEPORTIVO"), QStringLiteral("PARTICULAR") });
    c.dtfecha1 = datePicker(screen, "dtfecha1");
    c.dtfecha2 = datePicker(screen, "dtfecha2");

    // The group ids 0 to 3 are the convenio values that takeExtract checks, with Ninguno as 3.
    c.association = new QButtonGroup(screen);
    const char *options[] = { "Convenio", "Consorcio", "U. Temporal", "Ninguno" };
    auto *optionRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        c.option1[i] = new QRadioButton(QLatin1String(options[i]), screen);
        c.option1[i]->setObjectName(arrayName("Option1", i));
        c.association->addButton(c.option1[i], i);
        optionRow->addWidget(c.option1[i]);
    }
    optionRow->addWidget(caption(QStringLiteral("CON:"), screen));
    optionRow->addWidget(c.text1[3], 1);

    // The rows hold, in order: number and year; object with service type; route; contract dates;
    // association options.
    auto *grid = new QGridLayout;
    grid->addWidget(caption(QStringLiteral("EXTRACTO No.:"), screen), 0, 0);
    grid->addWidget(c.text1[0], 0, 1);
    grid->addWidget(caption(QStringLiteral("AÑO EXP. CONTRATO:"), screen), 0, 2);
    grid->addWidget(c.text4[3], 0, 3);
    grid->addWidget(caption(QStringLiteral("OBJETO CONTRATO"), screen), 1, 0);
    grid->addWidget(c.text1[1], 1, 1, 1, 3);
    grid->addWidget(c.combo1, 1, 4);
    grid->addWidget(caption(QStringLiteral("ORIGEN - DESTINO DESCRIPCION RECORRIDO"), screen), 2, 0);
    grid->addWidget(c.route, 2, 1, 1, 4);
    grid->addWidget(caption(QStringLiteral("FECHA INICIAL DEL CONTRATO"), screen), 3, 0);
    grid->addWidget(c.dtfecha1, 3, 1);
    grid->addWidget(caption(QStringLiteral("FECHA FINAL DEL CONTRATO"), screen), 3, 2);
    grid->addWidget(c.dtfecha2, 3, 3);
    grid->addLayout(optionRow, 4, 0, 1, 5);
    column->addLayout(grid);
}

void buildContratante(ExpedicionControls &c, QWidget *screen, QVBoxLayout *column)
{
    column->addWidget(sectionBand(QStringLiteral("DATOS DEL CONTRATANTE"), screen));
    // The contract number box is read-only, and List1 and the responsible frame start hidden.
    c.text2[0] = box(screen, "Text2", 0, 15);
    c.text2[1] = box(screen, "Text2", 1, 50);
    c.text2[2] = box(screen, "Text2", 2, 0, true);
    c.list1 = nameList(screen, "List1");
    c.check1 = new QCheckBox(QStringLiteral("Modifica Responsable"), screen);
    c.check1->setObjectName(QStringLiteral("Check1"));

    auto *row = new QHBoxLayout;
    row->addWidget(caption(QStringLiteral("NIT / CC"), screen));
    row->addWidget(c.text2[0], 1);
    row->addWidget(caption(QStringLiteral("RAZON SOCIAL"), screen));
    row->addWidget(c.text2[1], 3);
    row->addWidget(caption(QStringLiteral("CONTRATO No.:"), screen));
    row->addWidget(c.text2[2], 1);
    row->addWidget(c.check1);
    column->addLayout(row);

    c.frame1 = new QGroupBox(QStringLiteral("Responsable Contratante"), screen);
    c.frame1->setObjectName(QStringLiteral("Frame1"));
    auto *frame = new QGridLayout(c.frame1);
    // Each responsible box gets its own column under its caption, in a font 85% of the default
    // size. Terminar goes in the column after the last one, column 4.
    const struct { int index; int maxLength; const char *caption; } people[] = {
        { 3, 30, "NOMBRE" }, { 4, 15, "CEDULA" }, { 5, 20, "DIRECCION" }, { 6, 20, "TELEFONOS" }
    };
    int col = 0;
    for (const auto &p : people) {
        c.text2[p.index] = box(c.frame1, "Text2", p.index, p.maxLength);
        QFont small = c.text2[p.index]->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        c.text2[p.index]->setFont(small);
        frame->addWidget(new QLabel(QLatin1String(p.caption), c.frame1), 0, col);
        frame->addWidget(c.text2[p.index], 1, col++);
    }
    c.command2 = new QPushButton(QStringLiteral("Terminar"), c.frame1);
    c.command2->setObjectName(QStringLiteral("Command2"));
    frame->addWidget(c.command2, 1, col);
    c.frame1->hide();
    column->addWidget(c.frame1);
}

void buildVehicle(ExpedicionControls &c, QWidget *screen, QVBoxLayout *column)
{
    column->addWidget(sectionBand(QStringLiteral("CARACTERISTICAS DEL VEHICULO"), screen));
    // Only the plate and internal number boxes are editable; the others are read-only.
    const struct { int maxLength; bool locked; const char *caption; } boxes[] = {
        { 8, false, "PLACA:" }, { 5, true, "MODELO" }, { 15, true, "MARCA" }, { 5, false, "NUM. INTERNO" },
        { 20, true, "NUM. TARJETA DE OPERACION" }, { 15, true, "CLASE" }, { 15, true, "FECHA TARJETA DE OPERACION" }
    };
    auto *grid = new QGridLayout;
    for (int i = 0; i < 7; ++i) {
        c.text3[i] = box(screen, "Text3", i, boxes[i].maxLength, boxes[i].locked);
        // The first four boxes fill row 0 and the other three fill row 1, each caption at an even
        // column with its box beside it. For example, i = 5 puts its caption at row 1, column 2
        // and its box at column 3.
        const int row = i < 4 ? 0 : 1;
        const int col = (i < 4 ? i : i - 4) * 2;
        grid->addWidget(caption(QLatin1String(boxes[i].caption), screen), row, col);
        grid->addWidget(c.text3[i], row, col + 1);
    }
    column->addLayout(grid);
    // List3 is a list view over a string model, hidden until it is used.
    c.list3 = new QListView(screen);
    c.list3->setObjectName(QStringLiteral("List3"));
    c.list3->setModel(new QStringListModel(c.list3));
    c.list3->hide();
}

QToolButton *pictureButton(QWidget *screen, const char *name, const QString &text, const QString &tooltip)
{
    auto *button = new QToolButton(screen);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(tooltip);
    // Strong focus lets the button take the focus from a click as well as from Tab.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

void buildDrivers(ExpedicionControls &c, QWidget *screen, Prompter *prompter, QVBoxLayout *column)
{
    column->addWidget(sectionBand(QStringLiteral("DATOS DEL CONDUCTOR"), screen));
    c.text4[0] = box(screen, "Text4", 0, 15);
    c.text4[1] = box(screen, "Text4", 1, 30);
    // The licence box is read-only; a found driver fills it.
    c.text4[2] = box(screen, "Text4", 2, 15, true);
    c.list2 = nameList(screen, "List2");
    c.maskEdBox1 = new MaskedDateEdit(prompter, screen);
    c.maskEdBox1->setObjectName(QStringLiteral("MaskEdBox1"));
    c.command1 = pictureButton(screen, "Command1", QStringLiteral("+"), QStringLiteral("Agregar Registro"));
    c.command3 = pictureButton(screen, "Command3", QStringLiteral("-"), QStringLiteral("Eliminar Registro"));

    auto *row = new QHBoxLayout;
    row->addWidget(caption(QStringLiteral("CEDULA"), screen));
    row->addWidget(c.text4[0], 1);
    row->addWidget(caption(QStringLiteral("NOMBRE"), screen));
    row->addWidget(c.text4[1], 3);
    row->addWidget(caption(QStringLiteral("No. LICENCIA CONDUCCION"), screen));
    row->addWidget(c.text4[2], 1);
    row->addWidget(caption(QStringLiteral("VIGENCIA"), screen));
    row->addWidget(c.maskEdBox1);
    row->addWidget(c.command1);
    row->addWidget(c.command3);
    column->addLayout(row);

    c.grid1 = new DriversGrid(screen);
    // Six text lines tall, plus room for the frame.
    c.grid1->setFixedHeight(c.grid1->fontMetrics().lineSpacing() * 6 + 16);
    column->addWidget(c.grid1);
}

void setTabOrder(const ExpedicionControls &c)
{
    // The positions of the design: Enter walks the boxes in this order.
    const QList<QWidget *> order = {
        c.text1[0], c.text1[1], c.route, c.dtfecha1, c.dtfecha2, c.text1[3], c.text2[0], c.text2[1], c.text2[2],
        c.text3[0], c.text3[1], c.text3[2], c.text3[3], c.text3[4], c.text3[5], c.text4[0], c.text4[1], c.text4[2],
        c.maskEdBox1, c.command1, c.command3, c.grabar, c.command4, c.grid1, c.list1, c.list2, c.option1[0],
        c.option1[1], c.option1[2], c.option1[3], c.list3, c.command2, c.text2[3], c.text2[4], c.text2[5],
        c.text2[6], c.check1, c.text4[3], c.text3[6], c.combo1,
    };
    // Each neighbouring pair is chained in turn, so the whole list forms one sequence from
    // text1[0] to combo1. Everything listed after SALIR is reached only after the buttons.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace

ExpedicionControls buildExpedicionControls(QWidget *screen, Prompter *prompter)
{
    ExpedicionControls c;
    // The outer layout is set on the screen itself. The form column stretches; the button column
    // does not.
    auto *outer = new QHBoxLayout(screen);
    auto *column = new QVBoxLayout;
    outer->addLayout(column, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(sectionBand(QStringLiteral("DATOS DEL CONTRATO"), screen), 1);
    c.label2 = new QLabel(screen);
    c.label2->setObjectName(QStringLiteral("Label2"));
    c.label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont large = c.label2->font();
    large.setPointSizeF(15.75);
    large.setBold(true);
    c.label2->setFont(large);
    c.label2->setStyleSheet(QStringLiteral("color: blue;"));
    // The minimum width leaves room for a number of 22 digits in the large font.
    c.label2->setMinimumWidth(c.label2->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000000000000")));
    top->addWidget(c.label2);
    column->addLayout(top);

    buildContract(c, screen, column);
    buildContratante(c, screen, column);
    buildVehicle(c, screen, column);
    buildDrivers(c, screen, prompter, column);
    column->addStretch(1);

    auto *buttons = new QVBoxLayout;
    c.grabar = new QPushButton(QStringLiteral("GRABAR"), screen);
    c.grabar->setObjectName(QStringLiteral("Grabar"));
    c.command4 = new QPushButton(QStringLiteral("SALIR"), screen);
    c.command4->setObjectName(QStringLiteral("Command4"));
    for (QPushButton *b : { c.grabar, c.command4 }) {
        // With autoDefault off, no button becomes the one a bare Enter presses. Enter on a focused
        // button is handled by the screen's own key hook.
        b->setAutoDefault(false);
        b->setMinimumHeight(48);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // Runs last, once every control it chains exists.
    setTabOrder(c);
    return c;
}

// Places a suggestion list just under its box, as wide as the box and 1 to 8 rows tall. For
// example, 12 names with 20-pixel rows and a 1-pixel frame give 8 × 20 + 2 + 2 = 164 pixels. The
// box's bottom-left corner is mapped into the list's parent, and raise keeps the list above the
// controls laid out after it.
void showListBelow(QListWidget *list, QWidget *box)
{
    QWidget *screen = list->parentWidget();
    const QPoint at = box->mapTo(screen, QPoint(0, box->height()));
    const int rows = std::clamp(list->count(), 1, 8);
    const int rowHeight = std::max(list->sizeHintForRow(0), list->fontMetrics().height() + 4);
    list->setGeometry(at.x(), at.y(), box->width(), rows * rowHeight + 2 * list->frameWidth() + 2);
    list->show();
    list->raise();
}

} // namespace zolb::issue
