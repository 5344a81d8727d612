/*
 * Qt Test cases for the Reverso screen, which sends a back-side picture to the printer once per
 * whole copy typed. Each printing case builds a TestFolder session with pictures and sets the
 * session's printers pointer to a delivery::Printers before constructing the screen. That Printers
 * is built over FakePrinters, or over an InstalledPrinters holding only a problem text. The case
 * then types a count into Text1, clicks Command1 and compares what the prompter showed with what
 * the fakes recorded. The last case opens the screen through shell::MainWindow's toolbar and
 * closes it with Command2.
 */
#include "base/defaultpictures.h"
#include "document/pdfprinter.h"
#include "screens/delivery/reverso.h"
#include "shell/mainwindow.h"
#include "support/fakeprinters.h"
#include "support/testfolder.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace zolb;
using screens::Reverso;
using Kind = test::FakePrinters::Kind;

namespace {

// The prompt expected first in each printing case, shown before anything reaches a printer.
const QString kPrepare = QStringLiteral("Prepare las Hojas y Presione Aceptar");
// What the program says when Qt's print support cannot be opened.
const QString kNoPrintSupport = QStringLiteral("No se pudo abrir la biblioteca libQt6PrintSupport.so.6 del paquete "
                                               "libqt6printsupport6 (libQt6PrintSupport.so.6: cannot open shared "
                                               "object file: No such file or directory).");

// Text1 is cleared first so the typed text replaces its default "1" instead of being appended to
// it. keyClicks sends one key event per character, so the box's own input handling sees the text
// as an operator's typing would.
void typeCopies(Reverso &screen, const QString &text)
{
    auto *box = screen.findChild<QLineEdit *>(QStringLiteral("Text1"));
    box->clear();
    QTest::keyClicks(box, text);
}

// Command1 is the button labelled Imprimir, as screenShowsItsControls checks.
void pressImprimir(Reverso &screen)
{
    QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
}

} // namespace

