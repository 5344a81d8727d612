/*
 * Tests DrawingRuns' issue-page, reprint and logos paths against FakePrinters, which logs each
 * operation per printer instead of printing. setUpFolder() builds a fresh TestFolder with page
 * pictures, a FakePrinters with the installed names and a default, and a Printers over them that
 * it attaches to the session; each test calls it first. Dialogs are answered by ShowModal
 * callbacks passed to the DrawingRuns constructor, which pick a printer and copies and then press
 * a button. The tests then check the prompter's messages, the fake log, the current printer and
 * the files under the folder.
 */
#include "document/pdfprinter.h"
#include "support/fakeprinters.h"
#include "support/samplepage.h"
#include "support/testfolder.h"
#include "ui/drawingruns.h"
#include "ui/logosdialog.h"
#include "ui/printdialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace zolb;
using ui::DrawingRuns;
using ui::PrintDialog;
using delivery::Printers;
using Kind = test::FakePrinters::Kind;
using Op = test::FakePrinters::Operation;

namespace {

// Print clicks Command1(0), Cancel clicks Command1(1), and CloseBox closes the window without a
// button.
enum class Answer { Print, Cancel, CloseBox };

// Answers the print dialog as the operator would: a printer, the copies, then a button.
ui::ShowModal printDialogAnswer(Answer answer, const QString &copies = QString(), const QString &printer = QString())
{
    // A null copies string leaves the dialog's own count, and an empty printer keeps its current
    // selection. Note that an empty but non-null "" would still be typed into the box.
    return [=](QDialog &shown) {
        auto *dialog = qobject_cast<PrintDialog *>(&shown);
        QVERIFY(dialog);
        dialog->show();
        if (!printer.isEmpty()) {
            const QList<QListWidgetItem *> items = dialog->printerList()->findItems(printer, Qt::MatchExactly);
            QVERIFY(!items.isEmpty());
            dialog->printerList()->setCurrentItem(items.first());
        }
        if (!copies.isNull())
            dialog->copiesBox()->setText(copies);
        if (answer == Answer::CloseBox)
            dialog->close();
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(answer == Answer::Print ? "Command1(0)" : "Command1(1)"),
                              Qt::LeftButton);
        // Every answer must close the dialog, whichever way it was dismissed.
        QVERIFY(!dialog->isVisible());
    };
}

// Callers expect the route back as the 139 A's and the blank, then "\r\n", then B.
QString longDescription()
{
    // 141 characters whose 140th is a blank: broken after it.
    return QString(139, u'A') + QStringLiteral(" B");
}

// Keeps the Text operations of one copy, with copies numbered from 0, whose text starts with
// prefix.
QList<Op> textsOfDocument(const QList<Op> &log, int document, const QString &prefix)
{
    QList<Op> found;
    for (const Op &op : log)
        if (op.kind == Kind::Text && op.document == document && op.text.startsWith(prefix))
            found << op;
    return found;
}

} // namespace

class TestDrawingRuns : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestFolder> m_folder;
    std::unique_ptr<test::FakePrinters> m_fakes;
    std::unique_ptr<Printers> m_printers;

    ui::Session &session() { return m_folder->session; }
    void setUpFolder(const QStringList &installed = { "HP", "EPSON" }, const QString &defaultName = "HP")
    {
        // The old Printers is dropped first, before the fakes and folder it was built over are
        // replaced. cleanup() keeps the same order.
        m_printers.reset();
        m_folder = std::make_unique<test::TestFolder>();
        QVERIFY(m_folder->isValid());
        QVERIFY(test::writePagePictures(m_folder->path()));
        m_fakes = std::make_unique<test::FakePrinters>(installed, defaultName);
        m_printers = std::make_unique<Printers>(session().ruta, m_fakes->installed());
        session().printers = m_printers.get();
    }

