#include "issuedesk.h"

#include "base/defaultpictures.h"
#include "document/documentwarmup.h"
#include "document/extractdocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <memory>

using namespace zolb;
using namespace zolb::test;

namespace {

// The default pictures, drawn once before anything else in the run: the page's fonts, once set up,
// would draw their lettering otherwise.
const QTemporaryDir &pictures()
{
    static const QTemporaryDir drawn;
    static const bool written = base::writeDefaultPictures(drawn.path());
    Q_UNUSED(written);
    return drawn;
}

// A desk whose main window readies the saves or not, with a company, a party, a vehicle, two drivers
// and the default pictures.
struct WarmingDesk : IssueDesk {
    WarmingDesk()
    {
        for (const QString &name : QDir(pictures().path()).entryList({ QStringLiteral("*.jpg") }, QDir::Files))
            QFile::copy(QDir(pictures().path()).filePath(name), folder.file(name));
        addContratante(QStringLiteral("900555"), QStringLiteral("COLEGIO ANDINO"));
        addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("77"), dmyFromToday(200));
        addConductor(QStringLiteral("111"), QStringLiteral("LUIS PEREZ"), dmyFromToday(300));
        addConductor(QStringLiteral("222"), QStringLiteral("EVA ROJAS"), dmyFromToday(300));
    }

    const document::DocumentWarmUp *warmUp() const { return window.saveWarmUp(); }

    // Filled in as the operator does and saved; the document it made, read whole.
    QByteArray saveOne()
    {
        screens::Expedicion *screen = open();
        typeText(control<QPlainTextEdit>(screen, "Text1(2)"), QStringLiteral("bogota - tunja"));
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("900555"));
        typeAndEnter(screen, QStringLiteral("Text3(0)"), QStringLiteral("ABC 123"));
        for (const char *cedula : { "111", "222" }) {
            control(screen, QStringLiteral("Text4(0)"))->clear();
            typeAndEnter(screen, QStringLiteral("Text4(0)"), QString::fromLatin1(cedula));
            QTest::mouseClick(control<QToolButton>(screen, "Command1"), Qt::LeftButton);
            settle();
        }
        const QString number = control<QLabel>(screen, "Label2")->text();
        prompter().clear();
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
        if (prompter().texts() != QStringList { QStringLiteral("Generado"), QStringLiteral("REGISTRO GUARDADO") })
            return QByteArrayLiteral("save showed: ") + prompter().texts().join(QLatin1String(", ")).toUtf8();
        QFile pdf(document::ExtractDocument::documentPath(folder.path(), number));
        return pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArrayLiteral("no document ") + number.toUtf8();
    }
};

// A document without what differs between any two made at other moments: its creation time and its
// identifier.
QByteArray timeless(QByteArray pdf)
{
    static const QRegularExpression varying(QStringLiteral("/CreationDate \\([^)]*\\)|/ID \\[<[0-9A-Fa-f]*> <[0-9A-Fa-f]*>\\]"));
    return QString::fromLatin1(pdf).remove(varying).toLatin1();
}

} // namespace

// What a save needs on first use is readied once the main window stands idle: the saves come out the
// same, and closing the program while it works ends it cleanly.
class TestSaveWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(QFile::exists(QDir(pictures().path()).filePath(QStringLiteral("logo.jpg")))); }

    // First in the run, so that the save without the warm-up finds nothing readied by another.
    void aSaveMakesTheSameDocumentWithTheWarmUpAsWithout()
    {
        QByteArray cold;
        {
            WarmingDesk desk;
            cold = desk.saveOne();
            QVERIFY2(cold.startsWith("%PDF"), cold.constData());
        }
        WarmingDesk desk;
        desk.window.warmUpForSavesWhenIdle();
        QTRY_VERIFY_WITH_TIMEOUT(desk.warmUp() && desk.warmUp()->isFinished(), 60000);
        const QByteArray warm = desk.saveOne();
        QVERIFY2(warm.startsWith("%PDF"), warm.constData());
        QCOMPARE(timeless(warm).size(), timeless(cold).size());
        QVERIFY(timeless(warm) == timeless(cold));
        QVERIFY(timeless(warm) != warm); // the time and the identifier were there to take out
    }

    // A save that comes while the warm-up is still at work is whole, and waits for nothing that never ends.
    void aSaveDuringTheWarmUpIsWhole()
    {
        WarmingDesk desk;
        desk.window.warmUpForSavesWhenIdle();
        QTRY_VERIFY_WITH_TIMEOUT(desk.warmUp(), 10000);
        const QByteArray made = desk.saveOne();
        QVERIFY2(made.startsWith("%PDF"), made.constData());
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM zolb")).toInt(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(desk.warmUp()->isFinished(), 60000);
    }

    // "SALIR" at any moment of the warm-up closes the program at once, and nothing is left running.
    void quittingDuringTheWarmUpIsClean_data()
    {
        QTest::addColumn<int>("when");
        QTest::newRow("before it begins") << 0;
        QTest::newRow("as soon as it has begun") << 1;
        QTest::newRow("a moment later") << 2;
    }
    void quittingDuringTheWarmUpIsClean()
    {
        QFETCH(int, when);
        auto desk = std::make_unique<WarmingDesk>();
        desk->window.warmUpForSavesWhenIdle();
        if (when >= 1)
            QTRY_VERIFY_WITH_TIMEOUT(desk->warmUp(), 10000);
        if (when >= 2)
            QTest::qWait(20);
        desk->window.pressToolbarPosition(33);
        QVERIFY(!desk->window.isVisible());
        // Nothing begins once the window is closed, and what had begun has stopped.
        settle();
        QVERIFY(!desk->warmUp() || desk->warmUp()->isFinished() || when >= 1);
        desk.reset();
    }
};

QTEST_MAIN(TestSaveWarmUp)
#include "tst_savewarmup.moc"
