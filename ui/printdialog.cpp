/*
 * Builds and runs the modal print dialog: the device list from delivery::Printers, a copies box
 * and three paper options. ask constructs the dialog, warns when the printers report missing print
 * support, shows it through the given ShowModal and returns whatever choice the dialog stored.
 * Imprimir runs imprimir, which checks the copies text with parseCopies and stores a PrintChoice
 * just before accepting; every other way out leaves the choice empty.
 */
#include "ui/printdialog.h"

#include "delivery/printers.h"
#include "ui/prompter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace zolb::ui {

namespace {

const QString kCopiesRefused =
    QStringLiteral("El Numero de Copias debe ser un numero entero entre 0 y 32767");

} // namespace

void execModal(QDialog &dialog)
{
    dialog.exec();
}

PrintDialog::PrintDialog(delivery::Printers &printers, Prompter *prompter, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_prompter(prompter)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("IMPRESION"));
    setModal(true);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    printers.reread(); // a printer added or removed since the last print is seen
    m_list->addItems(printers.deviceNames());
    // A current index of -1 leaves no row current, which imprimir then treats as the first device.
    m_list->setCurrentRow(printers.currentIndex());

    auto *copiesLabel = new QLabel(QStringLiteral("Numero de Copias"), this);
    copiesLabel->setObjectName(QStringLiteral("Label1(0)"));
    m_copies = new QLineEdit(QStringLiteral("1"), this);
    m_copies->setObjectName(QStringLiteral("Text1"));
    // Six characters allow a plus sign and five digits, the longest text parseCopies accepts, such
    // as "+32767".
    m_copies->setMaxLength(6);
    copiesLabel->setBuddy(m_copies);

    auto *paperLabel = new QLabel(QStringLiteral("Tamaño de Papel"), this);
    paperLabel->setObjectName(QStringLiteral("Label1(1)"));
    const char *paperTexts[] = { "Carta", "Oficio", "Otro" };
    auto *paperBox = new QGroupBox(this);
    auto *paperLayout = new QVBoxLayout(paperBox);
    for (int i = 0; i < 3; ++i) {
        m_paperOptions[i] = new QRadioButton(QString::fromUtf8(paperTexts[i]), paperBox);
        m_paperOptions[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        // Only Carta can be chosen and it starts checked, so as built the choice carries Letter.
        m_paperOptions[i]->setEnabled(i == 0);
        paperLayout->addWidget(m_paperOptions[i]);
    }
    m_paperOptions[0]->setChecked(true);

    auto *print = new QPushButton(QStringLiteral("Imprimir"), this);
    print->setObjectName(QStringLiteral("Command1(0)"));
    print->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("Command1(1)"));
    cancel->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &PrintDialog::imprimir);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_list, 0, 0, 1, 2);
    layout->addWidget(copiesLabel, 1, 0);
    layout->addWidget(m_copies, 1, 1);
    layout->addWidget(paperLabel, 2, 0);
    layout->addWidget(paperBox, 2, 1);
    layout->addWidget(print, 3, 0);
    layout->addWidget(cancel, 3, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<qint16> PrintDialog::parseCopies(const QString &text)
{
    // One to five digits with an optional plus: a minus sign, decimals or inner spaces fail here,
    // so toInt below always succeeds; "0" passes, giving zero copies.
    static const QRegularExpression wholeNumber(QStringLiteral("^\\+?[0-9]{1,5}$"));
    const QString trimmed = text.trimmed();
    if (!wholeNumber.match(trimmed).hasMatch())
        return std::nullopt;
    const int copies = trimmed.toInt();
    // Five digits reach 99999, beyond qint16: "40000" matches the pattern but is refused here, and
    // "32767" is the largest kept.
    if (copies > 32767)
        return std::nullopt;
    return qint16(copies);
}

std::optional<PrintChoice> PrintDialog::ask(delivery::Printers &printers, Prompter *prompter, QWidget *parent,
                                            const ShowModal &showModal)
{
    // Built before the warning, so the device list has been reread when unavailable() is asked.
    PrintDialog dialog(printers, prompter, parent);
    // Without the print support only the built-in PDF device is listed: the operator is told why.
    if (const QString missing = printers.unavailable(); !missing.isEmpty() && prompter)
        prompter->message(parent,
                          missing + QStringLiteral("\nLas impresoras instaladas no se pueden usar; solo se ofrece %1.")
                                        .arg(document::kPdfPrinterName),
                          MessageIcon::Warning);
    showModal(dialog);
    // Only imprimir sets the choice, so a cancelled or closed dialog returns nullopt.
    return dialog.choice();
}

void PrintDialog::imprimir()
{
    const std::optional<qint16> copies = parseCopies(m_copies->text());
    if (!copies) {
        // The dialog stays open with the text ready to be corrected.
        if (m_prompter)
            m_prompter->message(this, kCopiesRefused, MessageIcon::Warning);
        m_copies->setFocus();
        m_copies->selectAll();
        return;
    }
    PrintChoice choice;
    choice.copies = *copies;
    choice.printer = std::max(0, m_list->currentRow());
    // With Otro checked, paper stays empty.
    if (m_paperOptions[0]->isChecked())
        choice.paper = document::PaperSize::Letter;
    else if (m_paperOptions[1]->isChecked())
        choice.paper = document::PaperSize::Legal;
    m_choice = choice;
    accept();
}

void PrintDialog::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape rejects here; with modifiers the key goes to QDialog's own handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zolb::ui