private slots:
    void cleanup()
    {
        m_printers.reset();
        m_fakes.reset();
        m_folder.reset();
    }

    // With no PDF printer installed, the issue page goes to a PDF file named after the page
    // number. The current device returns to HP, and no fake printer receives anything.
    void printIssuePageWritesTheExtractPdfAndGivesTheDeviceBack()
    {
        setUpFolder();
        DrawingRuns runs(session());
        document::datos_extracto page = test::samplePage(2);
        page.destino_ct = longDescription();
        QString route;

        QVERIFY(runs.printIssuePage(page, &route));

        const QString pdf = document::PdfPrinter::filePath(session().ruta, page.nzolb);
        QCOMPARE(pdf, m_folder->file(QStringLiteral("pdf/568000123202401230007.pdf")));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5).startsWith("%PDF"));
        QCOMPARE(m_printers->currentName(), QStringLiteral("HP"));
        QCOMPARE(m_printers->previousName(), document::kPdfPrinterName);
        QCOMPARE(m_fakes->totalDocuments(), 0);
        QCOMPARE(m_folder->prompter.count(), 0);
        QCOMPARE(route, QString(139, u'A') + QStringLiteral(" \r\nB"));
    }

    // When a printer named kPdfPrinterName is installed, the page is sent to it as one document
    // with logo.jpg, and no pdf folder is created.
    void printIssuePagePrefersAnInstalledPdfPrinter()
    {
        const QString receiver = document::kPdfPrinterName;
        setUpFolder({ "HP", receiver }, "HP");
        DrawingRuns runs(session());
        QVERIFY(runs.printIssuePage(test::samplePage()));
        QCOMPARE(m_fakes->documents(receiver), 1);
        QCOMPARE(m_fakes->images(receiver, "logo.jpg").size(), 1);
        QCOMPARE(m_fakes->documents("HP"), 0);
        QCOMPARE(m_printers->currentName(), QStringLiteral("HP"));
        QVERIFY(!QDir(m_folder->file("pdf")).exists());
    }

    void printIssuePageFailureIsReportedAndGivesTheDeviceBack()
    {
        setUpFolder();
        // A missing signature picture makes the issue page fail.
        QVERIFY(QFile::remove(m_folder->file(QStringLiteral("firma.jpg"))));
        DrawingRuns runs(session());
        document::datos_extracto page = test::samplePage();
        QString route;

        QVERIFY(!runs.printIssuePage(page, &route));

        QCOMPARE(m_folder->prompter.texts(), QStringList { QStringLiteral("Impresion Cancelada") });
        QCOMPARE(m_printers->currentName(), QStringLiteral("HP"));
        // On failure the route is returned unchanged, with no line break added.
        QCOMPARE(route, page.destino_ct);
        // No half-written PDF is left where the verification address points.
        const QDir pdf(m_folder->file(QStringLiteral("pdf")));
        QVERIFY(pdf.entryList(QDir::Files).isEmpty());
    }

    void printReprintPrintsEachCopyOnTheChosenPrinter_data()
    {
        QTest::addColumn<QString>("copies");
        QTest::addColumn<int>("documents");
        QTest::newRow("3 copies") << "3" << 3;
        // Zero copies prints nothing, yet the run still counts as success and shows the printed
        // message.
        QTest::newRow("0 copies") << "0" << 0;
    }
    void printReprintPrintsEachCopyOnTheChosenPrinter()
    {
        QFETCH(QString, copies);
        QFETCH(int, documents);
        setUpFolder();
        DrawingRuns runs(session(), nullptr, printDialogAnswer(Answer::Print, copies, "EPSON"));

        QVERIFY(runs.printReprint(test::samplePage()));

        QCOMPARE(m_fakes->documents("EPSON"), documents);
        QCOMPARE(m_fakes->documents("HP"), 0);
        QCOMPARE(m_folder->prompter.texts(), QStringList { QStringLiteral("REGISTRO IMPRESO") });
        QCOMPARE(m_printers->currentName(), QStringLiteral("EPSON")); // stays chosen
        if (documents > 0) {
            const QList<Op> &log = m_fakes->log("EPSON");
            // The paper size is set once before the first copy, and portrait is logged once for
            // the whole run rather than once per copy.
            QCOMPARE(log.first().kind, Kind::PaperSize); // letter before the first copy
            QCOMPARE(log.first().paper, document::PaperSize::Letter);
            QCOMPARE(m_fakes->ofKind("EPSON", Kind::Portrait).size(), 1);
            // Each copy d draws the page number exactly once.
            for (int d = 0; d < documents; ++d)
                QCOMPARE(textsOfDocument(log, d, QStringLiteral("568000123202401230007")).size(), 1);
        }
    }

    void printReprintDrawsLogosOnlyWhenChosen_data()
    {
        QTest::addColumn<int>("logos");
        QTest::newRow("IMPRIMIR LOGOS ticked") << 1;
        QTest::newRow("not ticked") << 0;
    }
    // The flag controls the three logos together. QR.jpg is drawn twice on the page whether or not
    // logos are ticked.
    void printReprintDrawsLogosOnlyWhenChosen()
    {
        QFETCH(int, logos);
        setUpFolder();
        DrawingRuns runs(session(), nullptr, printDialogAnswer(Answer::Print));
        document::datos_extracto page = test::samplePage();
        page.logos = logos == 1;
        QVERIFY(runs.printReprint(page));
        QCOMPARE(m_fakes->documents("HP"), 1);
        for (const char *logo : { "logovigilado.jpg", "logo.jpg", "logomin.jpg" })
            QCOMPARE(m_fakes->images("HP", logo).size(), logos);
        QCOMPARE(m_fakes->images("HP", "QR.jpg").size(), 2);
    }

    void printReprintCancelledPrintsNothingAndSaysNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancelar") << int(Answer::Cancel);
        QTest::newRow("close box") << int(Answer::CloseBox);
    }
    // Both ways of dismissing the dialog open no printer and show no message. The current printer
    // is back on HP even though EPSON was selected.
    void printReprintCancelledPrintsNothingAndSaysNothing()
    {
        QFETCH(int, answer);
        setUpFolder();
        DrawingRuns runs(session(), nullptr, printDialogAnswer(Answer(answer), "4", "EPSON"));
        QVERIFY(!runs.printReprint(test::samplePage())); // logos ticked: still nothing printed
        QCOMPARE(m_fakes->opened("HP") + m_fakes->opened("EPSON"), 0);
        QCOMPARE(m_folder->prompter.count(), 0);
        QCOMPARE(m_printers->currentName(), QStringLiteral("HP"));
    }

    void printReprintBreaksTheScreensDescriptionOnlyInTheFirstCopy()
    {
        setUpFolder();
        DrawingRuns runs(session(), nullptr, printDialogAnswer(Answer::Print, "2"));
        document::datos_extracto page = test::samplePage();
        page.destino_ct = longDescription();
        QString route;
        QVERIFY(runs.printReprint(page, &route));
        QCOMPARE(route, QString(139, u'A') + QStringLiteral(" \r\nB"));
        QCOMPARE(m_fakes->documents("HP"), 2);
        // The page wraps by width: both copies print the same lines, the screen's break or not.
        QStringList copies[2];
        for (int d = 0; d < 2; ++d) {
            for (const Op &op : textsOfDocument(m_fakes->log("HP"), d, QStringLiteral("AAAA")))
                copies[d].append(op.text);
        }
        QVERIFY(copies[0].size() > 1);
        QCOMPARE(copies[1], copies[0]);
        // Dropping the spaces also removes the blank, so the joined text is the 139 A's followed
        // by B, 140 characters.
        QCOMPARE(copies[0].join(QString()).remove(QLatin1Char(' ')), QString(139, u'A') + QLatin1Char('B'));
    }

    void printReprintStopsOnAMissingPicture_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("logos");
        QTest::addColumn<bool>("printed");
        QTest::newRow("signature") << "firma.jpg" << false << false;
        QTest::newRow("logo, logos not ticked") << "logo.jpg" << false << true;
        QTest::newRow("logo, logos ticked") << "logo.jpg" << true << false;
    }
    // A missing signature always stops the print, while a missing logo stops it only when logos
    // are ticked.
    void printReprintStopsOnAMissingPicture()
    {
        QFETCH(QString, missing);
        QFETCH(bool, logos);
        QFETCH(bool, printed);
        setUpFolder();
        QVERIFY(QFile::remove(m_folder->file(missing)));
        DrawingRuns runs(session(), nullptr, printDialogAnswer(Answer::Print, "2"));
        document::datos_extracto page = test::samplePage();
        page.logos = logos;

        QCOMPARE(runs.printReprint(page), printed);

        QCOMPARE(m_fakes->documents("HP"), printed ? 2 : 0);
        QCOMPARE(m_folder->prompter.texts(),
                 QStringList { printed ? QStringLiteral("REGISTRO IMPRESO") : QStringLiteral("Impresion Cancelada") });
        if (!printed) // the copy being drawn is dropped, not printed
            QCOMPARE(m_fakes->ofKind("HP", Kind::Abandon).isEmpty(), false);
    }

    // A copy the page cannot hold names the value, on either run, and nothing reaches the printer.
    void aValueTooLongForThePageIsNamed_data()
    {
        QTest::addColumn<bool>("reprint");
        QTest::newRow("reprint") << true;
        QTest::newRow("issue-time copy") << false;
    }
    void aValueTooLongForThePageIsNamed()
    {
        QFETCH(bool, reprint);
        setUpFolder();
        DrawingRuns runs(session(), nullptr, printDialogAnswer(Answer::Print, "2"));
        document::datos_extracto page = test::samplePage();
        // 400 repetitions of the 8-character "PALABRA " give a 3200-character route.
        page.destino_ct = QStringLiteral("PALABRA ").repeated(400);

        // On the issue-time row the page goes to the PDF file, so no HP document is expected on
        // either row.
        QVERIFY(reprint ? !runs.printReprint(page) : !runs.printIssuePage(page));

        QCOMPARE(m_folder->prompter.texts(),
                 QStringList { QStringLiteral("El RECORRIDO es demasiado largo para la hoja: acórtelo. No se imprimió "
                                              "nada.") });
        QCOMPARE(m_folder->prompter.shown().last().icon, ui::MessageIcon::Critical);
        QCOMPARE(m_fakes->documents("HP"), 0);
    }

    // A reprint on the PDF printer is written under reprintPdfName(), and the issued PDF must keep
    // its bytes. Changing fecha_final makes the reprint differ from the issued page.
    void reprintOnThePdfPrinterKeepsTheIssuedPdf()
    {
        setUpFolder();
        document::datos_extracto page = test::samplePage();
        DrawingRuns issue(session());
        QVERIFY(issue.printIssuePage(page));
        const QString issued = document::PdfPrinter::filePath(session().ruta, page.nzolb);
        // Read before the reprint, so the later comparison shows the reprint did not overwrite the
        // file.
        const QByteArray issuedBytes = [&] { QFile f(issued); f.open(QIODevice::ReadOnly); return f.readAll(); }();

        DrawingRuns reprint(session(), nullptr, printDialogAnswer(Answer::Print, "1", document::kPdfPrinterName));
        page.fecha_final = QDate(2030, 1, 1); // changed on the viewer, never stored
        QVERIFY(reprint.printReprint(page));

        QVERIFY(QFile::exists(document::PdfPrinter::filePath(session().ruta, DrawingRuns::reprintPdfName(page.nzolb))));
        QFile f(issued);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), issuedBytes);
    }

    void askLogosAnswersTheTick_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::newRow("ticked") << true;
        QTest::newRow("not ticked") << false;
    }
    // The logos dialog is frameless, labelled IMPRIMIR LOGOS and starts unticked. askLogos()
    // returns the tick as it stood when Command1 was clicked.
    void askLogosAnswersTheTick()
    {
        QFETCH(bool, tick);
        setUpFolder();
        DrawingRuns runs(session(), nullptr, [tick](QDialog &shown) {
            auto *dialog = qobject_cast<ui::LogosDialog *>(&shown);
            QVERIFY(dialog);
            QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
            dialog->show();
            QCOMPARE(dialog->logosBox()->text(), QStringLiteral("IMPRIMIR LOGOS"));
            QVERIFY(!dialog->logosBox()->isChecked());
            if (tick)
                QTest::mouseClick(dialog->logosBox(), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("Command1"), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(runs.askLogos(), tick);
    }
};

QTEST_MAIN(TestDrawingRuns)
#include "tst_drawingruns.moc"