class TestReverso : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the object name, title, captions and the copy box's starting value "1" that the other
    // cases rely on.
    void screenShowsItsControls()
    {
        test::TestFolder folder(test::TestFolder::WithPictures);
        Reverso screen(folder.session);
        QCOMPARE(screen.objectName(), QStringLiteral("reverso"));
        QCOMPARE(screen.windowTitle(), QStringLiteral("Impresion Lado Posterior"));
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Numero de Copias"));
        QCOMPARE(screen.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("1"));
        QCOMPARE(screen.findChild<QPushButton *>(QStringLiteral("Command1"))->text(), QStringLiteral("Imprimir"));
        QCOMPARE(screen.findChild<QPushButton *>(QStringLiteral("Command2"))->text(), QStringLiteral("Salir"));
    }

    // The document count is the whole number at the start of the text after leading blanks: "2.5"
    // gives 2, " 3" gives 3 and "3abc" gives 3. Empty text, text starting with letters, zero and
    // negatives all give 0 documents.
    void printsOneDocumentPerWholeCopy_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("documents");
        QTest::newRow("2") << "2" << 2;
        QTest::newRow("2.5") << "2.5" << 2;
        QTest::newRow("leading blank") << " 3" << 3;
        QTest::newRow("trailing letters") << "3abc" << 3;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("letters") << "dos" << 0;
        QTest::newRow("negative") << "-2" << 0;
    }
    // The first fake is the system default, but the second is made current beforehand. Every
    // document must go to the current printer, and the default must never be opened.
    void printsOneDocumentPerWholeCopy()
    {
        QFETCH(QString, typed);
        QFETCH(int, documents);
        test::TestFolder folder(test::TestFolder::WithPictures);
        test::FakePrinters fakes({ "HP", "EPSON" }, "HP");
        delivery::Printers printers(folder.session.ruta, fakes.installed());
        printers.selimpresora(QStringLiteral("EPSON")); // whichever an earlier print left current
        folder.session.printers = &printers;
        Reverso screen(folder.session);
        screen.show();

        typeCopies(screen, typed);
        pressImprimir(screen);

        // Exactly one prompt appears, even for rows that print nothing, so a zero or unreadable
        // count is not reported to the operator.
        QCOMPARE(folder.prompter.texts(), QStringList { kPrepare });
        QCOMPARE(fakes.documents("EPSON"), documents);
        QCOMPARE(fakes.opened("HP"), 0);
        const QList<test::FakePrinters::Operation> images = fakes.ofKind("EPSON", Kind::Image);
        QCOMPARE(images.size(), documents);
        // Each document carries one image: the back-side picture at (20, 20, 160, 200). Documents
        // are numbered from 0 in order, so typing "3" gives documents 0, 1 and 2.
        for (int d = 0; d < images.size(); ++d) {
            const auto &image = images.at(d);
            QCOMPARE(image.document, d);
            QVERIFY(image.text.endsWith(QStringLiteral("reverso.jpg")));
            QCOMPARE(QList<double>({ image.x, image.y, image.x2, image.y2 }), QList<double>({ 20, 20, 160, 200 }));
        }
        // No text operation reaches the printer in any row.
        QVERIFY(fakes.ofKind("EPSON", Kind::Text).isEmpty()); // the back side carries no text
    }

    // Without reverso.jpg, printing stops after the prepare prompt. A second prompt names the
    // file, no document is started, and the typed "2" stays in the box instead of being reset.
    void missingImageShowsTheErrorAndPrintsNothing()
    {
        test::TestFolder folder(test::TestFolder::WithPictures);
        QVERIFY(QFile::remove(folder.file(QStringLiteral("reverso.jpg"))));
        test::FakePrinters fakes({ "HP" }, "HP");
        delivery::Printers printers(folder.session.ruta, fakes.installed());
        folder.session.printers = &printers;
        Reverso screen(folder.session);
        screen.show();

        typeCopies(screen, QStringLiteral("2"));
        pressImprimir(screen);

        QCOMPARE(folder.prompter.count(), 2);
        QCOMPARE(folder.prompter.texts().first(), kPrepare);
        QVERIFY2(folder.prompter.lastText().contains(QStringLiteral("reverso.jpg")), qPrintable(folder.prompter.lastText()));
        QCOMPARE(fakes.documents("HP"), 0);
        QCOMPARE(screen.findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("2"));
    }

    // The printers cannot be asked for: the operator reads why, and the prepared sheets do not go to
    // the built-in PDF device instead of the printer.
    void missingPrintSupportIsToldAndNothingPrinted()
    {
        test::TestFolder folder(test::TestFolder::WithPictures);
        // Only the problem text is set on this InstalledPrinters, and Printers is built over it as
        // it would be over a listed set of printers.
        delivery::InstalledPrinters unreadable;
        unreadable.problem = kNoPrintSupport;
        delivery::Printers printers(folder.session.ruta, unreadable);
        folder.session.printers = &printers;
        Reverso screen(folder.session);
        screen.show();

        // The copy box keeps its default "1", so one copy is asked for.
        pressImprimir(screen);

        QCOMPARE(folder.prompter.count(), 2);
        QCOMPARE(folder.prompter.texts().first(), kPrepare);
        // The error prompt begins with the print-support message word for word and then says that
        // the back side was not printed.
        QVERIFY2(folder.prompter.lastText().startsWith(kNoPrintSupport), qPrintable(folder.prompter.lastText()));
        QVERIFY(folder.prompter.lastText().contains(QStringLiteral("No se imprimió el reverso")));
        // No file named Reverso::kPdfName exists under the session folder, which shows that the
        // sheet did not go to the PDF device.
        QVERIFY(!QFile::exists(document::PdfPrinter::filePath(folder.session.ruta, Reverso::kPdfName)));
    }

    void toolbarOpensItAndSalirClosesIt()
    {
        test::TestFolder folder(test::TestFolder::WithPictures);
        test::FakePrinters fakes({ "HP" }, "HP");
        delivery::Printers printers(folder.session.ruta, fakes.installed());
        folder.session.printers = &printers;
        shell::MainWindow window(folder.session);
        folder.session.screens = &window;
        // The factory is registered before the toolbar is pressed, and findScreen later finds the
        // instance that the factory created.
        window.registerScreen(ui::ScreenId::Reverso, [](ui::Session &s) { return new Reverso(s); });
        window.setDatabaseAvailable(false); // the back side needs no database
        window.show();

        // The case expects the button at this toolbar position to open Reverso as the active,
        // maximized MDI subwindow.
        window.pressToolbarPosition(29);
        auto *screen = qobject_cast<Reverso *>(window.findScreen(ui::ScreenId::Reverso));
        QVERIFY(screen);
        QCOMPARE(window.mdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("Impresion Lado Posterior"));
        QVERIFY(window.mdiArea()->activeSubWindow()->isMaximized());

        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
        // QTRY_VERIFY retries for a while, because the subwindow may go away only after the click
        // has returned.
        QTRY_VERIFY(!window.findScreen(ui::ScreenId::Reverso));
        // Opening and closing the screen never opens the printer.
        QCOMPARE(fakes.opened("HP"), 0);
    }
};

QTEST_MAIN(TestReverso)
#include "tst_reverso.moc"
