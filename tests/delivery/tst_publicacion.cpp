/*
 * Runs publication end to end from the main window. It writes a zolb.ini whose destination folder
 * does not yet exist, one stored pdf, a PublicationService hung on the session, and a MainWindow
 * whose status label follows waitingChanged. The failed publish must show one waiting document.
 * Clicking the label then opens the Publicacion screen, whose pendientes table lists the number
 * and the error. After the folder is created, reintentar must empty the queue, disable itself and
 * deliver the same bytes.
 */
#include "delivery/publicationservice.h"
#include "screens/delivery/publicacion.h"
#include "shell/mainwindow.h"
#include "support/testfolder.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QtTest>

using namespace zolb;

// The operator sees how many documents wait, opens their list from the main window, reads why
// they failed, corrects the site and retries.
class tst_Publicacion : public QObject
{
    Q_OBJECT

private slots:
    void listsTheWaitingDocumentsAndRetries();
};

void tst_Publicacion::listsTheWaitingDocumentsAndRetries()
{
    test::TestFolder folder;
    QVERIFY(folder.isValid());
    // The temporary directory exists, but the zolb folder inside it is left uncreated so that the
    // first publish fails.
    QTemporaryDir site;
    const QString missing = QDir(site.path()).filePath(QStringLiteral("zolb"));
    {
        QSettings ini(folder.file(QStringLiteral("zolb.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("publicacion/destino"), QUrl::fromLocalFile(missing).toString());
    }
    const QString number = QStringLiteral("208003414202600120001");
    QDir(folder.path()).mkpath(QStringLiteral("pdf"));
    const QByteArray bytes("%PDF-1.4 documento de prueba");
    {
        QFile pdf(folder.file(QStringLiteral("pdf/%1.pdf").arg(number)));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write(bytes);
    }

    // The service is put in the session before the window is built from that session.
    delivery::PublicationService service(folder.session.database, folder.path());
    folder.session.publication = &service;
    shell::MainWindow window(folder.session);
    folder.session.screens = &window;
    window.registerScreen(ui::ScreenId::Publicacion, [](ui::Session &s) { return new screens::Publicacion(s); });
    connect(&service, &delivery::PublicationService::waitingChanged, &window, &shell::MainWindow::setPublicationsWaiting);
    // Set once by hand from the current count, because the connection only carries later changes.
    window.setPublicationsWaiting(service.waitingCount());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    service.publish(number);
    // publish() returns before the work ends, so the test polls isBusy() for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!service.isBusy(), 20000);
    QLabel *state = window.publicationState();
    QVERIFY(state);
    QVERIFY2(state->text().contains(QStringLiteral("Documentos por publicar: 1")), qPrintable(state->text()));

    QTest::mouseClick(state, Qt::LeftButton, {}, state->contentsRect().center());
    // The screen is looked up by polling, since it may appear only after events are processed.
    QTRY_VERIFY(window.findScreen(ui::ScreenId::Publicacion));
    QWidget *screen = window.findScreen(ui::ScreenId::Publicacion);
    auto *list = screen->findChild<QTableWidget *>(QStringLiteral("pendientes"));
    QVERIFY(list);
    QCOMPARE(list->rowCount(), 1);
    QCOMPARE(list->item(0, 0)->text(), number);
    // Column 2 holds the recorded error, expected to say that the folder does not exist.
    QVERIFY2(list->item(0, 2)->text().contains(QStringLiteral("no existe")), qPrintable(list->item(0, 2)->text()));

    // The office creates the folder the sync client uploads, then retries.
    QVERIFY(QDir().mkpath(missing));
    auto *retry = screen->findChild<QPushButton *>(QStringLiteral("reintentar"));
    QVERIFY(retry && retry->isEnabled());
    QTest::mouseClick(retry, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(list->rowCount(), 0, 20000);
    QVERIFY(state->text().contains(QStringLiteral("Documentos por publicar: 0")));
    QVERIFY(!retry->isEnabled());
    QFile published(QDir(missing).filePath(number + QStringLiteral(".pdf")));
    QVERIFY(published.open(QIODevice::ReadOnly));
    QCOMPARE(published.readAll(), bytes);
    // folder was declared before service and is destroyed after it, so the session's pointer is
    // cleared rather than left pointing at a destroyed service.
    folder.session.publication = nullptr;
}

QTEST_MAIN(tst_Publicacion)
#include "tst_publicacion.moc"
