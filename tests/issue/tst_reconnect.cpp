#include "issuedesk.h"

#include "base/defaultpictures.h"
#include "issue/columnvalues.h"
#include "issue/numbering.h"
#include "screens/reference/empresa.h"
#include "query/extractsearch.h"
#include "store/actlog.h"
#include "store/datasource.h"
#include "store/dialect.h"
#include "store/extractrecord.h"
#include "store/reconnect.h"
#include "support/pgserver.h"
#include "support/sampleextract.h"

#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QToolButton>

using namespace zolb;
using namespace zolb::test;

namespace {

enum class Read { Party, Vehicle, Driver, PlateList, Company, Consecutive, Search, Viewer };

// A desk with a company, one party, one vehicle, one driver, a counter and one stored extract.
struct ServerDesk : IssueDesk {
    ServerDesk()
    {
        base::writeDefaultPictures(folder.path());
        addContratante(QStringLiteral("900555"), QStringLiteral("COLEGIO ANDINO"));
        addVehiculo(QStringLiteral("ABC 123"), QStringLiteral("77"), dmyFromToday(200));
        addConductor(QStringLiteral("111"), QStringLiteral("LUIS PEREZ"), dmyFromToday(300));
        setCounter(QStringLiteral("0006"));
        QSqlError error;
        if (!store::insertExtract(session().database, sampleExtract(), &error))
            qWarning("%s", qPrintable(error.text()));
    }

    // What the read gives, as the screens ask for it; nothing when it failed.
    std::optional<QString> read(Read read)
    {
        const store::Database &database = session().database;
        auto lookUp = [&](const char *table, const char *field, const char *key, const char *shown) -> std::optional<QString> {
            store::DataSource source(database);
            source.setRecordSource(store::RecordSource::whereEquals(QLatin1String(table), QLatin1String(field),
                                                                    QString::fromUtf8(key)));
            if (!source.refresh())
                return std::nullopt;
            return source.text(QLatin1String(shown));
        };
        switch (read) {
        case Read::Party:
            return lookUp("contratante", "nit", "900555", "razon");
        case Read::Vehicle:
            return lookUp("vehiculos", "placa", "ABC 123", "num_int");
        case Read::Driver:
            return lookUp("conductores", "cedula", "111", "nombre");
        case Read::PlateList: {
            const auto plates = store::columnTexts(database, store::RecordSource::wholeTable(QStringLiteral("vehiculos")),
                                                   QStringLiteral("placa"));
            return plates ? std::optional<QString>(plates->join(u',')) : std::nullopt;
        }
        case Read::Company: {
            store::DataSource empresa(database);
            const auto ids = issue::readCompanyIds(empresa);
            return ids ? std::optional<QString>(ids->officeCode + ids->resolution + ids->shortYear) : std::nullopt;
        }
        case Read::Consecutive: {
            store::DataSource counter(database);
            counter.setRecordSource(store::RecordSource::wholeTable(QStringLiteral("cextracto")));
            return issue::readNextConsecutive(counter);
        }
        case Read::Search: {
            const auto hits = query::ExtractSearch(database).byPlate(QStringLiteral("ABC 123"));
            return hits && !hits->isEmpty() ? std::optional<QString>(hits->first().nzolb) : std::nullopt;
        }
        case Read::Viewer: {
            const store::ExtractLookup found = store::lookUpExtract(database, sampleExtract().nzolb);
            return found.record ? std::optional<QString>(found.record->contratante) : std::nullopt;
        }
        }
        return std::nullopt;
    }

    QString server() const { return QStringLiteral("%1:%2").arg(PgServer::shared().host()).arg(PgServer::shared().port()); }
};

// The server stopped for the scope of a guard, and started again whatever the test's outcome.
[[nodiscard]] auto serverDown()
{
    const bool stopped = PgServer::shared().stop();
    if (!stopped)
        qWarning("%s", qPrintable(PgServer::shared().error()));
    return qScopeGuard([] {
        if (!PgServer::shared().isRunning())
            PgServer::shared().start();
    });
}

bool restartServer()
{
    return PgServer::shared().stop() && PgServer::shared().start();
}

} // namespace

