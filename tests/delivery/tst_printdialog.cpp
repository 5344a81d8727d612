/*
 * Drives the print dialog and the Printers list behind it through Qt Test. Each case builds a
 * throwaway TestFolder, a FakePrinters set of installed names and a Printers object over the
 * session's folder. Data-driven cases pair a _data slot, which declares columns and rows, with a
 * slot of the same name that fetches them. Widgets are reached by their object names, so the tests
 * pin those names and captions as well as behaviour. The cases check which devices are listed and
 * current, how selection swaps with the previous device, what Imprimir and each way of cancelling
 * leave in choice(), how missing print support is reported, when the installed list is read, and
 * which copy counts are accepted.
 */
#include "delivery/printers.h"
#include "support/fakeprinters.h"
#include "support/testfolder.h"
#include "support/typing.h"
#include "ui/printdialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zolb;
using document::PaperSize;
using ui::PrintDialog;
using delivery::Printers;

namespace {

// Searches the dialog's descendants by object name and returns null when none matches, so callers
// depend on the dialog keeping names such as Command1(0) and Command1(1).
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestPrintDialog : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the installed names and the default, then the expected device list and
    // current name. The built-in PDF device is appended after the installed ones unless an exactly
    // equal name is already installed, and the current device is the default or, without one, the
    // first listed.
    void deviceListAddsThePdfPrinterOnlyWhenMissing_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("current");
        // With nothing installed, the PDF device is the only entry and so becomes current.
        QTest::newRow("none installed") << QStringList() << QString() << QStringList { "PRINTER PDF" } << "PRINTER PDF";
        QTest::newRow("default printer") << QStringList { "HP", "EPSON" } << "EPSON"
                                         << QStringList { "HP", "EPSON", "PRINTER PDF" } << "EPSON";
        QTest::newRow("no default: first") << QStringList { "HP", "EPSON" } << QString()
                                           << QStringList { "HP", "EPSON", "PRINTER PDF" } << "HP";
        // An installed device already named PRINTER PDF keeps its place at the front, and no
        // second one is appended.
        QTest::newRow("installed PDF printer") << QStringList { "PRINTER PDF", "HP" } << "HP"
                                               << QStringList { "PRINTER PDF", "HP" } << "HP";
        // The name match is case-sensitive: lowercase printer pdf does not count, so both appear
        // and the first listed becomes current.
        QTest::newRow("other case is another name") << QStringList { "printer pdf" } << QString()
                                                    << QStringList { "printer pdf", "PRINTER PDF" } << "printer pdf";
    }
    void deviceListAddsThePdfPrinterOnlyWhenMissing()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, defaultName);
        // Each row builds its own folder and fakes, so no state carries over between rows.
        test::TestFolder folder;
        test::FakePrinters fakes(installed, defaultName);
        Printers printers(folder.session.ruta, fakes.installed());
        QFETCH(QStringList, devices);
        QFETCH(QString, current);
        QCOMPARE(printers.deviceNames(), devices);
        QCOMPARE(printers.currentName(), current);
    }

    // Selecting the PDF device remembers the device it replaced, and selecting previousName() goes
    // back, swapping the two names each time.
    void selimpresoraGoesToThePdfPrinterAndBack()
    {
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session.ruta, fakes.installed());

        QVERIFY(printers.selimpresora(document::kPdfPrinterName));
        QCOMPARE(printers.currentName(), document::kPdfPrinterName);
        QCOMPARE(printers.previousName(), QStringLiteral("EPSON"));
        QVERIFY(printers.selimpresora(printers.previousName()));
        QCOMPARE(printers.currentName(), QStringLiteral("EPSON"));
        QCOMPARE(printers.previousName(), document::kPdfPrinterName);

        // An unknown or differently cased name changes nothing but the previous device.
        QVERIFY(!printers.selimpresora(QStringLiteral("hp")));
        QCOMPARE(printers.currentName(), QStringLiteral("EPSON"));
        QCOMPARE(printers.previousName(), QStringLiteral("EPSON"));
    }

    // Pins the dialog as freshly built, before show(): its object names, caption, title-bar
    // buttons, three listed devices with the current one selected, one copy, and the three paper
    // options.
    void openingShowsCopiesCartaAndTheCurrentPrinter()
    {
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session.ruta, fakes.installed());
        PrintDialog dialog(printers, &folder.prompter);

        QCOMPARE(dialog.objectName(), QStringLiteral("Form6"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("IMPRESION"));
        // The mask tests both hints at once, so either one being present fails the check.
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
        QVERIFY(list);
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("EPSON"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("1"));
        const QStringList papers { "Carta", "Oficio", "Otro" };
        // Option i is expected to be enabled and checked only for i == 0, so Oficio and Otro are
        // shown but cannot be picked.
        for (int i = 0; i < 3; ++i) {
            auto *option = dialog.findChild<QRadioButton *>(QStringLiteral("Option1(%1)").arg(i));
            QVERIFY(option);
            QCOMPARE(option->text(), papers.at(i));
            QCOMPARE(option->isEnabled(), i == 0);
            QCOMPARE(option->isChecked(), i == 0);
        }
        QCOMPARE(button(&dialog, "Command1(0)")->text(), QStringLiteral("Imprimir"));
        QCOMPARE(button(&dialog, "Command1(1)")->text(), QStringLiteral("Cancelar"));
    }

    // Picks row 0 (HP) while EPSON is current, types 3 into an emptied copies box and clicks
    // Imprimir. The dialog must accept, and choice() must carry the typed count, the chosen device
    // and Letter paper.
    void imprimirSetsPrinterCopiesAndPaper()
    {
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session.ruta, fakes.installed());
        PrintDialog dialog(printers, &folder.prompter);
        // Shown so that the simulated key and mouse events reach live widgets.
        dialog.show();

        dialog.printerList()->setCurrentRow(0);
        // Cleared first because the box opens holding 1 and keyClicks appends; without this the
        // box would read 13.
        dialog.copiesBox()->clear();
        QTest::keyClicks(dialog.copiesBox(), QStringLiteral("3"));
        QTest::mouseClick(button(&dialog, "Command1(0)"), Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.choice());
        QCOMPARE(dialog.choice()->copies, qint16(3));
        QCOMPARE(printers.deviceName(dialog.choice()->printer), QStringLiteral("HP"));
        // The paper is optional in the choice; with Carta checked it must hold PaperSize::Letter.
        QCOMPARE(dialog.choice()->paper, std::optional<PaperSize>(PaperSize::Letter));
        QCOMPARE(printers.currentName(), QStringLiteral("EPSON")); // the run makes the choice current
    }

    // The way column picks the exit: 0 clicks Cancelar, 1 presses Escape, 2 closes the window as
    // the close box would.
    void cancelarEscapeAndCloseBoxChooseNothing_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Cancelar") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
    }
    void cancelarEscapeAndCloseBoxChooseNothing()
    {
        QFETCH(int, way);
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session.ruta, fakes.installed());
        PrintDialog dialog(printers, &folder.prompter);
        dialog.show();

        // A row and a copy count are changed first, so the checks show that cancelling discards
        // them rather than leaving them in choice() or in the current device.
        dialog.printerList()->setCurrentRow(0);
        dialog.copiesBox()->setText(QStringLiteral("5"));
        if (way == 1)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (way == 0)
            QTest::mouseClick(button(&dialog, "Command1(1)"), Qt::LeftButton);
        else
            QVERIFY(dialog.close());

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.choice(), std::nullopt);
        QCOMPARE(printers.currentName(), QStringLiteral("EPSON"));
    }

    // A printer installed or removed while the program runs shows at the next print.
    // Without Qt's print support no installed printer can be listed: the operator reads why and which
    // package brings it, and can still print on the built-in PDF device.
    void missingPrintSupportIsToldAndThePdfDeviceOffered()
    {
        test::TestFolder folder;
        // Printers is given an InstalledPrinters with no names and only a problem message about
        // the print-support library.
        delivery::InstalledPrinters unreadable;
        unreadable.problem = QStringLiteral("No se pudo abrir la biblioteca libQt6PrintSupport.so.6 del paquete "
                                            "libqt6printsupport6 (no existe).");
        Printers printers(folder.session.ruta, unreadable);
        QStringList listed;
        int messagesBefore = -1;
        // ask() hands the dialog it built to the callback. The callback shows it, records the
        // prompter's message count and the listed items, then clicks Imprimir, and ask() returns
        // the resulting choice.
        const std::optional<ui::PrintChoice> choice
            = PrintDialog::ask(printers, &folder.prompter, nullptr, [&](QDialog &shown) {
                  auto &dialog = static_cast<PrintDialog &>(shown);
                  dialog.show();
                  messagesBefore = folder.prompter.count();
                  listed = test::listItems(dialog.printerList());
                  QTest::mouseClick(button(&dialog, "Command1(0)"), Qt::LeftButton);
              });

        QCOMPARE(messagesBefore, 1); // told before the list is offered
        // The message must begin with the problem text; the prompter may add more after it.
        QVERIFY2(folder.prompter.lastText().startsWith(unreadable.problem), qPrintable(folder.prompter.lastText()));
        // With no installed device readable, only the built-in PDF device is listed.
        QCOMPARE(listed, QStringList { document::kPdfPrinterName });
        QVERIFY(choice);
        QVERIFY(printers.isBuiltInPdf(choice->printer));
    }

    // Printers is given a reader function instead of a fixed set. The test counts its calls and
    // changes the installed names between dialogs to show that the list is read when a dialog is
    // built.
    void theListIsReadWhenTheDialogOpens()
    {
        test::TestFolder folder;
        QStringList installed { "HP", "EPSON" };
        int reads = 0;
        // The lambda captures installed by reference, so each call reports whatever names the test
        // has set by then.
        Printers printers(folder.session.ruta, [&] {
            ++reads;
            test::FakePrinters fakes(installed, "EPSON");
            return fakes.installed();
        });
        QCOMPARE(reads, 0); // nothing read before a print needs it
        // Changed after Printers is built but before any dialog; the first dialog still lists
        // these names, so the read happens when a dialog is built.
        installed = { "EPSON", "CANON" };
        {
            // Scoped so this dialog is destroyed before the next one is built on the same
            // Printers.
            PrintDialog dialog(printers, &folder.prompter);
            QCOMPARE(test::listItems(dialog.printerList()), (QStringList { "EPSON", "CANON", "PRINTER PDF" }));
            QCOMPARE(dialog.printerList()->currentItem()->text(), QStringLiteral("EPSON"));
            dialog.printerList()->setCurrentRow(1);
        }
        printers.setCurrentIndex(1); // CANON made current by a print
        // The next read drops EPSON and adds HP, while CANON stays in the list.
        installed = { "HP", "CANON" };
        PrintDialog dialog(printers, &folder.prompter);
        QCOMPARE(test::listItems(dialog.printerList()), (QStringList { "HP", "CANON", "PRINTER PDF" }));
        QCOMPARE(dialog.printerList()->currentItem()->text(), QStringLiteral("CANON")); // kept by its name
    }

    // typed goes into the copies box as is; copies is the count expected on acceptance.
    void copiesMustBeAWholeNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("copies"); // -1: refused
        QTest::newRow("3") << "3" << 3;
        // Zero is accepted as a whole number.
        QTest::newRow("0") << "0" << 0;
        // Blanks around the digits are accepted, giving 2.
        QTest::newRow("blanks around") << " 2 " << 2;
        QTest::newRow("decimal") << "2.5" << -1;
        QTest::newRow("letters") << "DOS" << -1;
        QTest::newRow("empty") << "" << -1;
        // A minus sign is refused, even though -1 is a whole number.
        QTest::newRow("negative") << "-1" << -1;
        // 40000 is above 32767, the largest qint16, which is the type choice()->copies is compared
        // as.
        QTest::newRow("beyond 16 bits") << "40000" << -1;
    }
    void copiesMustBeAWholeNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, copies);
        test::TestFolder folder;
        // A single installed name with no default given.
        test::FakePrinters fakes({ "HP" });
        Printers printers(folder.session.ruta, fakes.installed());
        PrintDialog dialog(printers, &folder.prompter);
        dialog.show();
        dialog.copiesBox()->setText(typed);
        QTest::mouseClick(button(&dialog, "Command1(0)"), Qt::LeftButton);

        // A refused entry must keep the dialog open, raise exactly one prompter message naming
        // Numero de Copias and leave choice() empty. The test then types 2, clicks again and sets
        // copies, so the shared checks below cover the second click.
        if (copies < 0) {
            QVERIFY(dialog.isVisible());
            QCOMPARE(folder.prompter.count(), 1);
            QVERIFY(folder.prompter.lastText().contains(QStringLiteral("Numero de Copias")));
            QCOMPARE(dialog.choice(), std::nullopt);
            QCOMPARE(dialog.copiesBox()->text(), typed); // nothing lost, ready to correct
            // Corrected, it prints.
            dialog.copiesBox()->setText(QStringLiteral("2"));
            QTest::mouseClick(button(&dialog, "Command1(0)"), Qt::LeftButton);
            copies = 2;
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice()->copies, qint16(copies));
    }

};

// QTEST_MAIN creates the application object these widget tests need and runs each private slot.
QTEST_MAIN(TestPrintDialog)
#include "tst_printdialog.moc"
