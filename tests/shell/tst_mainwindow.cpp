/*
 * Tests the main window built on a TestFolder's session. It checks four things: that the workspace
 * background reads JPEG files as Qt does, the toolbar's layout and DPI-scaled sizes, that start-up
 * works without pictures, and how screens open. Screens are given to the window through
 * registerScreen as factories that run when a toolbar position is pressed. A screen stays in a
 * maximized MDI subwindow until it is closed. makeScreen counts each factory run, so a test can
 * tell a screen created afresh from an open one brought to the front.
 */
#include "base/defaultpictures.h"
#include "shell/largepicture.h"
#include "shell/mainwindow.h"
#include "support/testfolder.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace zolb;

namespace {

// A screen that counts how often it was created, as a load procedure would run.
QWidget *makeScreen(const QString &caption, int *created)
{
    // The count goes up once per factory run, so comparing it before and after a button press
    // shows whether a new screen was built.
    ++*created;
    // A QLineEdit keeps typed text, which lets a test prove that reopening hands back the same
    // widget with its content.
    auto *screen = new QLineEdit;
    screen->setWindowTitle(caption);
    return screen;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // The workspace's background is decoded straight by libjpeg: it must come out as Qt reads it, and
    // whatever it does not take (other colour models, damaged or foreign files) goes to Qt's reader.
    void largePicturesReadAsQtReadsThem_data()
    {
        // readDirectly is whether readLargeJpeg must decode the bytes itself; false means it
        // returns a null image and the window falls back to QImageReader.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readDirectly");
        // Varied channels make a pixel mismatch show up; for example pixel (10, 100) is qRgb(10,
        // 300 % 256 = 44, 1000 % 256 = 232).
        QImage colour(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < colour.height(); ++y)
            for (int x = 0; x < colour.width(); ++x)
                colour.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x * y) % 256));
        // Encodes into memory through QBuffer; passing "PNG" gives bytes that are no JPEG, later
        // saved under a .jpg name.
        auto encoded = [](const QImage &image, const char *format = "JPG") {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        const QByteArray jpeg = encoded(colour);
        QTest::newRow("colour") << jpeg << true;
        QTest::newRow("grey") << encoded(colour.convertToFormat(QImage::Format_Grayscale8)) << true;
        // Half a stream is still expected to decode directly, while the 200-byte header alone is
        // expected to give a null image.
        QTest::newRow("cut in half") << jpeg.left(jpeg.size() / 2) << true;
        QTest::newRow("header only") << jpeg.left(200) << false;
        QTest::newRow("a PNG named .jpg") << encoded(colour, "PNG") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void largePicturesReadAsQtReadsThem()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readDirectly);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fondo1.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        const QImage direct = shell::readLargeJpeg(path);
        QCOMPARE(!direct.isNull(), readDirectly);
        const QImage byQt = QImageReader(path).read();
        // Pixels are compared only when Qt also reads the file; Qt's result is converted to RGB32
        // before comparing with the direct image.
        if (readDirectly && !byQt.isNull()) {
            QCOMPARE(direct.size(), byQt.size());
            QCOMPARE(direct, byQt.convertToFormat(QImage::Format_RGB32));
        }

        // The window shows what either reader made of it, and a file neither reads leaves the colour.
        test::TestFolder folder;
        QVERIFY(QFile::copy(path, folder.file(QStringLiteral("fondo1.jpg"))));
        // The window picks up fondo1.jpg from the folder while it is constructed, so the texture
        // can be checked without showing it.
        shell::MainWindow window(folder.session);
        const QImage shown = window.mdiArea()->background().textureImage();
        // If neither reader produced an image, the background must have no texture image at all.
        const QImage expected = readDirectly ? direct : byQt;
        QCOMPARE(shown.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    }

    void toolbarHasItsPositionsTooltipsAndIcons()
    {
        test::TestFolder folder(test::TestFolder::WithPictures);
        QVERIFY(folder.isValid());
        shell::MainWindow window(folder.session);
        QCOMPARE(window.windowTitle(), QStringLiteral("GENERACION DEL ZOLB"));
        const QList<QAction *> actions = window.toolBar()->actions();
        // Positions count from 1, so position p is actions.at(p - 1) and the last position equals
        // the number of actions.
        QCOMPARE(actions.size(), shell::MainWindow::kToolbarPositions);
        // Only these ten positions carry buttons; every other position must be a separator.
        const QMap<int, QString> tooltips { { 2, "CREACION ZOLB" }, { 4, "CONTRATANTE" }, { 6, "CONDUCTORES" },
                                            { 8, "VEHICULOS" },     { 10, "EMPRESA" },   { 12, "VENCIMIENTOS" },
                                            { 14, "LIBRO DE EXTRACTOS" }, { 29, "IMPRIMIR REVERSO" },
                                            { 31, "CONSULTAS" },    { 33, "SALIR" } };
        for (int position = 1; position <= shell::MainWindow::kToolbarPositions; ++position) {
            QAction *action = actions.at(position - 1);
            if (!tooltips.contains(position)) {
                QVERIFY2(action->isSeparator(), qPrintable(QString::number(position)));
                continue;
            }
            QCOMPARE(action->toolTip(), tooltips.value(position));
            QVERIFY(!action->icon().isNull());
            // toolbarAction must return the very action found at that index, not a copy.
            QCOMPARE(window.toolbarAction(position), action);
        }
        // At 96 dpi this is qRound(785 * 96 / 1440.0) = qRound(52.33) = 52, so the button is 52 by
        // 52 pixels.
        const int size = qRound(785 * window.logicalDpiX() / 1440.0);
        QCOMPARE(window.toolBar()->widgetForAction(window.toolbarAction(2))->size(), QSize(size, size));
        // At 96 dpi the window comes to 1189 by 800 pixels (17835 * 96 / 1440 and 12000 * 96 /
        // 1440).
        QCOMPARE(window.size(), QSize(qRound(17835 * window.logicalDpiX() / 1440.0), qRound(12000 * window.logicalDpiX() / 1440.0)));
    }

    void missingPicturesDoNotStopStartUp()
    {
        test::TestFolder folder; // no pictures at all
        shell::MainWindow window(folder.session);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // With no picture files the button simply has no icon, and the window is still exposed.
        QVERIFY(window.toolbarAction(2)->icon().isNull());
    }

    void eachScreenExistsAtMostOnce()
    {
        test::TestFolder folder;
        shell::MainWindow window(folder.session);
        int created = 0;
        window.registerScreen(ui::ScreenId::Conductores,
                              [&](ui::Session &) { return makeScreen(QStringLiteral("DATOS CONDUCTORES"), &created); });
        window.registerScreen(ui::ScreenId::Vehiculos, [&](ui::Session &) { return makeScreen(QStringLiteral("DATOS BUSES"), &created); });
        window.show();

        // Position 6 is CONDUCTORES, so this runs the factory registered for
        // ui::ScreenId::Conductores.
        window.toolbarAction(6)->trigger();
        auto *drivers = qobject_cast<QLineEdit *>(window.findScreen(ui::ScreenId::Conductores));
        QVERIFY(drivers);
        drivers->setText(QStringLiteral("TYPED"));
        // A newly opened screen fills its subwindow maximized, and the subwindow takes the
        // widget's window title.
        QVERIFY(window.mdiArea()->activeSubWindow()->isMaximized());
        QCOMPARE(window.mdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("DATOS CONDUCTORES"));

        window.toolbarAction(8)->trigger();
        QCOMPARE(window.mdiArea()->activeSubWindow()->widget(), window.findScreen(ui::ScreenId::Vehiculos));

        // Asked again: the open one comes to the front with what it holds.
        QTest::mouseClick(window.toolBar()->widgetForAction(window.toolbarAction(6)), Qt::LeftButton);
        QCOMPARE(created, 2);
        QCOMPARE(window.mdiArea()->activeSubWindow()->widget(), drivers);
        QCOMPARE(drivers->text(), QStringLiteral("TYPED"));
        QCOMPARE(window.mdiArea()->subWindowList().size(), 2);

        // Closed, it is created afresh.
        window.closeScreen(ui::ScreenId::Conductores);
        // findScreen must forget the screen as soon as it is closed, even while the widget still
        // awaits deleteLater.
        QVERIFY(!window.findScreen(ui::ScreenId::Conductores)); // gone at once, before its deferred deletion
        window.pressToolbarPosition(6);
        QCOMPARE(created, 3);
        // The fresh widget starts empty, which shows the factory ran again instead of reusing the
        // old one.
        QVERIFY(qobject_cast<QLineEdit *>(window.findScreen(ui::ScreenId::Conductores))->text().isEmpty());

        // Separators and screens not built into the program do nothing.
        window.pressToolbarPosition(1);
        window.pressToolbarPosition(20);
        window.pressToolbarPosition(2);
        QCOMPARE(window.mdiArea()->subWindowList().size(), 2);
    }

    void salirClosesEveryScreenWithoutAQuestion()
    {
        test::TestFolder folder;
        shell::MainWindow window(folder.session);
        int created = 0;
        window.registerScreen(ui::ScreenId::Conductores, [&](ui::Session &) { return makeScreen(QStringLiteral("A"), &created); });
        window.registerScreen(ui::ScreenId::Consulta, [&](ui::Session &) { return makeScreen(QStringLiteral("B"), &created); });
        window.show();
        window.pressToolbarPosition(6);
        window.pressToolbarPosition(31);
        // QPointer turns null once the widget is deleted, which lets QTRY_VERIFY below wait out
        // the deferred deletion.
        QPointer<QWidget> first = window.findScreen(ui::ScreenId::Conductores);
        window.toolbarAction(33)->trigger();
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(!first);
        // A prompter count of zero proves SALIR closed the screens without asking anything.
        QCOMPARE(folder.prompter.count(), 0);
    }

    void withoutDatabaseOnlyTheBackSideAndSalirWork()
    {
        test::TestFolder folder;
        shell::MainWindow window(folder.session);
        int created = 0;
        window.registerScreen(ui::ScreenId::Conductores, [&](ui::Session &) { return makeScreen(QStringLiteral("A"), &created); });
        window.registerScreen(ui::ScreenId::Reverso, [&](ui::Session &) { return makeScreen(QStringLiteral("R"), &created); });
        // With the database unavailable, CONDUCTORES builds nothing, while IMPRIMIR REVERSO at
        // position 29 still opens and SALIR stays enabled.
        window.setDatabaseAvailable(false);
        window.pressToolbarPosition(6);
        QCOMPARE(created, 0);
        window.pressToolbarPosition(29);
        QCOMPARE(created, 1);
        QVERIFY(window.toolbarAction(33)->isEnabled());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