Q_DECLARE_METATYPE(Read)

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestFolder::onServer())
            QSKIP("a server's connection is what is lost here: the PostgreSQL run covers it");
        QVERIFY2(PgServer::shared().isRunning(), qPrintable(PgServer::shared().error()));
    }

    // The server restarts while the program stands idle: every read of the program is answered at once,
    // on a connection made again, and the operator is told nothing.
    void everyReadIsAnsweredAfterTheServerRestarted_data()
    {
        QTest::addColumn<Read>("read");
        QTest::addColumn<QString>("answer");
        QTest::newRow("party by NIT") << Read::Party << QStringLiteral("COLEGIO ANDINO");
        QTest::newRow("vehicle by plate") << Read::Vehicle << QStringLiteral("77");
        QTest::newRow("driver by cedula") << Read::Driver << QStringLiteral("LUIS PEREZ");
        QTest::newRow("plate list") << Read::PlateList << QStringLiteral("ABC 123");
        QTest::newRow("company") << Read::Company << QStringLiteral("208003414");
        QTest::newRow("consecutive") << Read::Consecutive << QStringLiteral("0007");
        QTest::newRow("query search") << Read::Search << sampleExtract().nzolb;
        QTest::newRow("viewer") << Read::Viewer << sampleExtract().contratante;
    }
    void everyReadIsAnsweredAfterTheServerRestarted()
    {
        QFETCH(Read, read);
        ServerDesk desk;
        QTEST(desk.read(read).value_or(QStringLiteral("(falló)")), "answer");
        QVERIFY2(restartServer(), qPrintable(PgServer::shared().error()));

        QTEST(desk.read(read).value_or(QStringLiteral("(falló)")), "answer");
        QCOMPARE(desk.prompter().texts(), QStringList());
    }

    // With the server down a key typed into the issue screen cannot be looked up: the operator reads that the
    // server (by name and port) cannot be reached, is never offered to create the record, and finds it once the
    // server is back by leaving the box again.
    void aLookupWithTheServerDownNamesItAndOffersNoCreation_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("filledBox");
        QTest::addColumn<QString>("filled");
        QTest::newRow("party by NIT") << "Text2(0)" << "900555" << "Nuevo Cliente, Desea Crearlo S/N" << "Text2(1)"
                                      << "COLEGIO ANDINO";
        QTest::newRow("vehicle by plate") << "Text3(0)" << "ABC 123" << "Nuevo Vehiculo, Desea Crearlo S/N" << "Text3(2)"
                                          << "CHEVROLET";
        QTest::newRow("driver by cedula") << "Text4(0)" << "111" << "Nuevo Conductor, Desea Crearlo S/N" << "Text4(1)"
                                          << "LUIS PEREZ";
    }
    void aLookupWithTheServerDownNamesItAndOffersNoCreation()
    {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(QString, question);
        QFETCH(QString, filledBox);
        QFETCH(QString, filled);
        ServerDesk desk;
        screens::Expedicion *screen = desk.open();
        QVERIFY(screen);
        desk.prompter().clear();
        {
            const auto down = serverDown();
            typeAndEnter(screen, box, key);
            QTRY_VERIFY(desk.prompter().count() > 0);
            settle();
            const QStringList texts = desk.prompter().texts();
            QVERIFY2(!texts.contains(question), qPrintable(texts.join(u'|')));
            QCOMPARE(desk.prompter().unanswered(), 0);
            for (const QString &text : texts) {
                QVERIFY2(text.contains(desk.server()), qPrintable(text));
                QVERIFY2(!text.contains(QStringLiteral("no es un número")), qPrintable(text));
            }
            QCOMPARE(control(screen, box)->text(), key);
            QCOMPARE(control(screen, filledBox)->text(), QString());
            QTRY_COMPARE(focusedName(), box);
        }
        QVERIFY(PgServer::shared().isRunning());

        desk.prompter().clear();
        typeAndEnter(screen, box, QString());
        QTRY_COMPARE(control(screen, filledBox)->text(), filled);
        QVERIFY2(!desk.prompter().texts().contains(question), qPrintable(desk.prompter().texts().join(u'|')));
    }

    // After an outage, whether it came while the screen was idle or at GRABAR itself, the next GRABAR saves
    // without the program being started again.
    void grabarAfterAnOutageSaves_data()
    {
        QTest::addColumn<bool>("downAtGrabar");
        QTest::newRow("restarted while idle") << false;
        QTest::newRow("down at GRABAR") << true;
    }
    void grabarAfterAnOutageSaves()
    {
        QFETCH(bool, downAtGrabar);
        ServerDesk desk;
        screens::Expedicion *screen = desk.open();
        typeText(control<QPlainTextEdit>(screen, "Text1(2)"), QStringLiteral("bogota - tunja"));
        typeAndEnter(screen, QStringLiteral("Text2(0)"), QStringLiteral("900555"));
        typeAndEnter(screen, QStringLiteral("Text3(0)"), QStringLiteral("ABC 123"));
        typeAndEnter(screen, QStringLiteral("Text4(0)"), QStringLiteral("111"));
        QTest::mouseClick(control<QToolButton>(screen, "Command1"), Qt::LeftButton);
        settle();
        const QString number = control<QLabel>(screen, "Label2")->text();
        QVERIFY(number.endsWith(QStringLiteral("0007")));
        auto stored = [&desk, &number] {
            return desk.folder.scalar(QStringLiteral("SELECT count(*) FROM zolb WHERE nzolb = ?"), { number }).toInt();
        };
        if (downAtGrabar) {
            const auto down = serverDown();
            desk.prompter().clear();
            QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
            settle();
            QVERIFY(!desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")));
        } else {
            QVERIFY2(restartServer(), qPrintable(PgServer::shared().error()));
        }
        QVERIFY(PgServer::shared().isRunning());
        QCOMPARE(stored(), 0);

        desk.prompter().clear();
        QTest::mouseClick(control<QPushButton>(screen, "Grabar"), Qt::LeftButton);
        settle();
        QVERIFY2(desk.prompter().texts().contains(QStringLiteral("REGISTRO GUARDADO")),
                 qPrintable(desk.prompter().texts().join(u'|')));
        QCOMPARE(stored(), 1);
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT consecutivo FROM cextracto")).toString(), QStringLiteral("0007"));
    }

    // The company screen opened while the server was down read no company: saving it once the server is back
    // edits the stored company rather than adding a second one beside it.
    void aCompanyThatCouldNotBeReadIsNotStoredTwice()
    {
        ServerDesk desk;
        desk.window.registerScreen(ui::ScreenId::Empresa, [](ui::Session &s) { return new screens::Empresa(s); });
        QWidget *screen = nullptr;
        desk.prompter().clear();
        {
            const auto down = serverDown();
            screen = desk.window.showScreen(ui::ScreenId::Empresa);
            settle();
            QVERIFY(screen);
            QVERIFY(desk.prompter().count() > 0);
            for (const QString &text : desk.prompter().texts())
                QVERIFY2(text.contains(desk.server()), qPrintable(text));
        }
        const QString typed[] = { QStringLiteral("900123"), QStringLiteral("TRANSPORTES RENOVADOS"), QStringLiteral("0034") };
        for (int i = 0; i < 3; ++i)
            screen->findChild<QLineEdit *>(QStringLiteral("Text1(%1)").arg(i))->setText(typed[i]);
        screen->findChild<QComboBox *>(QStringLiteral("Combo2"))->setEditText(QStringLiteral("2014"));
        QTest::mouseClick(screen->findChild<QPushButton *>(QStringLiteral("Command1(0)")), Qt::LeftButton);
        settle();
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT count(*) FROM empresa")).toInt(), 1);
        QCOMPARE(desk.folder.scalar(QStringLiteral("SELECT razon FROM empresa")).toString(), typed[1]);
    }

    // A COMMIT whose answer was lost with the connection: the act it wrote tells, on a connection made again,
    // whether the save is stored; while the server cannot be reached the answer is unknown, and says which server.
    void aCommitWhoseAnswerWasLostIsLookedUpAgain()
    {
        ServerDesk desk;
        const store::Database &database = desk.session().database;
        QSqlDatabase db = database.connection();
        const QString number = QStringLiteral("208003414202600120001");
        const QString hash = QStringLiteral("ab").repeated(32);
        QSqlError error;
        QVERIFY(store::beginCounterWrite(db, &error));
        QVERIFY2(store::appendAct(db, store::ActKind::Issue, number, QString(), hash, &error), qPrintable(error.text()));
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("COMMIT")));
        // The connection the answer would have come back on is gone.
        QVERIFY2(restartServer(), qPrintable(PgServer::shared().error()));

        QCOMPARE(store::checkCommitted(database, store::ActKind::Issue, number, hash).committed, store::Committed::Yes);
        QCOMPARE(store::checkCommitted(database, store::ActKind::Issue, number, QStringLiteral("cd").repeated(32)).committed,
                 store::Committed::No);
        QCOMPARE(store::checkCommitted(database, store::ActKind::Modification, number, hash).committed, store::Committed::No);
        {
            const auto down = serverDown();
            const store::CommitCheck unknown = store::checkCommitted(database, store::ActKind::Issue, number, hash);
            QCOMPARE(unknown.committed, store::Committed::Unknown);
            QVERIFY2(unknown.message.contains(desk.server()), qPrintable(unknown.message));
            QVERIFY2(unknown.message.contains(number), qPrintable(unknown.message));
        }
        QCOMPARE(store::checkCommitted(database, store::ActKind::Issue, number, hash).committed, store::Committed::Yes);
    }
};

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
