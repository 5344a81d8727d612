// Printing on installed printers of a real CUPS server: a job the print system refuses is a failure
// the operator reads, with the printer's own reason; only an accepted one is "REGISTRO IMPRESO".
#include "delivery/printers.h"
#include "screens/delivery/reverso.h"
#include "support/cupsserver.h"
#include "support/samplepage.h"
#include "support/testfolder.h"
#include "ui/drawingruns.h"
#include "ui/printdialog.h"
#include "ui/systemprinters.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace zolb;

namespace {

// The sample page's number, which must appear in the text extracted from the PDF the queue writes.
const QString kNumber = QStringLiteral("568000123202401230007");
const QString kPrinted = QStringLiteral("REGISTRO IMPRESO");
// The first message the back-side screen shows, before any outcome message.
const QString kPrepare = QStringLiteral("Prepare las Hojas y Presione Aceptar");
// The reason the RECHAZA queue is given for rejecting jobs. A refused print must repeat it to the
// operator.
const QString kReason = QStringLiteral("Bandeja 2 sin papel");

// Picks the printer and the copies in the print dialog; `meanwhile` runs while it is open, after
// the printer list was read.
ui::ShowModal printDialogAnswer(const QString &printer, const QString &copies, std::function<void()> meanwhile)
{
    // A failing QVERIFY here only returns from the lambda, but it still marks the test failed.
    // Command1(0) is the button that prints.
    return [=](QDialog &shown) {
        auto *dialog = qobject_cast<ui::PrintDialog *>(&shown);
        QVERIFY(dialog);
        dialog->show();
        const QList<QListWidgetItem *> items = dialog->printerList()->findItems(printer, Qt::MatchExactly);
        QVERIFY2(!items.isEmpty(), qPrintable(printer));
        dialog->printerList()->setCurrentItem(items.first());
        dialog->copiesBox()->setText(copies);
        // Runs after a printer is selected, so a queue removed here was still listed when the
        // dialog read the printers.
        if (meanwhile)
            meanwhile();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("Command1(0)")), Qt::LeftButton);
    };
}

// Waits up to 30 s and returns only standard output. A tool that fails gives an empty string, and
// the callers' contains() checks then fail with that output printed.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

