/*
 * Checks the printer list and the print dialog against fake installed printers and a test session
 * folder. Each test builds a Printers over the fake list and the session. It then either inspects
 * the device names and the current printer, or opens a PrintDialog on both and drives its controls
 * with simulated clicks and keys. The session fields copias, bandera and impresora_previa hold
 * what the dialog and the printer switch leave behind, and the tests read them afterwards. The
 * last test does the same for the logos dialog, which only touches bandera.
 */
#include "fakeprinters.h"
#include "output/logosdialog.h"
#include "output/printdialog.h"
#include "output/printers.h"
#include "support/testfolder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace zolb;
using output::PaperSize;
using output::PrintDialog;
using output::Printers;

namespace {

// Finds a push button by its object name anywhere below the dialog, so the control-array style
// names such as Command1(0) can be looked up directly.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestPrintDialog : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the installed names, the system default (empty for none), the device list
    // expected in order and the printer chosen at start. The PDF printer is appended after the
    // installed ones unless a name equal to it in exact case is already installed. The current
    // printer is the default, else the first installed, else the PDF printer when nothing is
    // installed.
    void deviceListAddsThePdfPrinterOnlyWhenMissing_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("current");
        QTest::newRow("none installed") << QStringList() << QString() << QStringList { "PRINTER PDF" } << "PRINTER PDF";
        QTest::newRow("default printer") << QStringList { "HP", "EPSON" } << "EPSON"
                                         << QStringList { "HP", "EPSON", "PRINTER PDF" } << "EPSON";
        QTest::newRow("no default: first") << QStringList { "HP", "EPSON" } << QString()
                                           << QStringList { "HP", "EPSON", "PRINTER PDF" } << "HP";
        QTest::newRow("installed PDF printer") << QStringList { "PRINTER PDF", "HP" } << "HP"
                                               << QStringList { "PRINTER PDF", "HP" } << "HP";
        // A lower-case spelling does not count as the PDF printer, so both names end up listed and
        // the installed one stays current.
        QTest::newRow("other case is another name") << QStringList { "printer pdf" } << QString()
                                                    << QStringList { "printer pdf", "PRINTER PDF" } << "printer pdf";
    }
    void deviceListAddsThePdfPrinterOnlyWhenMissing()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, defaultName);
        test::TestFolder folder;
        test::FakePrinters fakes(installed, defaultName);
        Printers printers(folder.session, fakes.installed());
        QFETCH(QStringList, devices);
        QFETCH(QString, current);
        QCOMPARE(printers.deviceNames(), devices);
        QCOMPARE(printers.currentName(), current);
    }

    void selimpresoraGoesToThePdfPrinterAndBack()
    {
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session, fakes.installed());

        // Choosing the PDF printer records the printer that was current before it in
        // impresora_previa, so a second call with that stored name switches back and swaps the two
        // values again.
        QVERIFY(printers.selimpresora(output::kPdfPrinterName));
        QCOMPARE(printers.currentName(), output::kPdfPrinterName);
        QCOMPARE(folder.session.impresora_previa, QStringLiteral("EPSON"));
        QVERIFY(printers.selimpresora(folder.session.impresora_previa));
        QCOMPARE(printers.currentName(), QStringLiteral("EPSON"));
        QCOMPARE(folder.session.impresora_previa, output::kPdfPrinterName);

        // An unknown or differently cased name changes nothing but impresora_previa.
        QVERIFY(!printers.selimpresora(QStringLiteral("hp")));
        QCOMPARE(printers.currentName(), QStringLiteral("EPSON"));
        // Even a refused selection has overwritten impresora_previa with the printer still
        // current, replacing the PDF name stored by the swap just above.
        QCOMPARE(folder.session.impresora_previa, QStringLiteral("EPSON"));
    }

    void openingShowsCopiesCartaAndTheCurrentPrinter()
    {
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session, fakes.installed());
        folder.session.copias = 1;
        PrintDialog dialog(folder.session, printers);

        QCOMPARE(dialog.objectName(), QStringLiteral("Form6"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("IMPRESION"));
        // The dialog must show neither minimize nor maximize buttons in its title bar.
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("List1"));
        QVERIFY(list);
        // Two fake printers plus the appended PDF printer give three rows, and the default one is
        // preselected.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("EPSON"));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("1"));
        const QStringList papers { "Carta", "Oficio", "Otro" };
        for (int i = 0; i < 3; ++i) {
            auto *option = dialog.findChild<QRadioButton *>(QStringLiteral("Option1(%1)").arg(i));
            QVERIFY(option);
            QCOMPARE(option->text(), papers.at(i));
            // Only the first paper option, Carta, can be chosen, and it starts checked; the other
            // two are shown but disabled.
            QCOMPARE(option->isEnabled(), i == 0);
            QCOMPARE(option->isChecked(), i == 0);
        }
        QCOMPARE(button(&dialog, "Command1(0)")->text(), QStringLiteral("Imprimir"));
        QCOMPARE(button(&dialog, "Command1(1)")->text(), QStringLiteral("Cancelar"));
    }

    void imprimirSetsPrinterCopiesAndPaper()
    {
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session, fakes.installed());
        PrintDialog dialog(folder.session, printers);
        dialog.show();

        // Row 0 is the first installed printer rather than the default, so the checks below can
        // see that the selection was applied.
        dialog.printerList()->setCurrentRow(0);
        dialog.copiesBox()->clear();
        QTest::keyClicks(dialog.copiesBox(), QStringLiteral("3"));
        // Clicking Imprimir accepts the dialog and writes the chosen printer, copy count and paper
        // back.
        QTest::mouseClick(button(&dialog, "Command1(0)"), Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(folder.session.copias, qint16(3));
        // bandera 0 marks a print that went ahead; the cancel tests expect 1.
        QCOMPARE(folder.session.bandera, qint16(0));
        QCOMPARE(printers.currentName(), QStringLiteral("HP"));
        // With only Carta selectable, the paper size reported after acceptance is Letter.
        QCOMPARE(dialog.paperSize(), std::optional<PaperSize>(PaperSize::Letter));
    }

    void cancelarAndEscapeChangeNothing_data()
    {
        // Both ways out are expected to follow the same cancel path and leave the same state.
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancelar") << false;
        QTest::newRow("Escape") << true;
    }
    void cancelarAndEscapeChangeNothing()
    {
        QFETCH(bool, escape);
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session, fakes.installed());
        folder.session.copias = 1;
        PrintDialog dialog(folder.session, printers);
        dialog.show();

        dialog.printerList()->setCurrentRow(0);
        dialog.copiesBox()->setText(QStringLiteral("5"));
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(button(&dialog, "Command1(1)"), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        // Cancelling sets bandera to 1 and discards the printer row and the copy count edited
        // above.
        QCOMPARE(folder.session.bandera, qint16(1));
        QCOMPARE(folder.session.copias, qint16(1));
        QCOMPARE(printers.currentName(), QStringLiteral("EPSON"));
        // No paper size is reported after a cancel, so a caller can tell that nothing is to be
        // printed.
        QVERIFY(!dialog.paperSize());
    }

    void closeBoxIsNotACancel()
    {
        test::TestFolder folder;
        test::FakePrinters fakes({ "HP", "EPSON" }, "EPSON");
        Printers printers(folder.session, fakes.installed());
        folder.session.copias = 1;
        PrintDialog dialog(folder.session, printers);
        dialog.show();
        dialog.printerList()->setCurrentRow(0);
        dialog.copiesBox()->setText(QStringLiteral("4"));
        // Closing the window hides the dialog without accepting it, yet leaves bandera at 0,
        // unlike Cancelar and Escape; the edits are still not applied.
        QVERIFY(dialog.close());

        QCOMPARE(folder.session.bandera, qint16(0));
        QCOMPARE(folder.session.copias, qint16(1));
        QCOMPARE(printers.currentName(), QStringLiteral("EPSON"));
        QVERIFY(!dialog.paperSize());
    }

    // Each row pairs the typed text with the copy count expected in the session. Surrounding
    // blanks are trimmed and zero is taken. Decimals, words, an empty box, a minus sign and 40000,
    // past the 32767 a qint16 can hold, are refused.
    void copiesMustBeAWholeNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("copies"); // -1: refused
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("blanks around") << " 2 " << 2;
        QTest::newRow("decimal") << "2.5" << -1;
        QTest::newRow("letters") << "DOS" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("negative") << "-1" << -1;
        QTest::newRow("beyond 16 bits") << "40000" << -1;
    }
    void copiesMustBeAWholeNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, copies);
        test::TestFolder folder;
        // One printer with no default is enough, since only the copies box is exercised.
        test::FakePrinters fakes({ "HP" });
        Printers printers(folder.session, fakes.installed());
        folder.session.copias = 1;
        PrintDialog dialog(folder.session, printers);
        dialog.show();
        dialog.copiesBox()->setText(typed);
        QTest::mouseClick(button(&dialog, "Command1(0)"), Qt::LeftButton);

        // A refused count keeps the dialog open, shows one message naming the copies field and
        // leaves the session's copias at its earlier 1.
        if (copies < 0) {
            QVERIFY(dialog.isVisible());
            QCOMPARE(folder.prompter.count(), 1);
            QVERIFY(folder.prompter.lastText().contains(QStringLiteral("Numero de Copias")));
            QCOMPARE(folder.session.copias, qint16(1));
            QCOMPARE(dialog.copiesBox()->text(), typed); // nothing lost, ready to correct
            // Corrected, it prints.
            dialog.copiesBox()->setText(QStringLiteral("2"));
            QTest::mouseClick(button(&dialog, "Command1(0)"), Qt::LeftButton);
            // The corrected entry of 2 is what the shared checks below must then find.
            copies = 2;
        }
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(folder.session.copias, qint16(copies));
    }

    void logosDialogSetsBanderaOnlyWhenTicked_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // bandera becomes 1 only when the box is ticked; an unticked dialog keeps whatever the
        // caller stored, 0 or 1.
        QTest::newRow("unticked") << false << 0 << 0;
        QTest::newRow("ticked") << true << 0 << 1;
        QTest::newRow("unticked keeps the caller's value") << false << 1 << 1;
    }
    void logosDialogSetsBanderaOnlyWhenTicked()
    {
        QFETCH(bool, tick);
        QFETCH(int, before);
        QFETCH(int, after);
        test::TestFolder folder;
        folder.session.bandera = qint16(before);
        output::LogosDialog dialog(folder.session);
        QCOMPARE(dialog.objectName(), QStringLiteral("logos"));
        // The logos dialog has no window frame, so this test closes it through its Command1
        // button.
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        dialog.show();
        auto *check = dialog.findChild<QCheckBox *>(QStringLiteral("Check1"));
        QCOMPARE(check->text(), QStringLiteral("IMPRIMIR LOGOS"));
        // The box starts unticked whatever bandera held before, as the third row starts from 1.
        QVERIFY(!check->isChecked());
        if (tick)
            QTest::mouseClick(check, Qt::LeftButton);
        QTest::mouseClick(button(&dialog, "Command1"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(folder.session.bandera, qint16(after));
    }
};

QTEST_MAIN(TestPrintDialog)
#include "tst_printdialog.moc"