class TestCupsPrinting : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every test function, so job counts accumulate
    // across rows.
    std::unique_ptr<test::CupsServer> m_server;
    // Becomes TMPDIR, so the job folders the printing code creates land where jobFolders() looks.
    QTemporaryDir m_temp;

    // The private folders of the jobs on their way: none once a print is over.
    QStringList jobFolders() const
    {
        return QDir(m_temp.path()).entryList({ QStringLiteral("zolb-impresion-*") }, QDir::AllEntries | QDir::Hidden);
    }
    // An accepted print returns at once, because its callers check success themselves. A refusal
    // must show exactly one message that names the printer and says "no se imprimió", never
    // kPrinted.
    void checkOutcome(const QStringList &shown, bool accepted, const QString &printer)
    {
        if (accepted)
            return;
        QCOMPARE(shown.size(), 1);
        QVERIFY2(!shown.first().contains(kPrinted), qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(printer), qPrintable(shown.first()));
        QVERIFY2(shown.first().contains(QStringLiteral("no se imprimió")), qPrintable(shown.first()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        m_server = std::make_unique<test::CupsServer>();
        // The packages are part of the test setup: a server that does not start is a failure.
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
        // OFICINA accepts jobs, RECHAZA is set to reject them below, and RETIRADA is deleted while
        // the dialog is open.
        for (const char *queue : { "OFICINA", "RECHAZA", "RETIRADA" })
            QVERIFY2(m_server->addQueue(QString::fromLatin1(queue)), qPrintable(m_server->error()));
        QVERIFY2(m_server->rejectJobs(QStringLiteral("RECHAZA"), kReason), qPrintable(m_server->error()));
        // Set after the server was started, so only this process and any children it starts later
        // see the new TMPDIR.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    }
    void cleanupTestCase() { m_server.reset(); }

    void reprint_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("removedWhileOpen");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("reason"); // what the failure message must say besides the printer
        QTest::newRow("accepting queue") << "OFICINA" << false << true << QString();
        QTest::newRow("queue rejecting jobs") << "RECHAZA" << false << false << kReason;
        QTest::newRow("queue removed after the list was read")
            << "RETIRADA" << true << false << QStringLiteral("ya no está instalada");
    }
    void reprint()
    {
        QFETCH(QString, printer);
        QFETCH(bool, removedWhileOpen);
        QFETCH(bool, accepted);
        QFETCH(QString, reason);
        test::TestFolder folder;
        QVERIFY(folder.isValid());
        QVERIFY(test::writePagePictures(folder.path()));
        delivery::Printers printers(folder.session.ruta, zolb::ui::systemPrinters); // the printers this machine's CUPS lists
        folder.session.printers = &printers;
        // Counting before printing keeps jobs from earlier rows out of the comparison.
        const int before = m_server->completedJobs(printer);
        // The dialog always asks for 2 copies, which is why an accepted row expects lastCopies() 2
        // and two completed jobs.
        ui::DrawingRuns runs(folder.session, nullptr, printDialogAnswer(printer, QStringLiteral("2"), [&] {
            if (removedWhileOpen)
                QVERIFY2(m_server->removeQueue(printer), qPrintable(m_server->error()));
        }));

        QCOMPARE(runs.printReprint(test::samplePage()), accepted);

        const QStringList shown = folder.prompter.texts();
        checkOutcome(shown, accepted, printer);
        // Checked in both outcomes: a refused job must remove its folder too.
        QVERIFY(jobFolders().isEmpty());
        if (!accepted) {
            QVERIFY2(shown.first().contains(reason), qPrintable(shown.first()));
            // A refused print counts no copies at all, not the 2 that were requested.
            QCOMPARE(runs.lastCopies(), 0);
            return;
        }
        QCOMPARE(shown, QStringList { kPrinted });
        QCOMPARE(runs.lastCopies(), 2);
        // One job per copy; the queue writes the last one's document as it came.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->completedJobs(printer), before + 2, 20000);
        const QString output = m_server->outputFile(printer);
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The queue's output is PDF, so the first bytes must be the %PDF signature.
        QVERIFY(file.read(5).startsWith("%PDF"));
        const QString text = runTool(QStringLiteral("pdftotext"), { output, QStringLiteral("-") });
        QVERIFY2(text.contains(kNumber), qPrintable(text));
        // "Carta" in the dialog: letter paper.
        const QString info = runTool(QStringLiteral("pdfinfo"), { output });
        // US Letter is 8.5 x 11 inches, and at 72 points per inch that is 612 x 792.
        QVERIFY2(info.contains(QStringLiteral("612 x 792 pts")), qPrintable(info));
    }

    void backSide_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepting queue") << "OFICINA" << true;
        QTest::newRow("queue rejecting jobs") << "RECHAZA" << false;
    }
    void backSide()
    {
        QFETCH(QString, printer);
        QFETCH(bool, accepted);
        test::TestFolder folder(test::TestFolder::WithPictures);
        QVERIFY(folder.isValid());
        delivery::Printers printers(folder.session.ruta, zolb::ui::systemPrinters);
        folder.session.printers = &printers;
        // The back-side screen shows no print dialog, so the printer must be chosen before the
        // click.
        QVERIFY(printers.selimpresora(printer));
        const int before = m_server->completedJobs(printer);
        screens::Reverso screen(folder.session);
        screen.show();

        // Command1 starts the back-side print, and kPrepare is expected before anything else.
        QTest::mouseClick(screen.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);

        QStringList shown = folder.prompter.texts();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.takeFirst(), kPrepare);
        QVERIFY(jobFolders().isEmpty());
        if (accepted) {
            QCOMPARE(shown, QStringList());
            QTRY_COMPARE_WITH_TIMEOUT(m_server->completedJobs(printer), before + 1, 20000);
            // The queue holds Letter paper and nobody chose another: the sheet goes on Letter.
            const QString info = runTool(QStringLiteral("pdfinfo"), { m_server->outputFile(printer) });
            QVERIFY2(info.contains(QStringLiteral("612 x 792 pts")), qPrintable(info));
        } else {
            checkOutcome(shown, accepted, printer);
            QVERIFY2(shown.first().contains(kReason), qPrintable(shown.first()));
            // Checked at once, because a rejected job never completes and there is nothing to wait
            // for.
            QCOMPARE(m_server->completedJobs(printer), before);
        }
    }
};

QTEST_MAIN(TestCupsPrinting)
#include "tst_cupsprinting.moc"
